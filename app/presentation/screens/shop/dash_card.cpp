/*
 * Draws the dashboard's figure tiles and places them in a grid of two equal columns. A tile builds
 * its labels once, and setFigure() then repaints the icon, the colours and the figure on those
 * same labels whenever the value changes. CardGrid makes its tiles as its own children, so they
 * are deleted with it, and hands back the pointer for later setFigure() calls.
 */
#include "presentation/screens/shop/dash_card.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/common/material_icon.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

DashCard::DashCard(char16_t icon, const QString &label, std::function<void()> onTap, QWidget *parent)
    : TapSurface(parent), m_icon(icon), m_onTap(std::move(onTap))
{
    connect(this, &TapSurface::tapped, this, [this] {
        // Calling an empty std::function throws, hence the test.
        if (m_onTap)
            m_onTap();
    });
    setObjectName(QStringLiteral("dashCard"));
    // A QWidget subclass needs this attribute to paint a style sheet background.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(cardHeight);
    AppStyle::setBox(this, BoxFill::fieldFill, 14);
    // Asks the member, because the `onTap` parameter was moved from in the initialiser list.
    setTappable(bool(m_onTap));
    m_iconLabel = new QLabel(this);
    m_iconLabel->setTextFormat(Qt::PlainText);
    m_figure = new QLabel(this);
    m_figure->setTextFormat(Qt::PlainText);
    m_figure->setObjectName(QStringLiteral("dashFigure"));
    // One line: a long figure is clipped by the tile rather than growing it.
    m_figure->setMinimumWidth(1);
    // Ignored disregards the width the text asks for, and the explicit minimum of 1 replaces the
    // label's own minimum hint; both are needed for the tile to stay narrow.
    m_figure->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setObjectName(QStringLiteral("dashLabel"));
    m_label->setWordWrap(true);
    m_label->setMaximumHeight(34);
    AppStyle::setText(m_label, TextSize::small, TextTone::inkFaint);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(2);
    column->addWidget(m_iconLabel);
    column->addWidget(m_figure);
    column->addWidget(m_label);
    column->addStretch(1);
    // Comes last because setFigure() writes to the icon and figure labels, which must exist by
    // then.
    setFigure(QStringLiteral("0"));
}

void DashCard::setFigure(const QString &figure, const QColor &color)
{
    // Stores the colour as given, so figureColor() is invalid while the default colours are in
    // use.
    m_color = color;
    const QColor iconColor = color.isValid() ? color : AppTheme::accent();
    const QColor figureColor = color.isValid() ? color : AppTheme::ink();
    m_iconLabel->setPixmap(MaterialIcon::pixmap(m_icon, 24, iconColor));
    m_figure->setStyleSheet(
        AppStyle::text(TextSize::heading, TextWeight::bold, figureColor));
    m_figure->setText(figure);
}

QString DashCard::figure() const
{
    return m_figure->text();
}

QString DashCard::label() const
{
    return m_label->text();
}

CardGrid::CardGrid(QWidget *parent) : QWidget(parent), m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(12);
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 1);
}

DashCard *CardGrid::addCard(char16_t icon, const QString &label, std::function<void()> onTap)
{
    auto *card = new DashCard(icon, label, std::move(onTap), this);
    // The running count gives the cell: cards 0 and 1 fill row 0, and card 2 starts row 1 at
    // column 0.
    m_grid->addWidget(card, m_count / 2, m_count % 2);
    ++m_count;
    return card;
}

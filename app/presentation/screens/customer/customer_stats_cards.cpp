/*
 * Builds the cards of a statistics view: a single figure with an icon, a badge for a change in
 * percent, and a ranked list with a bar under each row. Values arrive as finished text and colours
 * from the caller, and nothing is loaded or sorted here. A card or row reacts to taps only when it
 * was given a callback. The figure and the badge can be updated later, while the ranked rows are
 * fixed at construction.
 */
#include "presentation/screens/customer/customer_stats_cards.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/common/clamped_label.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/tap_surface.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr char16_t kChevron = 0xE5CC;
constexpr char16_t kArrowUp = 0xE5D8;
constexpr char16_t kArrowDown = 0xE5DB;

// A thin rounded bar filled from the leading edge to a share of its width.
class FillBar : public QWidget
{
public:
    // Shares outside 0 to 1 are clamped, so 1.4 draws a full bar and -0.2 an empty one, never a
    // bar beyond the widget.
    FillBar(double fraction, const QColor &color) : m_fraction(std::clamp(fraction, 0.0, 1.0)), m_color(color)
    {
        // The radius of 2.5 used in painting is half of this height and gives fully round ends;
        // change them together.
        setFixedHeight(5);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF whole = rect();
        painter.setBrush(AppTheme::outline());
        painter.drawRoundedRect(whole, 2.5, 2.5);
        // At zero only the grey track is drawn.
        if (m_fraction <= 0)
            return;
        QRectF filled = whole;
        filled.setWidth(whole.width() * m_fraction);
        // The filled part starts at the left, so right to left it is shifted to the other end: a
        // quarter of a 200 wide bar covers 150 to 200 instead of 0 to 50.
        if (layoutDirection() == Qt::RightToLeft)
            filled.moveRight(whole.right());
        painter.setBrush(m_color);
        painter.drawRoundedRect(filled, 2.5, 2.5);
    }

private:
    double m_fraction;
    QColor m_color;
};

// A ranked row that answers a click when it has an action.
class RankRowWidget : public TapSurface
{
public:
    // An empty function converts to false, which leaves the row without a tap. The callback is
    // copied to the base and not moved, so it is still intact for this test.
    explicit RankRowWidget(std::function<void()> onTap) : TapSurface(onTap) { setTappable(bool(onTap)); }
};

// The name selector limits the border and background to the card itself; a bare rule would also
// reach the labels inside it. Callers must set the object name before they ask for the style.
QString cardStyle(const QString &name)
{
    return QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
        .arg(name, AppTheme::white().name(), AppTheme::outline().name())
        .arg(AppTheme::cardRadius);
}

} // namespace

// The callback is moved into m_onTap, so the body must test the member and not the emptied
// parameter.
StatCard::StatCard(char16_t icon, const QString &label, const QColor &color, std::function<void()> onTap,
                   QWidget *parent)
    : TapSurface(parent), m_onTap(std::move(onTap)), m_labelText(label)
{
    connect(this, &TapSurface::tapped, this, [this] {
        if (m_onTap)
            m_onTap();
    });
    setObjectName(QStringLiteral("statCard"));
    // Without this attribute a QWidget subclass does not paint the background of its style sheet.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(cardStyle(objectName()));
    setTappable(bool(m_onTap));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    auto *glyph = new QLabel;
    glyph->setTextFormat(Qt::PlainText);
    glyph->setPixmap(MaterialIcon::pixmap(icon, 22, color));
    top->addWidget(glyph);
    top->addStretch(1);
    if (m_onTap) {
        auto *chevron = new QLabel;
        chevron->setTextFormat(Qt::PlainText);
        chevron->setObjectName(QStringLiteral("statChevron"));
        // The layout direction is read once, while the card is built, so a later change of
        // direction does not turn the chevron.
        chevron->setPixmap(MaterialIcon::pixmap(kChevron, 20, AppTheme::inkFaint(), 2.0,
                                                layoutDirection() == Qt::RightToLeft));
        top->addWidget(chevron);
    }
    column->addLayout(top);
    column->addStretch(1);

    m_value = new QLabel;
    m_value->setTextFormat(Qt::PlainText);
    m_value->setObjectName(QStringLiteral("statValue"));
    m_value->setStyleSheet(AppStyle::text(TextSize::titleLarge, TextWeight::bold, color));
    // Figures read left to right: a row keeps the value at the leading edge in both directions.
    auto *valueRow = new QHBoxLayout;
    valueRow->setContentsMargins(0, 0, 0, 0);
    valueRow->addWidget(m_value);
    valueRow->addStretch(1);
    column->addLayout(valueRow);
    auto *text = new ClampedLabel(label, 2);
    text->setObjectName(QStringLiteral("statLabel"));
    AppStyle::setText(text, TextSize::small, TextTone::inkMuted);
    column->addWidget(text);
}

void StatCard::setValue(const QString &value)
{
    m_value->setText(value);
}

QString StatCard::value() const
{
    return m_value->text();
}

DeltaBadge::DeltaBadge(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("deltaBadge"));
    // The app's own markup: the arrow is a Material glyph in its own font, the figure stays in the
    // text font; nothing stored is shown here.
    setTextFormat(Qt::RichText);
    // Stays hidden until setDelta brings a figure.
    hide();
}

void DeltaBadge::setDelta(std::optional<double> delta)
{
    // No value is different from zero: it hides the badge, while 0 shows 0%. m_rising keeps its
    // earlier value here, so it means something only while m_percent is filled.
    if (!delta) {
        m_percent.clear();
        hide();
        return;
    }
    m_rising = *delta >= 0;
    m_percent = QString::number(std::lround(std::fabs(*delta))) + u'%';
    // A rise takes the error colour and a fall the success colour, so more is presented as the bad
    // direction.
    const QColor color = m_rising ? AppTheme::error() : AppTheme::success();
    QColor pale = color;
    pale.setAlphaF(0.14);
    const QString arrow = QString(QChar(m_rising ? kArrowUp : kArrowDown));
    // All four values go into one arg call, which fills the places in a single pass. Chained calls
    // would search the inserted text again, and the figure itself ends in a percent sign.
    setText(QStringLiteral("<span style=\"font-family: '%1'; %2\">%3</span>&nbsp;%4")
                .arg(AppTheme::iconFontFamily(), AppStyle::font(TextSize::body), arrow, m_percent));
    // The same alpha is passed to textOnTint as is used for the background, so the text colour is
    // worked out for the tint really drawn.
    setStyleSheet(QStringLiteral("#deltaBadge { color: %1; background: %2; border-radius: 8px;"
                                 " padding: 1px 8px; %3 }")
                      .arg(AppTheme::textOnTint(color, pale.alphaF()).name(), pale.name(QColor::HexArgb),
                           AppStyle::font(TextSize::small, TextWeight::bold)));
    show();
}

// Rows appear in the order given, which makes the ranking the caller's task. An empty list leaves
// a card with nothing but its margins.
RankedListCard::RankedListCard(const QList<RankRow> &rows, const QColor &color, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("rankedListCard"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(cardStyle(objectName()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 6, 14, 6);
    column->setSpacing(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const RankRow &row = rows.at(i);
        // Dividers stand between rows only, so three rows get two.
        if (i > 0) {
            auto *divider = new QFrame;
            divider->setFixedHeight(1);
            divider->setProperty("variant", QStringLiteral("divider"));
            column->addWidget(divider);
        }
        auto *line = new RankRowWidget(row.onTap);
        line->setObjectName(QStringLiteral("rankRow"));
        auto *lineColumn = new QVBoxLayout(line);
        lineColumn->setContentsMargins(0, 10, 0, 10);
        lineColumn->setSpacing(4);
        auto *top = new QHBoxLayout;
        top->setSpacing(10);
        auto *title = new ClampedLabel(row.title, 1);
        title->setObjectName(QStringLiteral("rankTitle"));
        AppStyle::setText(title, TextSize::body, TextWeight::bold, TextTone::ink);
        top->addWidget(title, 1);
        auto *value = new QLabel(row.value);
        value->setTextFormat(Qt::PlainText);
        value->setObjectName(QStringLiteral("rankValue"));
        value->setStyleSheet(
            AppStyle::text(TextSize::body, TextWeight::bold, color));
        top->addWidget(value);
        lineColumn->addLayout(top);
        // Without a subtitle no label is made, so the row closes up instead of keeping an empty
        // line.
        if (!row.subtitle.isEmpty()) {
            auto *subtitle = new QLabel(row.subtitle);
            subtitle->setTextFormat(Qt::PlainText);
            subtitle->setObjectName(QStringLiteral("rankSubtitle"));
            subtitle->setStyleSheet(
                AppStyle::text(TextSize::small, row.subtitleColor.value_or(AppTheme::inkFaint())));
            lineColumn->addWidget(subtitle);
        }
        lineColumn->addWidget(new FillBar(row.fill, color));
        // Clamped like the bar's own share, so the property reports what is drawn and not the raw
        // input.
        line->setProperty("fill", std::clamp(row.fill, 0.0, 1.0));
        column->addWidget(line);
        // Dividers are left out of m_rows, so an index there matches the same index in the given
        // rows.
        m_rows.append(line);
    }
}

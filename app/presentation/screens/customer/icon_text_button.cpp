/*
 * Paints a push button in two layers: the style draws the empty frame, then the icon and text go
 * on top by hand. iconRect() is the one source of position for the glyph, the spinner and the
 * label, so they stay aligned in both directions.
 */
#include "presentation/screens/customer/icon_text_button.h"

#include "core/theme/app_theme.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/progress_spinner.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

IconTextButton::IconTextButton(const QString &objectName, char16_t glyph, const QColor &ink, QWidget *parent)
    : QPushButton(parent), m_glyph(glyph), m_ink(ink)
{
    setObjectName(objectName);
    setMinimumHeight(48);
    setCursor(Qt::PointingHandCursor);
    m_spinner = new ProgressSpinner(iconSize - 2, 2, ink, this);
    m_spinner->hide();
}

void IconTextButton::setBusy(bool busy)
{
    m_busy = busy;
    m_spinner->setVisible(busy);
    // Placed again here since a new text moves the icon without a resize. The spinner is 2 px
    // smaller than the icon box, hence the 1 px inset.
    m_spinner->move(iconRect().topLeft() + QPoint(1, 1));
    update();
}

QRect IconTextButton::iconRect() const
{
    const int label = fontMetrics().horizontalAdvance(text());
    const int total = iconSize + gap + label;
    // Width 300 with a 100 px label: the pair takes 128, so the icon starts at 86, or at 194 right
    // to left. A pair wider than the button starts at the edge.
    const int start = std::max(0, (width() - total) / 2);
    const int x = layoutDirection() == Qt::RightToLeft ? width() - start - iconSize : start;
    return {x, (height() - iconSize) / 2, iconSize, iconSize};
}

void IconTextButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    m_spinner->move(iconRect().topLeft() + QPoint(1, 1));
}

void IconTextButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Cleared so the style doesn't draw text and icon a second time.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QColor ink = isEnabled() ? m_ink : AppTheme::inkFaint();
    const QRect icon = iconRect();
    if (m_glyph && !m_busy)
        MaterialIcon::paint(painter, m_glyph, icon, iconSize, ink);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int label = fontMetrics().horizontalAdvance(text());
    // QRect::right() is the last pixel inside, so one more is added before the gap.
    const int textX = rtl ? icon.left() - gap - label : icon.right() + 1 + gap;
    painter.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : AppTheme::inkFaint());
    painter.drawText(QRect(textX, 0, label, height()), Qt::AlignCenter, text());
}

/*
 * Draws the row of dots by hand, giving each a width that depends on m_progress. A change of page
 * records the old and new dots and runs the animation from 0 to 1; each step repaints, and
 * paintEvent asks dotWidth again for every dot.
 */
#include "presentation/screens/shared/update_page_dots.h"

#include "core/theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr int kGap = 6;

} // namespace

UpdatePageDots::UpdatePageDots(int count, QWidget *parent)
    : QWidget(parent), m_count(count), m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("updateDots"));
    setFixedHeight(dotHeight);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(250);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        update();
    });
}

void UpdatePageDots::setCurrent(int page)
{
    if (page == m_current)
        return;
    m_previous = m_current;
    m_current = page;
    // Reset before the repaint, so the new dot starts at its idle width instead of showing one
    // frame at full width.
    m_progress = 0;
    m_animation->stop();
    m_animation->start();
    update();
}

qreal UpdatePageDots::dotWidth(int index) const
{
    const qreal extra = dotWidthCurrent - dotWidthIdle;
    qreal weight = 0;
    // The current dot is tested first: before any change both indexes are 0, and dot 0 must get
    // the full weight. At progress 0.25 the current dot is 9.75 wide and the previous one 15.25;
    // together they stay at 25, so the row keeps its length.
    if (index == m_current)
        weight = m_progress;
    else if (index == m_previous)
        weight = 1 - m_progress;
    return dotWidthIdle + extra * weight;
}

QSize UpdatePageDots::sizeHint() const
{
    return {m_count * (dotWidthIdle + kGap) + dotWidthCurrent - dotWidthIdle, dotHeight};
}

void UpdatePageDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    qreal total = 0;
    for (int i = 0; i < m_count; ++i)
        total += dotWidth(i) + (i ? kGap : 0);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Centred on the drawn total, whatever width the layout gives.
    qreal x = (width() - total) / 2;
    for (int j = 0; j < m_count; ++j) {
        // Right to left, the first page's dot is the rightmost.
        const int i = rtl ? m_count - 1 - j : j;
        const qreal w = dotWidth(i);
        // The colour switches at once; only the width slides.
        painter.setBrush(i == m_current ? AppTheme::success() : AppTheme::outline().darker(115));
        painter.drawRoundedRect(QRectF(x, 0, w, dotHeight), dotHeight / 2.0, dotHeight / 2.0);
        x += w + kGap;
    }
}

/*
 * Draws an arc whose position and length both follow from a single frame counter. The timer raises
 * the counter and asks for a repaint while the widget is shown; hiding stops it, and the next show
 * goes on from the same frame.
 */
#include "presentation/widgets/common/progress_spinner.h"

#include <kit/clock.h>

#include <QPainter>

#include <chrono>

namespace {

constexpr std::chrono::milliseconds frame{16};
// One turn of the arc and one swell of its length, in frames.
constexpr int turnFrames = 90;
// At 16 ms a frame a turn takes 1.44 s and a swell about 1.34 s; as they differ, the long arc
// keeps falling on another part of the circle.
constexpr int swellFrames = 84;

} // namespace

ProgressSpinner::ProgressSpinner(int diameter, qreal strokeWidth, const QColor &color, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_strokeWidth(strokeWidth), m_color(color),
      m_timer(kit::Clock::current().createTimer(this))
{
    // Frame 28 gives an arc of 60 + 210 x 28 / 42 = 200 degrees.
    m_step = swellFrames / 3; // a still picture shows a clear arc
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_timer, &kit::ClockTimer::timeout, this, [this] {
        ++m_step;
        update();
    });
}

QSize ProgressSpinner::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const qreal inset = m_strokeWidth / 2 + 0.5;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt counts angles in 1/16 degree, anticlockwise from three o'clock.
    const int start = -(m_step % turnFrames) * 360 * 16 / turnFrames;
    const int phase = m_step % swellFrames;
    const int half = swellFrames / 2;
    // Grows from 60 degrees at phase 0 to 270 at phase 42, then shrinks again. The multiplication
    // comes before the integer division, which would otherwise give 0 for most phases.
    const int length = 60 + 210 * (phase < half ? phase : swellFrames - phase) / half;
    // A negative span draws clockwise, the way the start angle moves.
    painter.drawArc(box, start, -length * 16);
}

void ProgressSpinner::showEvent(QShowEvent *event)
{
    m_timer->start(frame);
    QWidget::showEvent(event);
}

void ProgressSpinner::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

/*
 * Wraps a scroll area and watches its viewport for a downward drag or an upward wheel turn made at
 * the top of the list. Both feed setPull(), which moves the indicator; past the full distance the
 * pull ends and refresh() starts the action as a coroutine. m_pulling and m_progress describe the
 * gesture, m_refreshing the running action, and while the action runs the indicator belongs to it
 * and the gesture code leaves it alone.
 */
#include "presentation/widgets/common/pull_to_refresh.h"

#include "core/theme/app_theme.h"

#include <kit/clock.h>
#include <kit/guard.h>
#include <kit/spawn.h>

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace std::chrono_literals;

namespace {

constexpr int indicatorSize = 40;
constexpr int restingTop = 16;
// Moves smaller than this do not count as a pull, so taps keep working.
constexpr int dragSlop = 8;

} // namespace

// The round indicator: an arc that grows with the pull, then turns while the action runs.
class PullToRefresh::Indicator : public QWidget
{
public:
    explicit Indicator(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(indicatorSize, indicatorSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setColor(const QColor &color)
    {
        m_color = color;
        update();
    }
    void setProgress(double progress)
    {
        m_progress = std::clamp(progress, 0.0, 1.0);
        update();
    }
    // Called at each 50 ms tick while refreshing: 30 degrees a tick makes one turn in 600 ms.
    void turn()
    {
        m_angle = (m_angle + 30) % 360;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF disc = QRectF(rect()).adjusted(2, 2, -2, -2);
        p.setPen(QPen(AppTheme::outline(), 1));
        p.setBrush(AppTheme::white());
        p.drawEllipse(disc);
        QPen arc(m_color, 3);
        arc.setCapStyle(Qt::RoundCap);
        p.setPen(arc);
        p.setBrush(Qt::NoBrush);
        const QRectF ring = disc.adjusted(9, 9, -9, -9);
        // A full pull shows 270 degrees; the floor of 0.05 keeps about 13 degrees visible at the
        // very start.
        const int span = int(std::max(0.05, m_progress) * 270);
        // Starts at twelve o'clock and runs clockwise: Qt puts 0 at three o'clock and counts the
        // other way, in sixteenths of a degree.
        p.drawArc(ring, (90 - m_angle) * 16, -span * 16);
    }

private:
    QColor m_color = AppTheme::accent();
    double m_progress = 0;
    int m_angle = 0;
};

PullToRefresh::PullToRefresh(QAbstractScrollArea *content, Action onRefresh, QWidget *parent)
    : QWidget(parent), m_content(content), m_indicator(new Indicator(this)),
      m_onRefresh(std::move(onRefresh)), m_spin(kit::Clock::current().createTimer(this)),
      m_wheelIdle(kit::Clock::current().createTimer(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    // A scroll area gets its mouse and wheel input through the viewport, so the filter goes there
    // and not on the area itself.
    m_content->viewport()->installEventFilter(this);
    m_indicator->hide();

    connect(m_spin, &kit::ClockTimer::timeout, m_indicator, &Indicator::turn);
    m_wheelIdle->setSingleShot(true);
    // A wheel has no release, so 400 ms without a turn counts as letting go. A mouse drag under
    // way keeps its pull, which its own release ends.
    connect(m_wheelIdle, &kit::ClockTimer::timeout, this, [this] {
        m_wheel = 0;
        if (!m_tracking)
            endPull();
    });
}

PullToRefresh::~PullToRefresh() = default;

void PullToRefresh::setIndicatorColor(const QColor &color)
{
    m_indicator->setColor(color);
}

QWidget *PullToRefresh::indicator() const
{
    return m_indicator;
}

bool PullToRefresh::atTop() const
{
    const QScrollBar *bar = m_content->verticalScrollBar();
    // A list too short to scroll has its value at the minimum and so counts as being at the top.
    return bar->value() <= bar->minimum();
}

void PullToRefresh::placeIndicator()
{
    const int x = (width() - indicatorSize) / 2;
    // A pull slides the indicator in from just above the edge: -40 at progress 0, -12 at one half,
    // 16 at 1, which is where it rests while refreshing.
    const int y = m_refreshing ? restingTop : int(-indicatorSize + m_progress * (restingTop + indicatorSize));
    m_indicator->move(x, y);
    m_indicator->raise();
}

void PullToRefresh::setPull(double progress)
{
    m_pulling = true;
    m_progress = std::clamp(progress, 0.0, 1.0);
    if (!m_refreshing) {
        m_indicator->setProgress(m_progress);
        placeIndicator();
        m_indicator->show();
    }
}

// Also runs just before a refresh and from the idle timer during one; in the latter case the
// indicator stays, as setRefreshing() will hide it.
void PullToRefresh::endPull()
{
    m_pulling = false;
    m_progress = 0;
    if (!m_refreshing)
        m_indicator->hide();
}

void PullToRefresh::setRefreshing(bool refreshing)
{
    if (m_refreshing == refreshing)
        return;
    m_refreshing = refreshing;
    if (refreshing) {
        m_indicator->setProgress(0.75);
        placeIndicator();
        m_indicator->show();
        m_spin->start(50ms);
    } else {
        m_spin->stop();
        m_indicator->hide();
    }
}

void PullToRefresh::refresh()
{
    if (m_refreshing || !m_onRefresh)
        return;
    // Set before the coroutine starts, so a second call returns early while the action runs, and
    // an action that finishes at once still finds the flag to clear.
    setRefreshing(true);
    kit::spawn(run(), "pull-to-refresh");
}

QCoro::Task<> PullToRefresh::run()
{
    // The widget may be destroyed while the action is awaited; the guard is tested before the
    // widget is touched again.
    const kit::Guard self(this);
    // A copy: the action's captures must outlive its task even if the frame gets a new one.
    const Action action = m_onRefresh;
    try {
        co_await action();
    } catch (...) {
        // A failed reload is not reported; the list stays as it was.
    }
    if (self)
        self->setRefreshing(false);
}

// Returning true keeps an event from the content, which is done only for moves and releases that
// belong to a pull and for wheel turns that feed one; the rest passes through.
bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    // Without an action there is nothing to pull for: the events go on untouched.
    if (watched != m_content->viewport() || !m_onRefresh)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Decided at the press: a drag that begins further down the list does not become a pull,
        // even if it reaches the top.
        m_tracking = mouse->button() == Qt::LeftButton && atTop() && !m_refreshing;
        m_pressY = int(mouse->position().y());
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_tracking || !(mouse->buttons() & Qt::LeftButton))
            break;
        const int dy = int(mouse->position().y()) - m_pressY;
        if (dy > dragSlop) {
            setPull(double(dy) / dragDistance);
            return true;
        }
        // Dragged back to within the slop: the pull is dropped but tracking goes on, so moving
        // down again resumes it.
        if (m_pulling)
            endPull();
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_tracking)
            break;
        m_tracking = false;
        // Both are read before endPull(), which resets them.
        const bool pulled = m_pulling;
        const bool far = m_progress >= 1.0;
        endPull();
        if (far)
            refresh();
        if (pulled)
            return true;
        break;
    }
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const int up = wheel->angleDelta().y();
        // Turning the other way, leaving the top or a running refresh discards what was gathered,
        // so only an unbroken upward turn adds up.
        if (m_refreshing || up <= 0 || !atTop()) {
            m_wheel = 0;
            break;
        }
        m_wheel += up;
        // Restarted at each turn, so the pause is measured from the latest one.
        m_wheelIdle->start(400ms);
        if (m_wheel >= wheelDistance) {
            m_wheel = 0;
            // Clears the gesture first; refresh() then shows the indicator again at its resting
            // place.
            endPull();
            refresh();
        } else {
            setPull(double(m_wheel) / wheelDistance);
        }
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void PullToRefresh::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The position depends on the width, so the indicator is centred again.
    placeIndicator();
}

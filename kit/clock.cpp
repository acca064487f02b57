/*
 * Supplies wall time, steady time and timers through a Clock that can be replaced, so that code
 * asking Clock::current() can run on simulated time. System timers wrap QTimer and need an event
 * loop; manual timers only record when they are due, and advance() fires them in order on the
 * caller's stack. A timer stays with the clock that created it, even if another clock is installed
 * later.
 */
#include "kit/clock.h"

#include "kit/completer.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace kit {

ClockTimer::~ClockTimer() = default;

namespace {

class SystemTimer final : public ClockTimer
{
public:
    explicit SystemTimer(QObject *parent) : ClockTimer(parent)
    {
        // Qt's default coarse timers may be off by about 5 percent of the interval.
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &ClockTimer::timeout);
    }
    void start(std::chrono::milliseconds interval) override
    {
        m_interval = interval;
        // The flag reaches the QTimer only here, so it has to be set before the start.
        m_timer.setSingleShot(m_singleShot);
        m_timer.start(interval);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

// Borrowed, not owned: whoever installs a clock keeps it alive while it is in use. A ManualClock
// removes itself on destruction.
Clock *g_installed = nullptr;

const QElapsedTimer &steadyBase()
{
    // Starts on the first call, so steady readings count from their first use and only differences
    // between them mean anything.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

} // namespace

Clock::~Clock() = default;

QDateTime Clock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 Clock::steadyMs() const
{
    return steadyBase().elapsed();
}

ClockTimer *Clock::createTimer(QObject *parent)
{
    return new SystemTimer(parent);
}

void Clock::singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn)
{
    ClockTimer *timer = createTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &ClockTimer::timeout, timer, [timer, fn = std::move(fn)] {
        // Deletion waits for the event loop, so the lambda that holds fn outlives the call to it.
        timer->deleteLater();
        fn();
    });
    timer->start(delay);
}

Clock &Clock::current()
{
    static Clock system;
    return g_installed ? *g_installed : system;
}

void Clock::install(Clock *clock)
{
    g_installed = clock;
}

// ---- ManualClock

class ManualTimer final : public ClockTimer
{
public:
    ManualTimer(ManualClock *clock, QObject *parent) : ClockTimer(parent), m_clock(clock) {}
    ~ManualTimer() override;

    void start(std::chrono::milliseconds interval) override;
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    ManualClock *m_clock;
    bool m_active = false;
    qint64 m_dueMs = 0;
    quint64 m_order = 0; // start order breaks ties between timers due at the same time
};

struct ManualClock::Private
{
    std::vector<ManualTimer *> timers;
    quint64 nextOrder = 0;
};

ManualTimer::~ManualTimer()
{
    if (m_clock) {
        auto &timers = m_clock->d->timers;
        timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
    }
}

void ManualTimer::start(std::chrono::milliseconds interval)
{
    m_interval = interval;
    m_active = true;
    if (m_clock) {
        m_dueMs = m_clock->m_elapsedMs + std::max<qint64>(interval.count(), 0);
        // A restart takes a new number, so a repeating timer goes behind others already due at the
        // same time.
        m_order = m_clock->d->nextOrder++;
    }
}

ManualClock::ManualClock(QDateTime start) : d(std::make_unique<Private>()), m_start(std::move(start)) {}

ManualClock::~ManualClock()
{
    if (&Clock::current() == this)
        Clock::install(nullptr);
    // Timers can outlive the clock; cutting the link keeps their destructors from reaching into
    // its freed list.
    for (ManualTimer *timer : d->timers) {
        timer->m_clock = nullptr;
        timer->m_active = false;
    }
}

QDateTime ManualClock::now() const
{
    return m_start.addMSecs(m_elapsedMs);
}

ClockTimer *ManualClock::createTimer(QObject *parent)
{
    auto *timer = new ManualTimer(this, parent);
    d->timers.push_back(timer);
    return timer;
}

void ManualClock::advance(std::chrono::milliseconds by)
{
    // A negative step counts as 0. From 0, advance(100) with a repeating 40 ms timer fires it at
    // 40 and 80, leaves it due at 120 and ends at 100.
    const qint64 target = m_elapsedMs + std::max<qint64>(by.count(), 0);
    for (;;) {
        // The earliest active timer due by the target; a handler may create, stop or delete timers.
        ManualTimer *next = nullptr;
        for (ManualTimer *timer : d->timers) {
            if (!timer->m_active || timer->m_dueMs > target)
                continue;
            if (!next || timer->m_dueMs < next->m_dueMs ||
                (timer->m_dueMs == next->m_dueMs && timer->m_order < next->m_order))
                next = timer;
        }
        if (!next)
            break;
        m_elapsedMs = std::max(m_elapsedMs, next->m_dueMs);
        // Settled before the signal, because a handler may stop, restart or delete the timer. A
        // repeating timer with no interval fires once per start, as it would otherwise stay due
        // and the loop would not end.
        if (next->isSingleShot() || next->interval().count() <= 0)
            next->m_active = false;
        else
            next->start(next->interval());
        emit next->timeout();
    }
    m_elapsedMs = target;
}

void ManualClock::setNow(const QDateTime &now)
{
    // Moves the start instead of the elapsed time, so now() jumps to the given time while due
    // times stay put and no timer fires.
    m_start = now.addMSecs(-m_elapsedMs);
}

int ManualClock::activeTimerCount() const
{
    return int(std::count_if(d->timers.begin(), d->timers.end(), [](ManualTimer *t) { return t->m_active; }));
}

QCoro::Task<> delay(std::chrono::milliseconds delay)
{
    ClockTimer *timer = Clock::current().createTimer();
    timer->setSingleShot(true);
    // Resumed straight from the timer's signal (QCoro's signal awaiter would add an event-loop
    // turn, which a manual clock cannot drive).
    Completer<bool> fired;
    QObject::connect(timer, &ClockTimer::timeout, [fired]() mutable { fired.complete(true); });
    timer->start(delay);
    co_await fired.task();
    timer->deleteLater(); // we are inside its timeout signal
}

} // namespace kit

/*
 * Implements the default clock with UTC system time and timers that wrap a QTimer, passing its
 * timeout on as their own.
 */
#include "clock.h"

#include <QTimer>

namespace supabase {

namespace {

class SystemTimer final : public ClockTimer
{
public:
    explicit SystemTimer(QObject *parent) : ClockTimer(parent)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &ClockTimer::timeout);
    }

    void start(std::chrono::milliseconds interval) override
    {
        // The single-shot flag reaches the QTimer only here, so changing it on a running timer
        // takes effect at the next start().
        m_timer.setSingleShot(isSingleShot());
        m_timer.start(interval);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

ClockTimer::~ClockTimer() = default;

Clock::~Clock() = default;

QDateTime Clock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

ClockTimer *Clock::createTimer(QObject *parent)
{
    return new SystemTimer(parent);
}

} // namespace supabase

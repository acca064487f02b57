/*
 * Derives progress from elapsed clock time, so a late tick jumps ahead instead of stretching the
 * run.
 */
#include "kit/tween.h"

#include "kit/clock.h"

#include <algorithm>

namespace kit {

namespace {
constexpr std::chrono::milliseconds kFrame{16};
}

Tween::Tween(std::chrono::milliseconds duration, QObject *parent)
    : QObject(parent), m_duration(duration), m_timer(Clock::current().createTimer(this))
{
    connect(m_timer, &ClockTimer::timeout, this, &Tween::tick);
}

void Tween::start()
{
    m_startedMs = Clock::current().steadyMs();
    m_timer->start(kFrame);
    tick();
}

void Tween::finish()
{
    if (!m_timer->isActive())
        return;
    // Backdated by a full duration, so tick() reaches 1.
    m_startedMs = Clock::current().steadyMs() - m_duration.count();
    tick();
}

bool Tween::isRunning() const
{
    return m_timer->isActive();
}

void Tween::tick()
{
    const qint64 elapsed = Clock::current().steadyMs() - m_startedMs;
    // 50 of 200 ms gives 0.25; a zero duration ends within start().
    const double value =
        m_duration.count() <= 0 ? 1.0 : std::clamp(double(elapsed) / double(m_duration.count()), 0.0, 1.0);
    // Stopped before the signals, so a slot that calls start() keeps its new run.
    if (value >= 1.0)
        m_timer->stop();
    emit progressed(value);
    if (value >= 1.0)
        emit finished();
}

} // namespace kit

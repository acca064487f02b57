/*
 * Counts seconds down on a repeating timer, either from a wait just stored under a key or from
 * what is left of one stored earlier.
 */
#include "presentation/controllers/common/resend_countdown.h"

#include "core/services/otp_cooldown.h"

#include "kit/clock.h"
#include "kit/guard.h"

#include <algorithm>

ResendCountdown::ResendCountdown(QObject *parent)
    : QObject(parent), m_timer(kit::Clock::current().createTimer(this))
{
    m_timer->setSingleShot(false);
    connect(m_timer, &kit::ClockTimer::timeout, this, &ResendCountdown::tick);
}

QCoro::Task<> ResendCountdown::start(QString key, int seconds)
{
    // The object may be destroyed during the await, so members are touched only after this guard
    // is checked.
    const kit::Guard self(this);
    co_await OtpCooldown::start(std::move(key), seconds);
    if (self)
        count(seconds);
}

QCoro::Task<bool> ResendCountdown::resume(QString key)
{
    const kit::Guard self(this);
    const int left = co_await OtpCooldown::remaining(std::move(key));
    if (!self || left <= 0)
        co_return false;
    count(left);
    co_return true;
}

void ResendCountdown::count(int seconds)
{
    // Stopping first gives a restarted count a full first second.
    m_timer->stop();
    m_seconds = std::max(0, seconds);
    m_timer->start(step);
    Q_EMIT changed();
}

void ResendCountdown::tick()
{
    // The last second ends here: 1 goes straight to 0 and the timer stops.
    if (m_seconds > 1) {
        --m_seconds;
    } else {
        m_timer->stop();
        m_seconds = 0;
    }
    Q_EMIT changed();
}

/*
 * Lets the backend client read time and run timers through the kit's current clock. Each timer
 * wraps a kit timer and passes its timeout on as its own signal.
 */
#include "data/backend/client_clock.h"

#include "kit/clock.h"

namespace {

class KitTimer final : public supabase::ClockTimer
{
public:
    explicit KitTimer(QObject *parent) : supabase::ClockTimer(parent)
    {
        m_timer = kit::Clock::current().createTimer(this);
        connect(m_timer, &kit::ClockTimer::timeout, this, &supabase::ClockTimer::timeout);
    }

    void start(std::chrono::milliseconds interval) override
    {
        // The single-shot flag is set on this object, which the kit timer does not see, so it is
        // copied at each start; a later change counts from the next start.
        m_timer->setSingleShot(isSingleShot());
        m_timer->start(interval);
    }
    void stop() override { m_timer->stop(); }
    bool isActive() const override { return m_timer->isActive(); }

private:
    kit::ClockTimer *m_timer = nullptr;
};

} // namespace

QDateTime ClientClock::now() const
{
    return kit::Clock::current().now().toUTC();
}

supabase::ClockTimer *ClientClock::createTimer(QObject *parent)
{
    return new KitTimer(parent);
}

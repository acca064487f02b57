#pragma once

#include "supabase/clock.h"

#include <QDateTime>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace testutil {

// A supabase::Clock that moves only when a test says so; its timers fire during advance(), in
// due order, each seeing the clock at its due time.
class ManualClock : public supabase::Clock
{
public:
    explicit ManualClock(QDateTime start) : m_state(std::make_shared<State>()) { m_state->start = start; }

    QDateTime now() const override
    {
        if (failNow)
            throw std::runtime_error("clock unavailable");
        return m_state->start.addMSecs(m_state->elapsedMs);
    }
    supabase::ClockTimer *createTimer(QObject *parent) override { return new Timer(m_state, parent); }

    void advance(std::chrono::milliseconds by)
    {
        const qint64 target = m_state->elapsedMs + by.count();
        for (;;) {
            Timer *next = nullptr;
            for (Timer *timer : m_state->timers)
                if (timer->m_active && timer->m_dueMs <= target &&
                    (!next ||
                     std::pair(timer->m_dueMs, timer->m_order) < std::pair(next->m_dueMs, next->m_order)))
                    next = timer;
            if (!next)
                break;
            m_state->elapsedMs = std::max(m_state->elapsedMs, next->m_dueMs);
            if (next->isSingleShot() || next->m_interval.count() <= 0)
                next->m_active = false;
            else
                next->start(next->m_interval);
            Q_EMIT next->timeout();
        }
        m_state->elapsedMs = target;
    }

    // Moves the wall time only (as when the user sets the system clock); no timer fires.
    void setNow(const QDateTime &now) { m_state->start = now.addMSecs(-m_state->elapsedMs); }

    // Makes now() throw, to show where a failure in timed work ends up.
    bool failNow = false;

    // The intervals of the armed timers, in due order.
    std::vector<std::chrono::milliseconds> armed() const
    {
        std::vector<const Timer *> active;
        for (const Timer *timer : m_state->timers)
            if (timer->m_active)
                active.push_back(timer);
        std::sort(active.begin(), active.end(), [](const Timer *a, const Timer *b) {
            return std::pair(a->m_dueMs, a->m_order) < std::pair(b->m_dueMs, b->m_order);
        });
        std::vector<std::chrono::milliseconds> out;
        for (const Timer *timer : active)
            out.push_back(timer->m_interval);
        return out;
    }

private:
    class Timer;
    struct State
    {
        QDateTime start;
        qint64 elapsedMs = 0;
        quint64 nextOrder = 0;
        std::vector<Timer *> timers;
    };

    // Holds the clock's state, so either may go first.
    class Timer final : public supabase::ClockTimer
    {
    public:
        Timer(std::shared_ptr<State> state, QObject *parent) : ClockTimer(parent), m_state(std::move(state))
        {
            m_state->timers.push_back(this);
        }
        ~Timer() override { std::erase(m_state->timers, this); }

        void start(std::chrono::milliseconds interval) override
        {
            m_interval = interval;
            m_active = true;
            m_dueMs = m_state->elapsedMs + std::max<qint64>(interval.count(), 0);
            m_order = m_state->nextOrder++;
        }
        void stop() override { m_active = false; }
        bool isActive() const override { return m_active; }

        std::shared_ptr<State> m_state;
        std::chrono::milliseconds m_interval{0};
        bool m_active = false;
        qint64 m_dueMs = 0;
        quint64 m_order = 0;
    };

    std::shared_ptr<State> m_state;
};

} // namespace testutil

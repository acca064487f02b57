#pragma once

#include <QCoroTask>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kit {

// A one-shot result that a coroutine can await: the router and the overlays hand out tasks that
// finish when a screen or dialog closes. Completing twice keeps the first value.
template<typename T> class Completer
{
    struct State
    {
        std::optional<T> value;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    Completer() : m_state(std::make_shared<State>()) {}

    bool isCompleted() const { return m_state->value.has_value(); }

    // Resumes the awaiting coroutines (if any) before returning.
    void complete(T value)
    {
        if (m_state->value)
            return;
        m_state->value = std::move(value);
        auto waiters = std::exchange(m_state->waiters, {});
        for (auto waiter : waiters)
            waiter.resume();
    }

    // A task that ends with (a copy of) the value.
    QCoro::Task<T> task() const
    {
        auto state = m_state; // kept alive by the coroutine frame
        co_await Awaiter{state};
        // A copy made here: QCoro moves from whatever lvalue co_return names, and other waiters
        // still read this value.
        co_return T(*state->value);
    }

private:
    struct Awaiter
    {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };

    std::shared_ptr<State> m_state;
};

} // namespace kit

#pragma once

#include <QCoroTask>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace kit {

// A one-shot result that a coroutine can await: the router and the overlays hand out tasks that
// finish when a screen or dialog closes. Completing twice keeps the first value.
template<typename T>
class Completer
{
    struct State
    {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };

public:
    Completer() : m_state(std::make_shared<State>()) {}

    bool isCompleted() const { return m_state->value.has_value(); }

    // Resumes the awaiting coroutine (if any) before returning.
    void complete(T value)
    {
        if (m_state->value)
            return;
        m_state->value = std::move(value);
        if (auto waiter = std::exchange(m_state->waiter, nullptr))
            waiter.resume();
    }

    // A task that ends with the value; only one task may wait on a completer.
    QCoro::Task<T> task() const
    {
        auto state = m_state; // kept alive by the coroutine frame
        co_await Awaiter{state};
        co_return std::move(*state->value);
    }

private:
    struct Awaiter
    {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
        void await_resume() const noexcept {}
    };

    std::shared_ptr<State> m_state;
};

} // namespace kit

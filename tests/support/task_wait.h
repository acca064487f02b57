#pragma once
// Running a coroutine to its end from a test, with the event loop turning and a bounded wait.
#include "wait.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace testsupport {

namespace detail {

template<typename T> struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};

template<> struct Outcome<void>
{
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};

template<typename T> QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    if (outcome->loop)
        outcome->loop->quit();
}

template<typename T> std::shared_ptr<Outcome<T>> run(QCoro::Task<T> &&task, int timeoutMs)
{
    auto outcome = std::make_shared<Outcome<T>>();
    capture(std::move(task), outcome);
    if (!outcome->done) {
        QEventLoop loop;
        outcome->loop = &loop;
        QTimer::singleShot(timeoutMs * waitScale(), &loop, &QEventLoop::quit);
        loop.exec();
        outcome->loop = nullptr;
    }
    if (!outcome->done)
        throw std::runtime_error("the task did not finish in time");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    return outcome;
}

} // namespace detail

// Runs a task to its end (at most `timeoutMs` of real time) and rethrows its failure.
template<typename T> T await(QCoro::Task<T> &&task, int timeoutMs = 10000)
{
    return std::move(*detail::run(std::move(task), timeoutMs)->value);
}

inline void await(QCoro::Task<> &&task, int timeoutMs = 10000)
{
    detail::run(std::move(task), timeoutMs);
}

} // namespace testsupport

#pragma once

#include "qt_print.h"
#include <QCoroTask>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

namespace testutil {

// How long a test waits for one task before failing: a hung coroutine fails the test in seconds
// instead of costing ctest's whole time-out.
inline constexpr std::chrono::milliseconds kAwaitBound{10'000};

namespace detail {

template<typename T> struct Outcome
{
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr; // null once the waiting side gave up
};

// Shares the outcome with the waiting side, so a task that ends after the bound writes nowhere
// dangerous.
template<typename T> QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            out->value.emplace();
        } else {
            out->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
    if (out->loop)
        out->loop->quit();
}

template<typename T> std::shared_ptr<Outcome<T>> run(QCoro::Task<T> &&task, std::chrono::milliseconds bound)
{
    auto out = std::make_shared<Outcome<T>>();
    QEventLoop loop;
    out->loop = &loop;
    capture(std::move(task), out); // detached: QCoro keeps it alive until it ends
    if (!out->done) {
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(bound);
        loop.exec();
    }
    out->loop = nullptr;
    if (!out->done)
        throw std::runtime_error("the awaited task did not finish within " + std::to_string(bound.count()) +
                                 " ms");
    if (out->error)
        std::rethrow_exception(out->error);
    return out;
}

} // namespace detail

// Runs a task to completion on a local event loop, within `bound`, and rethrows its failure
// (QCoro's waitFor never returns when the task throws). Tests only; product code never blocks.
template<typename T> T await(QCoro::Task<T> &&task, std::chrono::milliseconds bound = kAwaitBound)
{
    return std::move(*detail::run(std::move(task), bound)->value);
}

inline void await(QCoro::Task<> &&task, std::chrono::milliseconds bound = kAwaitBound)
{
    detail::run(std::move(task), bound);
}

// Waits for a condition driven by real I/O; the time-out only bounds a failing test.
inline bool eventually(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// A loopback port that refuses connections: bound once to get a free number, then closed.
inline quint16 closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("no free loopback port");
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace testutil

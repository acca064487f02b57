// The end of a dialog opened with QDialog::open(), for a coroutine to await without a nested
// event loop: the dialog's result code when it finishes, or none when it is destroyed first (its
// parent went away, for example the view the engine deletes when it stops).
#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QDialog>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace plugins {

inline QCoro::Task<std::optional<int>> dialogResult(QDialog *dialog)
{
    // One outcome, whichever of finished and destroyed comes first.
    struct State
    {
        bool settled = false;
        std::optional<int> result;
        std::coroutine_handle<> waiter;
    };
    struct Awaiter
    {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->settled; }
        void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
        std::optional<int> await_resume() const noexcept { return state->result; }
    };
    auto state = std::make_shared<State>();
    auto settle = [state](std::optional<int> result) {
        if (state->settled)
            return;
        state->settled = true;
        state->result = result;
        if (auto waiter = std::exchange(state->waiter, {}))
            waiter.resume();
    };
    QObject::connect(dialog, &QDialog::finished, dialog, [settle](int result) { settle(result); });
    // Resumed from the event loop, not from inside the destruction of the dialog's parent.
    QObject::connect(dialog, &QObject::destroyed, QCoreApplication::instance(), [settle] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [settle] { settle(std::nullopt); }, Qt::QueuedConnection);
    });
    Awaiter awaiter{state};
    co_return co_await awaiter;
}

} // namespace plugins

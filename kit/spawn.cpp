#include "kit/spawn.h"

#include "kit/log.h"

#include <QByteArray>
#include <exception>

namespace kit {
namespace {

int g_failures = 0;

QCoro::Task<> guarded(QCoro::Task<> task, QByteArray what)
{
    const char *label = what.isEmpty() ? "background task" : what.constData();
    try {
        co_await task;
    } catch (const std::exception &e) {
        ++g_failures;
        qCWarning(lcKit, "%s failed: %s", label, e.what());
    } catch (...) {
        ++g_failures;
        qCWarning(lcKit, "%s failed with an unknown exception", label);
    }
}

} // namespace

void spawn(QCoro::Task<> task, const char *what)
{
    // The returned task is dropped on purpose: QCoro keeps a detached coroutine alive until it ends.
    guarded(std::move(task), QByteArray(what));
}

int spawnFailureCount()
{
    return g_failures;
}

} // namespace kit

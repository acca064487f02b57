/*
 * Runs detached coroutines without losing their errors: spawn wraps the task in guarded, which
 * awaits it, logs what escapes and raises the count that spawnFailureCount returns.
 */
#include "spawn.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <exception>

namespace supabase {

namespace {

Q_LOGGING_CATEGORY(lcSupabase, "korvani.supabase")

int g_failures = 0;

// Both parameters are values, so the coroutine frame owns them after spawn has returned.
QCoro::Task<> guarded(QCoro::Task<> task, QByteArray what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        ++g_failures;
        qCWarning(lcSupabase, "%s failed: %s", what.constData(), error.what());
    } catch (...) {
        ++g_failures;
        qCWarning(lcSupabase, "%s failed with an unknown exception", what.constData());
    }
}

} // namespace

void spawn(QCoro::Task<> task, const char *what)
{
    // Dropped on purpose: a detached QCoro coroutine lives until it ends.
    guarded(std::move(task), QByteArray(what ? what : "background task"));
}

int spawnFailureCount()
{
    return g_failures;
}

} // namespace supabase

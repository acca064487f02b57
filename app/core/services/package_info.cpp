/*
 * Answers the application's version from one shared query. The first load() starts it, later
 * callers wait on the same completer, and loaded() reads the stored value without waiting. A
 * failed query is kept as an empty answer and is not repeated.
 */
#include "core/services/package_info.h"

#include <kit/completer.h>
#include <kit/spawn.h>

#include <QCoreApplication>
#include <QStringList>

#include <memory>

namespace {

using Answer = std::optional<PackageInfo>;

QCoro::Task<Answer> builtInQuery()
{
#ifdef KORVANI_APP_VERSION
    co_return PackageInfo::fromVersionString(QStringLiteral(KORVANI_APP_VERSION));
#else
    co_return PackageInfo::fromVersionString(QCoreApplication::applicationVersion());
#endif
}

struct Shared
{
    PackageInfo::Query query;
    std::shared_ptr<kit::Completer<Answer>> answer;
    Answer value;
};

Shared &shared()
{
    static Shared state;
    return state;
}

// Both parameters are copies, so the function and the completer outlive a setQueryForTests() made
// while the query runs. An exception becomes an empty answer, so the waiting callers are still
// released.
QCoro::Task<> ask(PackageInfo::Query query, std::shared_ptr<kit::Completer<Answer>> answer)
{
    Answer info;
    try {
        info = co_await query();
    } catch (...) {
        // Unreadable information shows nothing.
    }
    // A query started before setQueryForTests() no longer matches the shared completer: it answers
    // its own waiters but must not overwrite the new state.
    if (shared().answer == answer)
        shared().value = info;
    answer->complete(info);
}

} // namespace

std::optional<PackageInfo> PackageInfo::fromVersionString(const QString &projectVersion)
{
    const QStringList parts = projectVersion.trimmed().split(u'.');
    if (projectVersion.trimmed().isEmpty() || parts.size() > 4)
        return std::nullopt;
    for (const QString &part : parts) {
        bool number = false;
        part.toUInt(&number);
        if (!number)
            return std::nullopt;
    }
    PackageInfo info;
    info.version = QStringList(parts.mid(0, 3)).join(u'.');
    info.buildNumber = parts.size() == 4 ? parts.at(3) : QStringLiteral("0");
    return info;
}

QCoro::Task<std::optional<PackageInfo>> PackageInfo::load()
{
    Shared &state = shared();
    if (!state.answer) {
        // Stored before ask() is called, because a QCoro task starts running at once and ask()
        // compares its completer with the shared one.
        state.answer = std::make_shared<kit::Completer<Answer>>();
        kit::spawn(ask(state.query ? state.query : builtInQuery, state.answer), "package information");
    }
    // A copy: a test may replace the holder while this caller waits.
    const auto answer = state.answer;
    co_return co_await answer->task();
}

std::optional<PackageInfo> PackageInfo::loaded()
{
    return shared().value;
}

void PackageInfo::setQueryForTests(Query query)
{
    shared().query = std::move(query);
    shared().answer.reset();
    shared().value.reset();
}

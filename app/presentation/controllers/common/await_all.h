#pragma once
// Waiting for several already started tasks together (QCoro has no when_all).
#include <QCoroTask>
#include <utility>
#include <vector>

namespace roles {

// Waits until every task has ended, then rethrows the failure that happened first in time, if
// any. The tasks run from their creation; this only gathers them.
QCoro::Task<> awaitAll(std::vector<QCoro::Task<>> tasks);

// Waits until every task has ended and drops their failures: only for follow-ups (reads again,
// notices) of an operation that has already succeeded, which a failure of theirs must not undo.
QCoro::Task<> awaitAllSettled(std::vector<QCoro::Task<>> tasks);

// The tasks as one list (a braced list would need copies of move-only tasks).
template<typename... Tasks> std::vector<QCoro::Task<>> taskList(Tasks &&...tasks)
{
    std::vector<QCoro::Task<>> list;
    list.reserve(sizeof...(tasks));
    (list.push_back(std::forward<Tasks>(tasks)), ...);
    return list;
}

} // namespace roles

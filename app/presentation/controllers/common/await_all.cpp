#include "presentation/controllers/common/await_all.h"

#include <exception>
#include <memory>

namespace roles {
namespace {

struct FirstFailure
{
    std::exception_ptr error;
};

// Resumes as soon as its task ends, so the first failure recorded is the first in time.
QCoro::Task<> watch(QCoro::Task<> task, std::shared_ptr<FirstFailure> first)
{
    try {
        co_await task;
    } catch (...) {
        if (!first->error)
            first->error = std::current_exception();
    }
}

} // namespace

QCoro::Task<> awaitAll(std::vector<QCoro::Task<>> tasks)
{
    auto first = std::make_shared<FirstFailure>();
    std::vector<QCoro::Task<>> watchers;
    watchers.reserve(tasks.size());
    for (QCoro::Task<> &task : tasks)
        watchers.push_back(watch(std::move(task), first));
    for (QCoro::Task<> &watcher : watchers)
        co_await watcher;
    if (first->error)
        std::rethrow_exception(first->error);
}

QCoro::Task<> awaitAllSettled(std::vector<QCoro::Task<>> tasks)
{
    try {
        co_await awaitAll(std::move(tasks));
    } catch (...) {
        // Settled by contract: the callers gather follow-up reads and notices after a write that has
        // succeeded; a list not read again is read on its next live change or reconnection.
    }
}

} // namespace roles

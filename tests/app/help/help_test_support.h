#pragma once

#include "core/help/help_seen_store.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace helptest {

// Runs a task that finishes without waiting on anything (the seen store's work is immediate).
inline void run(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
}

// A storage that counts its calls and can be told to fail.
struct CountingStorage final : HelpSeenStore::Storage
{
    struct Log
    {
        QStringList stored;
        int reads = 0;
        int writes = 0;
        bool failReads = false;
        bool failWrites = false;
    };

    explicit CountingStorage(std::shared_ptr<Log> log) : log(std::move(log)) {}

    QStringList read() override
    {
        ++log->reads;
        if (log->failReads)
            throw std::runtime_error("preferences unreadable");
        return log->stored;
    }
    void write(const QStringList &ids) override
    {
        ++log->writes;
        if (log->failWrites)
            throw std::runtime_error("preferences read-only");
        log->stored = ids;
    }

    std::shared_ptr<Log> log;
};

// Gives the seen store a fresh counting storage for one test and restores the default after.
class ScopedSeenStore
{
public:
    ScopedSeenStore() : log(std::make_shared<CountingStorage::Log>())
    {
        HelpSeenStore::reset();
        HelpSeenStore::setStorage(std::make_unique<CountingStorage>(log));
    }
    ~ScopedSeenStore()
    {
        HelpSeenStore::setStorage(nullptr);
        HelpSeenStore::reset();
    }
    ScopedSeenStore(const ScopedSeenStore &) = delete;
    ScopedSeenStore &operator=(const ScopedSeenStore &) = delete;

    std::shared_ptr<CountingStorage::Log> log;
};

} // namespace helptest

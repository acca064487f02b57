/*
 * Answers from a set held in memory: init() fills it from the storage, isSeen() looks only at the
 * set, and markSeen() adds to it and writes it back. Before init() has run, isSeen() is false even
 * for stored ids. The static state has no lock, so callers must not use it from several threads at
 * once.
 */
#include "core/help/help_seen_store.h"

#include <QSettings>

#include <algorithm>

namespace {

class PreferencesStorage final : public HelpSeenStore::Storage
{
public:
    QStringList read() override
    {
        return QSettings().value(QLatin1String(HelpSeenStore::preferenceKey)).toStringList();
    }

    void write(const QStringList &ids) override
    {
        QSettings preferences;
        preferences.setValue(QLatin1String(HelpSeenStore::preferenceKey), ids);
        // Pushes the change out now instead of leaving it to the event loop.
        preferences.sync();
    }
};

std::unique_ptr<HelpSeenStore::Storage> &installedStorage()
{
    static std::unique_ptr<HelpSeenStore::Storage> storage;
    return storage;
}

} // namespace

QSet<QString> HelpSeenStore::s_seen;
bool HelpSeenStore::s_loaded = false;

HelpSeenStore::Storage::~Storage() = default;

HelpSeenStore::Storage &HelpSeenStore::storage()
{
    auto &storage = installedStorage();
    if (!storage)
        storage = std::make_unique<PreferencesStorage>();
    return *storage;
}

QCoro::Task<> HelpSeenStore::init()
{
    if (s_loaded)
        co_return;
    // Set before the read, so a read that throws is not tried again.
    s_loaded = true;
    try {
        const QStringList stored = storage().read();
        for (const QString &id : stored)
            s_seen.insert(id);
    } catch (...) {
        // Nothing read: every mark simply asks for attention again.
    }
    co_return;
}

bool HelpSeenStore::isSeen(const QString &id)
{
    return s_seen.contains(id);
}

QCoro::Task<> HelpSeenStore::markSeen(QString id)
{
    // The whole set is written, so the stored one must be known first.
    if (!s_loaded)
        co_await init();
    if (s_seen.contains(id))
        co_return;
    // Inserted before the list is built, so the new id is part of what gets written.
    s_seen.insert(id);
    QStringList ids(s_seen.cbegin(), s_seen.cend());
    // QSet has no fixed order; sorting makes equal sets give equal lists.
    std::sort(ids.begin(), ids.end());
    try {
        storage().write(ids);
    } catch (...) {
        // Not saved: the topic stays seen until the process ends.
    }
    co_return;
}

void HelpSeenStore::setStorage(std::unique_ptr<Storage> storage)
{
    // Leaves the set and the loaded flag alone: call reset() and then init() to read from the new
    // storage.
    installedStorage() = std::move(storage);
}

void HelpSeenStore::reset()
{
    s_seen.clear();
    s_loaded = false;
}

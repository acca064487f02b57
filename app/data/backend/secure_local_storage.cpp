/*
 * Keeps the client's session under one key in a secure store, and moves over a session found in
 * the plain settings. Every operation asks store() for the place to use, and a failure there
 * reaches whoever awaits the operation, except in initialize(), which swallows it. initialize()
 * should run before the session is read, or an old one is not found.
 */
#include "data/backend/secure_local_storage.h"

#include "korvani/platform.h"
#include "supabase/client.h"

#include <QSettings>

SecureLocalStorage::SecureLocalStorage(QString persistSessionKey,
                                       std::shared_ptr<platform::SecureStore> store)
    : m_key(std::move(persistSessionKey)), m_store(std::move(store))
{}

std::shared_ptr<SecureLocalStorage> SecureLocalStorage::forBackend(const QUrl &backendUrl)
{
    return std::make_shared<SecureLocalStorage>(supabase::Client::defaultStorageKey(backendUrl));
}

std::shared_ptr<platform::SecureStore> SecureLocalStorage::store() const
{
    if (m_store)
        return m_store;
    // Looked up at each call and not remembered, so a store installed later is picked up.
    if (auto installed = platform::find<platform::SecureStore>())
        return installed;
    throw platform::PlatformException(QStringLiteral("unavailable"), QStringLiteral("no secure store"));
}

QCoro::Task<> SecureLocalStorage::initialize()
{
    try {
        const auto secure = store();
        // A session already in the secure store wins; the old value never overwrites it.
        if (co_await secure->contains(m_key))
            co_return;
        const QVariant old = QSettings().value(m_key);
        if (!old.isValid())
            co_return;
        // Written before the old copy is removed: if the write throws, the session is still in the
        // settings for the next run.
        co_await secure->write(m_key, old.toString());
        QSettings preferences;
        preferences.remove(m_key);
        preferences.sync();
    } catch (...) {
        // The client then starts with whatever the secure store holds, or signed out.
    }
}

QCoro::Task<bool> SecureLocalStorage::hasAccessToken()
{
    co_return co_await store()->contains(m_key);
}

QCoro::Task<std::optional<QString>> SecureLocalStorage::accessToken()
{
    co_return co_await store()->read(m_key);
}

QCoro::Task<> SecureLocalStorage::persistSession(QString session)
{
    co_await store()->write(m_key, std::move(session));
}

QCoro::Task<> SecureLocalStorage::removePersistedSession()
{
    co_await store()->remove(m_key);
}

#pragma once

#include "supabase/local_storage.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace platform {
class SecureStore;
}

// Where the backend client keeps its session between runs: the platform's secure store
// (encrypted at rest), never the plain preferences. Without a secure store nothing is kept:
// every operation fails and the client stays signed in for this run only.
class SecureLocalStorage : public supabase::LocalStorage
{
public:
    // `persistSessionKey`: "sb-" + first label of the backend host + "-auth-token"
    // (supabase::Client::defaultStorageKey). `store` null: the installed platform store.
    explicit SecureLocalStorage(QString persistSessionKey,
                                std::shared_ptr<platform::SecureStore> store = nullptr);

    // The store of the session of the backend at `backendUrl`, under the client's default key.
    static std::shared_ptr<SecureLocalStorage> forBackend(const QUrl &backendUrl);

    const QString &persistSessionKey() const { return m_key; }

    // Moves a session that an earlier version left in the plain preferences into the secure
    // store, once. Every failure is ignored.
    QCoro::Task<> initialize() override;
    QCoro::Task<bool> hasAccessToken() override;
    QCoro::Task<std::optional<QString>> accessToken() override;
    QCoro::Task<> persistSession(QString session) override;
    QCoro::Task<> removePersistedSession() override;

private:
    std::shared_ptr<platform::SecureStore> store() const;

    QString m_key;
    std::shared_ptr<platform::SecureStore> m_store;
};

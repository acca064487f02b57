#pragma once

#include "supabase/client.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

namespace supabase {
class LocalStorage;
}

// The access point to a backend client: the client itself, server-function calls with the
// application's error envelope, and uploads that answer a public address. instance() is the
// process's, which start-up gives its client; a session makes its own over the client it holds.
class SupabaseService
{
public:
    static SupabaseService &instance();
    // Over `client` (not owned); none yet: client() is then a programming error.
    explicit SupabaseService(supabase::Client *client = nullptr);

    // The options start-up gives the client: PKCE sign-in, automatic token refresh, session
    // detection in incoming links, `sessionStore` as the session store and the kit's clock.
    static supabase::ClientOptions clientOptions(std::shared_ptr<supabase::LocalStorage> sessionStore);

    // Start-up: creates the process's client (owned by the application object) with
    // clientOptions() and restores the stored session.
    QCoro::Task<> initialize(QUrl url, QString key, std::shared_ptr<supabase::LocalStorage> sessionStore);
    // Uses a client made elsewhere (not owned); nullptr forgets it.
    void setClient(supabase::Client *client);
    bool hasClient() const { return !m_client.isNull(); }

    // The process's client. Asking before start-up made it is a programming error (logic_error).
    supabase::Client &client() const;
    // The same, none before start-up made it.
    supabase::Client *clientOrNull() const { return m_client.data(); }

    // Calls the server function `name` with `body`. A 2xx answer must be a JSON object (else a
    // TypeError); refusals raise EdgeFunctionException; any other failure passes unchanged.
    QCoro::Task<QJsonObject> callFunction(QString name, QJsonObject body = {});

    // Stores `bytes` at `path` in `bucket` (cache control 3600 s, an existing object replaced)
    // and answers the object's public address.
    QCoro::Task<QString> uploadFile(QString bucket, QByteArray bytes, QString contentType, QString path);

private:
    QPointer<supabase::Client> m_client;
};

/*
 * Holds a pointer to the backend client and runs function calls and uploads through it.
 * initialize() or setClient() has to supply the client first, since client() throws without one
 * and both operations go through client(). The pointer does not own the client and becomes null
 * when the client is destroyed.
 */
#include "data/backend/supabase_service.h"

#include "core/services/type_error.h"
#include "data/backend/client_clock.h"
#include "data/backend/edge_function_exception.h"

#include "supabase/errors.h"
#include "supabase/functions.h"
#include "supabase/local_storage.h"
#include "supabase/storage.h"

#include <QCoreApplication>

#include <stdexcept>

SupabaseService &SupabaseService::instance()
{
    // Created at first use, without a client.
    static SupabaseService service;
    return service;
}

SupabaseService::SupabaseService(supabase::Client *client) : m_client(client) {}

supabase::ClientOptions SupabaseService::clientOptions(std::shared_ptr<supabase::LocalStorage> sessionStore)
{
    supabase::ClientOptions options;
    options.auth.flowType = supabase::AuthFlowType::Pkce;
    options.auth.autoRefreshToken = true;
    options.auth.detectSessionInUri = true;
    options.auth.localStorage = std::move(sessionStore);
    options.clock = std::make_shared<ClientClock>();
    return options;
}

QCoro::Task<> SupabaseService::initialize(QUrl url, QString key,
                                          std::shared_ptr<supabase::LocalStorage> sessionStore)
{
    // The application object is the parent and deletes the client; m_client only watches it.
    auto *client = new supabase::Client(std::move(url), std::move(key),
                                        clientOptions(std::move(sessionStore)), QCoreApplication::instance());
    // Set before the wait, so client() already answers while the stored session is being restored.
    setClient(client);
    co_await client->initialize();
}

void SupabaseService::setClient(supabase::Client *client)
{
    m_client = client;
}

supabase::Client &SupabaseService::client() const
{
    if (!m_client)
        throw std::logic_error("the backend client is used before start-up created it");
    return *m_client;
}

// The arguments are taken by value because the coroutine can still be waiting after the caller's
// own copies are gone.
QCoro::Task<QJsonObject> SupabaseService::callFunction(QString name, QJsonObject body)
{
    supabase::Client &backend = client();
    supabase::FunctionResponse response;
    try {
        response = co_await backend.functions().invoke(name, body);
    } catch (const supabase::FunctionException &failure) {
        // A refusal can arrive as this exception or as a plain response with an error status,
        // checked below; callers see the same type for both.
        throw EdgeFunctionException::fromFailure(failure.status, failure.details, failure.reasonPhrase);
    }
    if (response.status >= 400)
        throw EdgeFunctionException::fromResponse(response.status, response.data);
    // Reached only below status 400: an array, a bare value or an empty body is an error here, not
    // an empty result.
    if (!response.data.isObject())
        throw TypeError(QStringLiteral("a server function answered without a JSON object"));
    co_return response.data.toObject();
}

QCoro::Task<QString> SupabaseService::uploadFile(QString bucket, QByteArray bytes, QString contentType,
                                                 QString path)
{
    const supabase::StorageBucket target = client().storage().from(bucket);
    supabase::FileOptions options;
    options.cacheControl = QStringLiteral("3600");
    options.contentType = contentType;
    // Lets a second upload to the same path replace the first instead of being refused.
    options.upsert = true;
    co_await target.upload(path, std::move(bytes), options);
    // Reached only when the upload did not throw, so no address is given for a failed one.
    co_return target.getPublicUrl(path);
}

#pragma once
// /functions/v1/<name>: server functions, registered as C++ handlers or found as SQL functions
// `functions.<name with - as _>(body jsonb) returns jsonb`.
//
// Success answers a JSON object; failure answers status >= 400 and {"error": <code>, ...}.
// SQL functions run as service_role with the caller's claims (auth.uid() is the caller); they fail
// with RAISE EXCEPTION '<code>' (400) or return {"error": ..., "status": n}.
//
// Sessions come from the auth service, as they do for the platform's edge functions
// (deploy/functions): a function that signs someone in answers "session": {"user_id", "mode"}, and
// the session is then opened with the auth service's password grant (the account's password derived
// from its id with the server's secret) and answered as its "refresh_token"; a staff session is
// marked for the access-token hook. Registration gets its auth user made first (the admin API).
#include "gateway/auth_service.h"
#include "gateway/database.h"
#include "gateway/http.h"

#include <QHash>
#include <QJsonValue>
#include <functional>

namespace backend {

struct FunctionContext
{
    const HttpRequest &request;
    QJsonValue body;
    const Caller &caller;
    Database &db;
    AuthService &auth;
};

struct FunctionResult
{
    int status = 200;
    QJsonObject body;
    static FunctionResult ok(const QJsonObject &body = {}) { return {200, body}; }
    static FunctionResult error(int status, const QString &code, QJsonObject extra = {})
    {
        extra.insert(QStringLiteral("error"), code);
        return {status, extra};
    }
};

using FunctionHandler = std::function<FunctionResult(FunctionContext &)>;

class FunctionsService
{
public:
    FunctionsService(Database &db, AuthService &auth) : m_db(db), m_auth(auth) {}
    void registerHandler(const QString &name, FunctionHandler handler);
    bool hasHandler(const QString &name) const { return m_handlers.contains(name); }
    // A name a function may have; anything else is answered 404 without looking further.
    static bool validName(const QString &name);
    HttpResponse handle(const HttpRequest &request, const QString &name, const Caller &caller);
    // The same on a connection and auth service of the calling thread's own.
    HttpResponse handle(const HttpRequest &request, const QString &name, const Caller &caller, Database &db,
                        AuthService &auth) const;

    // The account's password at the auth service, and the address it signs in with there.
    static QString accountPassword(const QByteArray &secret, const QString &userId);
    static QString accountEmail(const QString &userId);

private:
    static FunctionResult runSql(const QString &name, FunctionContext &ctx, bool *found);
    static QString openSession(FunctionContext &ctx, const QJsonObject &session);

    Database &m_db;
    AuthService &m_auth;
    QHash<QString, FunctionHandler> m_handlers;
};

} // namespace backend

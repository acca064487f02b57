/*
 * Runs one server function per call and turns its outcome into a JSON response. handle parses the
 * body, prefers a registered C++ handler, otherwise lets runSql look for a SQL function, and maps
 * exceptions to status codes. runSql makes the auth user before a registration's SQL runs and
 * removes it if that SQL refuses or throws. A SQL result with a "session" passes through
 * openSession, which signs in with credentials derived from the user id. The const handle works on
 * the database and auth service it is given and reads only the handler table from the object.
 */
#include "gateway/functions_service.h"

#include "gateway/rest_request.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QUuid>

namespace backend {

// A second registration under the same name replaces the first. The table has no lock, so it must
// be filled before other threads start calling handle.
void FunctionsService::registerHandler(const QString &name, FunctionHandler handler)
{
    m_handlers.insert(name, std::move(handler));
}

bool FunctionsService::validName(const QString &name)
{
    // One letter plus up to 62 more characters gives 63, PostgreSQL's default limit for an
    // identifier. An underscore is refused, so "close-day" is accepted while "close_day", which
    // would lead to the same SQL function, is not.
    static const QRegularExpression valid(QStringLiteral("^[a-z][a-z0-9-]{0,62}$"));
    return valid.match(name).hasMatch();
}

// While found is false the returned result means nothing: its status is the default 200, so the
// caller must test found first.
FunctionResult FunctionsService::runSql(const QString &name, FunctionContext &ctx, bool *found)
{
    *found = false;
    if (!validName(name))
        return {};
    QString sqlName = name;
    sqlName.replace(QLatin1Char('-'), QLatin1Char('_'));
    Database &db = ctx.db;
    PgConnection &c = db.conn();
    // A transaction left open on this connection would take in the lookup, or make it fail if
    // already aborted.
    c.rollbackQuietly();
    // The lookup goes by name alone, so a function with other parameters passes here and fails at
    // the call below, as a PgError rather than a 404.
    const PgResult exists = c.exec("SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                                   "WHERE n.nspname = 'functions' AND p.proname = $1",
                                   {sqlName});
    if (exists.rows() == 0)
        return {};
    *found = true;
    // A registration names the auth user the server made for it; it goes again if refused.
    QJsonObject context;
    QString madeUser;
    // The id is chosen here because the email and password are both derived from it and are needed
    // in the request that creates the user.
    if (name == QLatin1String("register")) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        madeUser = ctx.auth
                       .adminCreateUser(QJsonObject{
                           {QStringLiteral("id"), id},
                           {QStringLiteral("email"), accountEmail(id)},
                           {QStringLiteral("password"), accountPassword(ctx.auth.config().sessionSecret, id)}})
                       .value(QStringLiteral("id"))
                       .toString();
        context.insert(QStringLiteral("auth_user_id"), madeUser);
    }
    const auto undo = [&] {
        if (!madeUser.isEmpty())
            ctx.auth.adminDeleteUser(madeUser);
    };
    // Only the role changes, and on a copy, so ctx.caller keeps its own role.
    Caller runner = ctx.caller;
    runner.role = QStringLiteral("service_role");
    QJsonObject out;
    try {
        // The request's headers (with the client's address) as PostgREST gives them to SQL.
        db.runAs(runner, {}, false, rest::headersJson(ctx.request));
        // The third argument, true, limits the setting to this transaction. It therefore has to be
        // set in the same transaction as the call, and a later request on the connection does not
        // see this auth user's id.
        c.exec("SELECT set_config('korvani.server_context', $1, true)",
               {QJsonDocument(context).toJson(QJsonDocument::Compact)});
        // An absent body or an array becomes {}, so the SQL function gets a JSON object in every
        // case.
        const QByteArray body = ctx.body.isObject()
                                    ? QJsonDocument(ctx.body.toObject()).toJson(QJsonDocument::Compact)
                                    : QByteArray("{}");
        const PgResult r = c.exec("SELECT functions." + quoteIdent(sqlName) + "($1::jsonb)::text", {body});
        // The commit comes before the result is inspected: a function that returns "error" keeps
        // what it wrote, while one that raises has it rolled back.
        db.commit();
        out = QJsonDocument::fromJson(r.value(0, 0)).object();
    } catch (...) {
        // The rollback goes first because PostgreSQL refuses further statements in a failed
        // transaction, and the auth service used by undo may be working on this same connection.
        db.rollback();
        undo();
        throw;
    }
    if (out.contains(QStringLiteral("error"))) {
        undo();
        // The status is taken out of the body and kept only if it is an error: 429 stays 429,
        // while 200 or no status at all becomes 400.
        const int status = out.take(QStringLiteral("status")).toInt(400);
        return {status >= 400 ? status : 400, out};
    }
    if (out.contains(QStringLiteral("session")))
        out.insert(QStringLiteral("refresh_token"), openSession(ctx, out.take(QStringLiteral("session")).toObject()));
    return FunctionResult::ok(out);
}

// HMAC-SHA256 of the id, keyed with the secret, as 64 hex digits. The same inputs give the same
// password, so it can be recomputed at each sign-in; a changed secret changes the password of
// every account.
QString FunctionsService::accountPassword(const QByteArray &secret, const QString &userId)
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(userId.toUtf8(), secret, QCryptographicHash::Sha256).toHex());
}

// The .invalid top-level domain is reserved, so no mail can be delivered to this address.
QString FunctionsService::accountEmail(const QString &userId)
{
    return userId + QStringLiteral("@accounts.korvani.invalid");
}

QString FunctionsService::openSession(FunctionContext &ctx, const QJsonObject &session)
{
    const QString userId = session.value(QStringLiteral("user_id")).toString();
    const QString email = accountEmail(userId);
    const QString password = accountPassword(ctx.auth.config().sessionSecret, userId);
    Session s;
    try {
        s = ctx.auth.passwordGrant(email, password);
    } catch (const AuthError &e) {
        // Only a refused password leads to the repair below; other auth errors go up to handle, as
        // does a failure of the second grant.
        if (e.code != QLatin1String("invalid_credentials"))
            throw;
        // An account made without its auth password (before sessions came from the auth service,
        // or by hand): it gets it now.
        ctx.auth.adminUpdateUser(userId, QJsonObject{{QStringLiteral("email"), email},
                                                     {QStringLiteral("password"), password}});
        s = ctx.auth.passwordGrant(email, password);
    }
    // The mark needs the session's id, so it can only follow the grant. It is set before the
    // refresh token is handed out, so the client cannot use the token ahead of it.
    if (session.value(QStringLiteral("mode")) == QLatin1String("staff")) {
        PgConnection &c = ctx.db.conn();
        c.rollbackQuietly();
        c.exec("SELECT public.mark_staff_session($1::uuid, $2::uuid)", {s.sessionId, userId});
    }
    return s.refreshToken;
}

HttpResponse FunctionsService::handle(const HttpRequest &request, const QString &name, const Caller &caller)
{
    return handle(request, name, caller, m_db, m_auth);
}

HttpResponse FunctionsService::handle(const HttpRequest &request, const QString &name, const Caller &caller,
                                      Database &db, AuthService &auth) const
{
    QJsonValue body;
    if (!request.body.trimmed().isEmpty()) {
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(request.body, &err);
        if (err.error != QJsonParseError::NoError)
            return HttpResponse::json(400,
                                      QJsonObject{{QStringLiteral("error"), QStringLiteral("invalid_json")}});
        body = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    }
    FunctionContext ctx{request, body, caller, db, auth};
    FunctionResult result;
    try {
        // A C++ handler hides a SQL function of the same name.
        auto it = m_handlers.constFind(name);
        if (it != m_handlers.constEnd()) {
            result = (*it)(ctx);
        } else {
            bool found = false;
            result = runSql(name, ctx, &found);
            if (!found)
                return HttpResponse::json(
                    404, QJsonObject{{QStringLiteral("error"), QStringLiteral("not_found")}});
        }
    } catch (const PgError &e) {
        // runSql has already rolled back its own failures; this covers a handler or openSession
        // that threw with a transaction open.
        db.rollback();
        // A refusal (state KR001) or any other raise answers its message as the error code.
        if (e.sqlState == QLatin1String("KR001") || e.sqlState == QLatin1String("P0001"))
            result = FunctionResult::error(400, e.message);
        else if (e.unavailable())
            result = FunctionResult::error(503, QStringLiteral("service_unavailable"));
        else if (e.sqlState == QLatin1String("42501"))
            result = FunctionResult::error(403, QStringLiteral("forbidden"));
        else {
            // Class 22 holds PostgreSQL's data exceptions, such as 22P02 for malformed uuid text.
            // They come from the input, so they answer 400 and are not logged; the other states
            // reaching this branch are logged, and the client sees only a general code.
            if (!e.sqlState.startsWith(QLatin1String("22")))
                qWarning("korvani-gateway: the function %s failed (%s: %s)", qPrintable(name),
                         qPrintable(e.sqlState), qPrintable(e.message));
            result = FunctionResult::error(e.sqlState.startsWith(QLatin1String("22")) ? 400 : 500,
                                           e.sqlState.startsWith(QLatin1String("22"))
                                               ? QStringLiteral("invalid_input")
                                               : QStringLiteral("internal_error"));
        }
    } catch (const AuthError &e) {
        db.rollback();
        result = FunctionResult::error(e.status, e.code);
    } catch (const std::exception &) {
        db.rollback();
        result = FunctionResult::error(500, QStringLiteral("internal_error"));
    }
    HttpResponse out = HttpResponse::json(result.status, result.body);
    // Tested on the final result, so a 503 returned by a handler gets the header as well as one
    // mapped from an exception.
    if (result.status == 503)
        out.setHeader("Retry-After", HttpResponse::kRetryAfter);
    return out;
}

} // namespace backend

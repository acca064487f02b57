#include "gateway/auth_service.h"

#include "gateway/caller.h"
#include "gateway/jwt.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

namespace backend {

namespace {

// The token that replaces `parent`: derived with the server's secret, so that the parent sent
// again can be answered with it although only hashes are stored.
QString successorToken(const QString &parent, const QByteArray &secret)
{
    return QString::fromLatin1(QMessageAuthenticationCode::hash("refresh_token:" + parent.toUtf8(), secret,
                                                                QCryptographicHash::Sha256)
                                   .toHex());
}

HttpResponse authError(const HttpRequest &request, const AuthError &e)
{
    QJsonObject body;
    HttpResponse r;
    if (!request.header("x-supabase-api-version").isEmpty()) {
        body.insert(QStringLiteral("code"), e.code);
        body.insert(QStringLiteral("message"), e.message);
        r = HttpResponse::json(e.status, body);
        r.setHeader("X-Supabase-Api-Version", request.header("x-supabase-api-version"));
    } else {
        body.insert(QStringLiteral("code"), e.status);
        body.insert(QStringLiteral("error_code"), e.code);
        body.insert(QStringLiteral("msg"), e.message);
        r = HttpResponse::json(e.status, body);
    }
    r.setHeader("x-sb-error-code", e.code.toUtf8());
    return r;
}

} // namespace

QJsonObject Session::toJson() const
{
    return QJsonObject{{QStringLiteral("access_token"), accessToken},
                       {QStringLiteral("token_type"), QStringLiteral("bearer")},
                       {QStringLiteral("expires_in"), expiresIn},
                       {QStringLiteral("expires_at"), expiresAt},
                       {QStringLiteral("refresh_token"), refreshToken},
                       {QStringLiteral("user"), user}};
}

QString AuthService::hashToken(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QJsonObject AuthService::loadUser(const QString &userId)
{
    const PgResult r =
        m_db.conn().exec("SELECT id::text, coalesce(email, ''), to_char(created_at AT TIME ZONE 'UTC', "
                         "'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"') FROM auth.users WHERE id = $1::uuid",
                         {userId});
    if (r.rows() == 0)
        throw AuthError(404, QStringLiteral("user_not_found"), QStringLiteral("User not found"));
    return QJsonObject{{QStringLiteral("id"), r.text(0, 0)},
                       {QStringLiteral("aud"), QStringLiteral("authenticated")},
                       {QStringLiteral("role"), QStringLiteral("authenticated")},
                       {QStringLiteral("email"), r.text(0, 1)},
                       {QStringLiteral("phone"), QString()},
                       {QStringLiteral("app_metadata"),
                        QJsonObject{{QStringLiteral("provider"), QStringLiteral("korvani")}}},
                       {QStringLiteral("user_metadata"), QJsonObject()},
                       {QStringLiteral("created_at"), r.text(0, 2)},
                       {QStringLiteral("updated_at"), r.text(0, 2)},
                       {QStringLiteral("is_anonymous"), false}};
}

Session AuthService::issue(const QString &sessionId, const QString &userId, const QString &refreshToken,
                           const QJsonObject &extra, const QJsonObject &user)
{
    const qint64 now = m_config.now().toSecsSinceEpoch();
    QJsonObject claims = extra;
    // Identity claims always come from the session, never from stored extras.
    claims.insert(QStringLiteral("iss"), m_config.issuer);
    claims.insert(QStringLiteral("sub"), userId);
    claims.insert(QStringLiteral("aud"), QStringLiteral("authenticated"));
    claims.insert(QStringLiteral("role"), QStringLiteral("authenticated"));
    claims.insert(QStringLiteral("iat"), now);
    claims.insert(QStringLiteral("exp"), now + m_config.accessTokenLifetime);
    claims.insert(QStringLiteral("session_id"), sessionId);
    claims.insert(QStringLiteral("email"), user.value(QStringLiteral("email")));
    claims.insert(QStringLiteral("aal"), QStringLiteral("aal1"));
    claims.insert(QStringLiteral("is_anonymous"), false);
    Session s;
    s.accessToken = QString::fromLatin1(signJwt(claims, m_config.jwtSecret));
    s.refreshToken = refreshToken;
    s.expiresIn = m_config.accessTokenLifetime;
    s.expiresAt = now + m_config.accessTokenLifetime;
    s.user = user;
    return s;
}

Session AuthService::createSession(const QString &userId, const QJsonObject &claims)
{
    PgConnection &c = m_db.conn();
    c.rollbackQuietly();
    const PgResult r =
        c.exec("SELECT auth.create_session($1::uuid, $2::jsonb)",
               {userId, QString::fromUtf8(QJsonDocument(claims).toJson(QJsonDocument::Compact))});
    return refresh(r.text(0, 0));
}

Session AuthService::refresh(const QString &refreshToken)
{
    if (refreshToken.isEmpty())
        throw AuthError(400, QStringLiteral("validation_failed"), QStringLiteral("refresh_token required"));
    PgConnection &c = m_db.conn();
    c.rollbackQuietly();
    c.command("BEGIN");
    try {
        const PgResult r = c.exec("SELECT rt.session_id::text, rt.revoked, s.user_id::text, s.revoked_at IS "
                                  "NOT NULL, s.claims::text "
                                  "FROM auth.refresh_tokens rt JOIN auth.sessions s ON s.id = rt.session_id "
                                  "WHERE rt.token_hash = $1 FOR UPDATE OF rt, s",
                                  {hashToken(refreshToken)});
        if (r.rows() == 0)
            throw AuthError(400, QStringLiteral("refresh_token_not_found"),
                            QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
        const QString sessionId = r.text(0, 0);
        if (r.value(0, 3) == "t")
            throw AuthError(400, QStringLiteral("session_not_found"),
                            QStringLiteral("Invalid Refresh Token: Session Not Found"));
        const QString now = m_config.now().toString(Qt::ISODateWithMs);
        const QString next = successorToken(refreshToken, m_config.jwtSecret);
        if (r.value(0, 1) == "t") {
            const PgResult current =
                c.exec("SELECT 1 FROM auth.refresh_tokens WHERE token_hash = $1 AND session_id = $2::uuid "
                       "AND NOT revoked AND created_at > $3::timestamptz - $4::int * interval '1 second'",
                       {hashToken(next), sessionId, now, QString::number(m_config.refreshTokenReuseInterval)});
            if (current.rows() == 0) {
                // A used token came back late, or after its successor was used: someone holds a
                // copy, so end the whole session.
                c.exec("UPDATE auth.sessions SET revoked_at = now() WHERE id = $1::uuid", {sessionId});
                c.command("COMMIT");
                throw AuthError(400, QStringLiteral("refresh_token_already_used"),
                                QStringLiteral("Invalid Refresh Token: Already Used"));
            }
        } else {
            c.exec("UPDATE auth.refresh_tokens SET revoked = true WHERE token_hash = $1",
                   {hashToken(refreshToken)});
            c.exec("INSERT INTO auth.refresh_tokens (token_hash, session_id, created_at) "
                   "VALUES ($1, $2::uuid, $3::timestamptz)",
                   {hashToken(next), sessionId, now});
        }
        const QJsonObject user = loadUser(r.text(0, 2));
        c.command("COMMIT");
        return issue(sessionId, r.text(0, 2), next, QJsonDocument::fromJson(r.value(0, 4)).object(), user);
    } catch (...) {
        c.rollbackQuietly();
        throw;
    }
}

void AuthService::logout(const Caller &caller, const QString &scope)
{
    PgConnection &c = m_db.conn();
    c.rollbackQuietly();
    if (scope == QLatin1String("local"))
        c.exec("UPDATE auth.sessions SET revoked_at = now() WHERE id = $1::uuid AND revoked_at IS NULL",
               {caller.sessionId});
    else if (scope == QLatin1String("others"))
        c.exec("UPDATE auth.sessions SET revoked_at = now() WHERE user_id = $1::uuid AND id <> $2::uuid "
               "AND revoked_at IS NULL",
               {caller.userId, caller.sessionId});
    else
        c.exec("UPDATE auth.sessions SET revoked_at = now() WHERE user_id = $1::uuid AND revoked_at IS NULL",
               {caller.userId});
}

QJsonObject AuthService::userFor(const Caller &caller)
{
    PgConnection &c = m_db.conn();
    c.rollbackQuietly();
    const PgResult r = c.exec("SELECT 1 FROM auth.sessions WHERE id = $1::uuid AND user_id = $2::uuid "
                              "AND revoked_at IS NULL",
                              {caller.sessionId, caller.userId});
    if (r.rows() == 0)
        throw AuthError(403, QStringLiteral("session_not_found"),
                        QStringLiteral("Session from session_id claim in JWT does not exist"));
    return loadUser(caller.userId);
}

Caller AuthService::requireUser(const HttpRequest &request)
{
    const QByteArray authz = request.header("authorization");
    const CallerCheck check = resolveCaller(m_config, request.header("apikey"), authz);
    if (check.error == CallerError::ExpiredJwt || check.error == CallerError::BadJwt)
        throw AuthError(
            403, QStringLiteral("bad_jwt"),
            check.error == CallerError::ExpiredJwt
                ? QStringLiteral("invalid JWT: unable to parse or verify signature, token has expired")
                : QStringLiteral("invalid JWT: unable to parse or verify signature"));
    if (check.caller.accessToken.isEmpty() || check.caller.userId.isEmpty() ||
        check.caller.sessionId.isEmpty())
        throw AuthError(401, QStringLiteral("no_authorization"),
                        QStringLiteral("This endpoint requires a valid Bearer token"));
    return check.caller;
}

HttpResponse AuthService::handle(const HttpRequest &request, const QString &path)
{
    try {
        const CallerCheck key = resolveCaller(m_config, request.header("apikey"), {});
        if (key.error != CallerError::None)
            throw AuthError(401, QStringLiteral("no_api_key"),
                            key.error == CallerError::MissingKey
                                ? QStringLiteral("No API key found in request")
                                : QStringLiteral("Invalid API key"));
        if (path == QLatin1String("token") && request.method == "POST") {
            const QString grant = request.queryValue(QStringLiteral("grant_type"));
            if (grant != QLatin1String("refresh_token"))
                throw AuthError(400, QStringLiteral("validation_failed"),
                                QStringLiteral("unsupported_grant_type"));
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            const Session s = refresh(body.value(QStringLiteral("refresh_token")).toString());
            return HttpResponse::json(200, s.toJson());
        }
        if (path == QLatin1String("logout") && request.method == "POST") {
            const Caller caller = requireUser(request);
            QString scope = request.queryValue(QStringLiteral("scope"));
            if (scope.isEmpty())
                scope = QStringLiteral("global");
            if (scope != QLatin1String("global") && scope != QLatin1String("local") &&
                scope != QLatin1String("others"))
                throw AuthError(400, QStringLiteral("validation_failed"),
                                QStringLiteral("Unsupported logout scope \"%1\"").arg(scope));
            logout(caller, scope);
            HttpResponse r;
            r.status = 204;
            return r;
        }
        if (path == QLatin1String("user") && request.method == "GET")
            return HttpResponse::json(200, userFor(requireUser(request)));
        throw AuthError(404, QStringLiteral("not_found"), QStringLiteral("Not found"));
    } catch (const AuthError &e) {
        return authError(request, e);
    } catch (const PgError &e) {
        if (e.unavailable()) {
            HttpResponse r = authError(request, AuthError(503, QStringLiteral("unexpected_failure"),
                                                          QStringLiteral("Database unavailable, try again")));
            r.setHeader("Retry-After", HttpResponse::kRetryAfter);
            return r;
        }
        const bool badInput = e.sqlState.startsWith(QLatin1String("22"));
        return authError(
            request,
            AuthError(badInput ? 400 : 500,
                      badInput ? QStringLiteral("validation_failed") : QStringLiteral("unexpected_failure"),
                      badInput ? QStringLiteral("Invalid input") : QStringLiteral("Database error")));
    }
}

} // namespace backend

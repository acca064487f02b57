/*
 * Answers the auth requests of the gateway: sign-in, token refresh, logout, the current user and
 * user administration. handle() checks the API key, picks the operation by path and method, and
 * turns AuthError and PgError into HTTP answers, so the operations report failure by throwing. A
 * password sign-in creates a session and then goes through refresh() like any later renewal, so
 * access tokens are signed in one place, issue(). Sessions and hashed refresh tokens live in the
 * database, and operations begin by rolling back whatever the connection still had open.
 */
#include "gateway/auth_service.h"

#include "gateway/caller.h"
#include "gateway/jwt.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QUuid>

namespace backend {

namespace {

// The token that replaces `parent`: derived with the server's secret, so that the parent sent
// again can be answered with it although only hashes are stored.
QString successorToken(const QString &parent, const QByteArray &secret)
{
    // An HMAC gives the same successor for the same parent each time, which the retry branch of
    // refresh() depends on. The text prefix keeps this use of the secret apart from the signing of
    // JWTs with it. Changing either one makes retried tokens derive a successor that was never
    // stored.
    return QString::fromLatin1(QMessageAuthenticationCode::hash("refresh_token:" + parent.toUtf8(), secret,
                                                                QCryptographicHash::Sha256)
                                   .toHex());
}

HttpResponse authError(const HttpRequest &request, const AuthError &e)
{
    QJsonObject body;
    HttpResponse r;
    // Clients that send an API version get "code" as text; the others get the number there and the
    // text in "error_code". A refused input is {"code": "validation_failed", "message": ...} for
    // the first and {"code": 400, "error_code": "validation_failed", "msg": ...} for the second.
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
    // Set for both shapes, so the text code can be read without knowing which body was sent.
    r.setHeader("x-sb-error-code", e.code.toUtf8());
    return r;
}

} // namespace

// The session id is not a key of its own here; a client finds it only as a claim inside the access
// token.
QJsonObject Session::toJson() const
{
    return QJsonObject{{QStringLiteral("access_token"), accessToken},
                       {QStringLiteral("token_type"), QStringLiteral("bearer")},
                       {QStringLiteral("expires_in"), expiresIn},
                       {QStringLiteral("expires_at"), expiresAt},
                       {QStringLiteral("refresh_token"), refreshToken},
                       {QStringLiteral("user"), user}};
}

// Unsalted on purpose of lookup: the same token has to give the same hash, because rows are found
// by comparing token_hash for equality.
QString AuthService::hashToken(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Reads the id, email and creation time and fills the rest with fixed values. It does not roll
// back first, unlike its callers, because refresh() calls it inside an open transaction whose
// token change would be lost.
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

// Builds the claims in layers, where later ones win: the session's stored extras, the fixed
// claims, then the hook's answer, then the protected claims once more. Signing has to come last.
// The order is what keeps an extra named "sub" from changing whose token this is.
Session AuthService::issue(const QString &sessionId, const QString &userId, const QString &refreshToken,
                           const QJsonObject &extra, const QJsonObject &user, const QString &method)
{
    // Read once, so the claims and the answer agree: at 1000 with a lifetime of 3600, "iat" is
    // 1000 while "exp" and expiresAt are both 4600.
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
    if (!m_config.accessTokenHook.isEmpty()) {
        // The hook sees the claims about to be signed and answers {"claims": ...}; the identity
        // and the session stay what the auth service says they are.
        static const QRegularExpression name(QStringLiteral("^[a-z_][a-z0-9_]*\\.[a-z_][a-z0-9_]*$"));
        // The name is joined into the SQL text below, since a function name cannot be a bound
        // parameter. It has to look like schema.function in lower case: "public.add_claims"
        // passes, "add_claims" does not.
        if (!name.match(m_config.accessTokenHook).hasMatch())
            throw AuthError(500, QStringLiteral("unexpected_failure"), QStringLiteral("Invalid hook name"));
        const QJsonObject event{{QStringLiteral("user_id"), userId},
                                {QStringLiteral("claims"), claims},
                                {QStringLiteral("authentication_method"), method}};
        const PgResult r = m_db.conn().exec("SELECT " + m_config.accessTokenHook.toUtf8() + "($1::jsonb)::text",
                                            {QJsonDocument(event).toJson(QJsonDocument::Compact)});
        // Text that is not JSON, or an object without "claims", ends up as an undefined value here
        // and is refused below, so no token is signed from a broken answer.
        const QJsonValue changed = QJsonDocument::fromJson(r.value(0, 0)).object().value(QStringLiteral("claims"));
        if (!changed.isObject())
            throw AuthError(500, QStringLiteral("unexpected_failure"),
                            QStringLiteral("The access token hook answered no claims"));
        // The hook's object replaces the whole set, so a claim it leaves out is gone. Only the
        // seven restored below survive whatever it answers; "email" and "aal", for instance, are
        // its to change.
        const QJsonObject kept = claims;
        claims = changed.toObject();
        for (const char *key : {"iss", "sub", "aud", "role", "iat", "exp", "session_id"})
            claims.insert(QLatin1String(key), kept.value(QLatin1String(key)));
    }
    Session s;
    s.sessionId = sessionId;
    s.accessToken = QString::fromLatin1(signJwt(claims, m_config.jwtSecret));
    s.refreshToken = refreshToken;
    s.expiresIn = m_config.accessTokenLifetime;
    s.expiresAt = now + m_config.accessTokenLifetime;
    s.user = user;
    return s;
}

// The claims are stored with the session, and refresh() hands them to issue() as extras each time,
// so they appear in renewed tokens as well.
Session AuthService::createSession(const QString &userId, const QJsonObject &claims)
{
    PgConnection &c = m_db.conn();
    // A transaction left open or failed by earlier use of this connection would make the next
    // statements fail or join it.
    c.rollbackQuietly();
    const PgResult r =
        c.exec("SELECT auth.create_session($1::uuid, $2::jsonb)",
               {userId, QString::fromUtf8(QJsonDocument(claims).toJson(QJsonDocument::Compact))});
    // The token from the database is spent at once and the client receives its successor. Going
    // through refresh() gives sign-in and renewal the same path; the method text tells the hook
    // which of them it was.
    return refresh(r.text(0, 0), QStringLiteral("password"));
}

Session AuthService::passwordGrant(const QString &email, const QString &password)
{
    PgConnection &c = m_db.conn();
    c.rollbackQuietly();
    // crypt() takes the stored hash as its salt argument, so the right password reproduces that
    // hash. Accounts with no password are left out explicitly.
    const PgResult r = c.exec("SELECT id::text FROM auth.users WHERE lower(email) = lower($1) "
                              "AND encrypted_password IS NOT NULL AND encrypted_password = extensions.crypt($2, encrypted_password)",
                              {email, password});
    // An unknown email, a wrong password and an account without one all get the same answer, so it
    // does not reveal which emails exist.
    if (email.isEmpty() || password.isEmpty() || r.rows() == 0)
        throw AuthError(400, QStringLiteral("invalid_credentials"), QStringLiteral("Invalid login credentials"));
    return createSession(r.text(0, 0));
}

namespace {

// Absent keys pass, but a present one must be a string. toString() would read {"password": 123} as
// an empty string, which an update takes as an order to remove the password. JSON null is refused
// for the same reason.
void checkUserAttributes(const QJsonObject &a)
{
    for (const char *key : {"id", "email", "password"})
        if (a.contains(QLatin1String(key)) && !a.value(QLatin1String(key)).isString())
            throw AuthError(400, QStringLiteral("validation_failed"),
                            QStringLiteral("Invalid %1").arg(QLatin1String(key)));
}

// Compares without regard to case, as sign-in does. The row of otherThan does not count, so a user
// can be saved again with the address they already have.
bool emailTaken(PgConnection &c, const QString &email, const QString &otherThan)
{
    return c.exec("SELECT 1 FROM auth.users WHERE lower(email) = lower($1) AND id::text <> $2", {email, otherThan})
               .rows() > 0;
}

const AuthError kEmailExists(422, QStringLiteral("email_exists"),
                             QStringLiteral("A user with this email address has already been registered"));

} // namespace

QJsonObject AuthService::adminCreateUser(const QJsonObject &a)
{
    checkUserAttributes(a);
    const QString id = a.value(QStringLiteral("id")).toString();
    const QString email = a.value(QStringLiteral("email")).toString().trimmed();
    const QString password = a.value(QStringLiteral("password")).toString();
    PgConnection &c = m_db.conn();
    c.rollbackQuietly();
    if (!email.isEmpty() && emailTaken(c, email, {}))
        throw kEmailExists;
    if (!id.isEmpty() && c.exec("SELECT 1 FROM auth.users WHERE id = $1::uuid", {id}).rows() > 0)
        throw AuthError(422, QStringLiteral("user_already_exists"), QStringLiteral("User already registered"));
    // Empty text means "not given" for all three values: the id is generated, and the email and
    // password are stored as NULL. The email is stored in lower case.
    const PgResult r = c.exec(
        "INSERT INTO auth.users (id, email, encrypted_password) VALUES (coalesce(nullif($1, '')::uuid, "
        "gen_random_uuid()), nullif(lower($2), ''), CASE WHEN $3 = '' THEN NULL ELSE extensions.crypt($3, "
        "extensions.gen_salt('bf', 4)) END) RETURNING id::text",
        {id, email, password});
    return loadUser(r.text(0, 0));
}

// Only the keys present are changed. An empty string is a value here: {"email": ""} clears the
// address, while leaving the key out keeps it.
QJsonObject AuthService::adminUpdateUser(const QString &userId, const QJsonObject &a)
{
    checkUserAttributes(a);
    PgConnection &c = m_db.conn();
    c.rollbackQuietly();
    // Looked up first because an update of a missing row succeeds without touching anything, and a
    // body without known keys runs no update at all.
    if (c.exec("SELECT 1 FROM auth.users WHERE id = $1::uuid", {userId}).rows() == 0)
        throw AuthError(404, QStringLiteral("user_not_found"), QStringLiteral("User not found"));
    if (a.contains(QStringLiteral("email"))) {
        const QString email = a.value(QStringLiteral("email")).toString().trimmed();
        if (!email.isEmpty() && emailTaken(c, email, userId))
            throw kEmailExists;
        c.exec("UPDATE auth.users SET email = nullif(lower($2), '') WHERE id = $1::uuid", {userId, email});
    }
    if (a.contains(QStringLiteral("password")))
        c.exec("UPDATE auth.users SET encrypted_password = CASE WHEN $2 = '' THEN NULL ELSE "
               "extensions.crypt($2, extensions.gen_salt('bf', 4)) END WHERE id = $1::uuid",
               {userId, a.value(QStringLiteral("password")).toString()});
    return loadUser(userId);
}

void AuthService::adminDeleteUser(const QString &userId)
{
    PgConnection &c = m_db.conn();
    c.rollbackQuietly();
    // RETURNING gives one row for each deleted user, so no rows means there was nobody to delete.
    if (c.exec("DELETE FROM auth.users WHERE id = $1::uuid RETURNING 1", {userId}).rows() == 0)
        throw AuthError(404, QStringLiteral("user_not_found"), QStringLiteral("User not found"));
}

// A failed check and a valid caller of another role get the same 403. It must run before any of
// the admin operations, which do not check the caller themselves.
void AuthService::requireServiceRole(const HttpRequest &request) const
{
    const CallerCheck check = resolveCaller(m_config, request.header("apikey"), request.header("authorization"));
    if (check.error != CallerError::None || check.caller.role != QLatin1String("service_role"))
        throw AuthError(403, QStringLiteral("not_admin"), QStringLiteral("User not allowed"));
}

Session AuthService::refresh(const QString &refreshToken)
{
    return refresh(refreshToken, QStringLiteral("token_refresh"));
}

// Trades a refresh token for its successor and a new access token, in one transaction. A first use
// revokes the token and stores the successor. A repeated use soon after gets the same successor
// again, for a client that lost the answer; any other repeated use ends the session.
Session AuthService::refresh(const QString &refreshToken, const QString &method)
{
    if (refreshToken.isEmpty())
        throw AuthError(400, QStringLiteral("validation_failed"), QStringLiteral("refresh_token required"));
    PgConnection &c = m_db.conn();
    c.rollbackQuietly();
    c.command("BEGIN");
    try {
        // The lock makes two requests with the same token take turns: the second waits, then sees
        // the token revoked and takes the retry branch, so the token never gets two rotations.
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
        // The configured clock dates the successor and also measures its age below, so both sides
        // of that comparison use the same time.
        const QString now = m_config.now().toString(Qt::ISODateWithMs);
        const QString next = successorToken(refreshToken, m_config.jwtSecret);
        // The successor must still be unused and younger than the reuse interval. With an interval
        // of 10 and a successor made at second 100, a retry at 105 passes because 100 > 95, and
        // one at 112 fails because 100 > 102 is false.
        if (r.value(0, 1) == "t") {
            const PgResult current =
                c.exec("SELECT 1 FROM auth.refresh_tokens WHERE token_hash = $1 AND session_id = $2::uuid "
                       "AND NOT revoked AND created_at > $3::timestamptz - $4::int * interval '1 second'",
                       {hashToken(next), sessionId, now, QString::number(m_config.refreshTokenReuseInterval)});
            if (current.rows() == 0) {
                // A used token came back late, or after its successor was used: someone holds a
                // copy, so end the whole session.
                c.exec("UPDATE auth.sessions SET revoked_at = now() WHERE id = $1::uuid", {sessionId});
                // Committed before the throw, because the catch below rolls back and would
                // otherwise undo the revocation.
                c.command("COMMIT");
                throw AuthError(400, QStringLiteral("refresh_token_already_used"),
                                QStringLiteral("Invalid Refresh Token: Already Used"));
            }
        } else {
            // Revoking and inserting share the transaction, so a failure between them leaves the
            // old token usable and the client can try again.
            c.exec("UPDATE auth.refresh_tokens SET revoked = true WHERE token_hash = $1",
                   {hashToken(refreshToken)});
            c.exec("INSERT INTO auth.refresh_tokens (token_hash, session_id, created_at) "
                   "VALUES ($1, $2::uuid, $3::timestamptz)",
                   {hashToken(next), sessionId, now});
        }
        // Still inside the transaction: if the user cannot be loaded, the rotation is rolled back
        // as well.
        const QJsonObject user = loadUser(r.text(0, 2));
        c.command("COMMIT");
        // Runs after the commit, so a failing hook does not undo the rotation. The client still
        // holds the old token and can send it again within the reuse interval.
        return issue(sessionId, r.text(0, 2), next, QJsonDocument::fromJson(r.value(0, 4)).object(), user, method);
    } catch (...) {
        c.rollbackQuietly();
        throw;
    }
}

// Ends sessions, not single tokens: refresh() and userFor() both look at revoked_at. Sessions
// already ended keep their first time. Any scope other than "local" and "others" ends all of the
// user's sessions, so handle() refuses unknown words before calling.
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
    // A signed access token stays valid until it expires, even after logout. Asking the database
    // is what makes an ended session count here.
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
    // A token that was sent but is bad gives 403, with the expired case told apart in the message.
    // Having no user token at all falls through to the 401 below.
    if (check.error == CallerError::ExpiredJwt || check.error == CallerError::BadJwt)
        throw AuthError(
            403, QStringLiteral("bad_jwt"),
            check.error == CallerError::ExpiredJwt
                ? QStringLiteral("invalid JWT: unable to parse or verify signature, token has expired")
                : QStringLiteral("invalid JWT: unable to parse or verify signature"));
    // All three are needed: logout and userFor() put the user and session ids straight into their
    // queries.
    if (check.caller.accessToken.isEmpty() || check.caller.userId.isEmpty() ||
        check.caller.sessionId.isEmpty())
        throw AuthError(401, QStringLiteral("no_authorization"),
                        QStringLiteral("This endpoint requires a valid Bearer token"));
    return check.caller;
}

HttpResponse AuthService::handle(const HttpRequest &request, const QString &path)
{
    try {
        // Resolved without the authorization header, so only the API key is judged here. A client
        // whose access token has expired can therefore still reach the refresh grant.
        const CallerCheck key = resolveCaller(m_config, request.header("apikey"), {});
        if (key.error != CallerError::None)
            throw AuthError(401, QStringLiteral("no_api_key"),
                            key.error == CallerError::MissingKey
                                ? QStringLiteral("No API key found in request")
                                : QStringLiteral("Invalid API key"));
        if (path == QLatin1String("token") && request.method == "POST") {
            const QString grant = request.queryValue(QStringLiteral("grant_type"));
            // A body that is not a JSON object reads as an empty one, so its fields come out as
            // empty strings and the grants refuse them.
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            if (grant == QLatin1String("password"))
                return HttpResponse::json(200, passwordGrant(body.value(QStringLiteral("email")).toString(),
                                                             body.value(QStringLiteral("password")).toString())
                                                   .toJson());
            if (grant != QLatin1String("refresh_token"))
                throw AuthError(400, QStringLiteral("validation_failed"),
                                QStringLiteral("unsupported_grant_type"));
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
        if (path == QLatin1String("admin/users") || path.startsWith(QLatin1String("admin/users/"))) {
            requireServiceRole(request);
            // The prefix is 12 characters long, so "admin/users/ab" gives "ab". The bare
            // "admin/users" gives an empty id, which the UUID test below turns into a 404 for
            // anything but POST.
            const QString id = path.mid(int(qstrlen("admin/users/")));
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            if (path == QLatin1String("admin/users") && request.method == "POST")
                return HttpResponse::json(200, adminCreateUser(body));
            // Malformed ids parse to the null UUID and stop here as unknown users, before they
            // reach a ::uuid cast.
            if (QUuid::fromString(id).isNull())
                throw AuthError(404, QStringLiteral("user_not_found"), QStringLiteral("User not found"));
            if (request.method == "PUT")
                return HttpResponse::json(200, adminUpdateUser(id, body));
            if (request.method == "DELETE") {
                adminDeleteUser(id);
                return HttpResponse::json(200, QJsonObject());
            }
        }
        if (path == QLatin1String("user") && request.method == "GET")
            return HttpResponse::json(200, userFor(requireUser(request)));
        // Also reached by known paths with another method, such as GET on a single admin user,
        // because the branches above simply fall through.
        throw AuthError(404, QStringLiteral("not_found"), QStringLiteral("Not found"));
    } catch (const AuthError &e) {
        return authError(request, e);
    } catch (const PgError &e) {
        // A database that cannot be reached is a passing state, so the client is told when to try
        // again and does not get a plain 500.
        if (e.unavailable()) {
            HttpResponse r = authError(request, AuthError(503, QStringLiteral("unexpected_failure"),
                                                          QStringLiteral("Database unavailable, try again")));
            r.setHeader("Retry-After", HttpResponse::kRetryAfter);
            return r;
        }
        // SQLSTATE class 22 covers data exceptions, which come from the values sent: a malformed
        // id in a user creation fails its cast with 22P02 and becomes a 400. Other database errors
        // become a 500, and the database's own message stays out of the answer.
        const bool badInput = e.sqlState.startsWith(QLatin1String("22"));
        return authError(
            request,
            AuthError(badInput ? 400 : 500,
                      badInput ? QStringLiteral("validation_failed") : QStringLiteral("unexpected_failure"),
                      badInput ? QStringLiteral("Invalid input") : QStringLiteral("Database error")));
    }
}

} // namespace backend

/*
 * Turns the auth server's JSON into User and Session values and reads the expiry out of a JWT.
 * Session::fromJson checks the tokens and the lifetime first, settles the expiry next and hands
 * the nested user object to User::fromJson last. Bad session input throws AuthException, while an
 * unreadable token only gives jwtExpiry an empty result. Nothing here reads a clock: the caller
 * passes the time in.
 */
#include "session.h"

#include "errors.h"

#include <QJsonDocument>
#include <QStringList>

#include <cmath>

namespace supabase {

// Never rejects input: a field that is missing or not a string becomes an empty string, and the
// whole object stays available in json.
User User::fromJson(const QJsonObject &json)
{
    User user;
    user.json = json;
    user.id = json.value(QStringLiteral("id")).toString();
    user.email = json.value(QStringLiteral("email")).toString();
    user.phone = json.value(QStringLiteral("phone")).toString();
    user.role = json.value(QStringLiteral("role")).toString();
    return user;
}

Session Session::fromJson(const QJsonObject &json, qint64 nowSecs)
{
    const auto at = json.value(QStringLiteral("access_token"));
    const auto rt = json.value(QStringLiteral("refresh_token"));
    const auto expiresIn = json.value(QStringLiteral("expires_in"));
    // The lifetime must be a JSON number; the string "3600" is refused.
    if (!at.isString() || at.toString().isEmpty() || !rt.isString() || rt.toString().isEmpty() ||
        !expiresIn.isDouble())
        throw AuthException(QStringLiteral("malformed session: missing tokens or expiry"), 0,
                            QStringLiteral("invalid_session"));
    Session session;
    session.json = json;
    session.accessToken = at.toString();
    session.refreshToken = rt.toString();
    session.tokenType = json.value(QStringLiteral("token_type")).toString(QStringLiteral("bearer"));
    session.expiresIn = qint64(expiresIn.toDouble());
    const auto expiresAt = json.value(QStringLiteral("expires_at"));
    // An expires_at from the server wins. Otherwise nowSecs 1000 with expires_in 3600 gives 4600,
    // which is also written into json, so that parsing the stored object later keeps this deadline
    // instead of counting a new one from the later time.
    if (expiresAt.isDouble()) {
        session.expiresAt = qint64(std::llround(expiresAt.toDouble()));
    } else {
        session.expiresAt = nowSecs + session.expiresIn;
        session.json.insert(QStringLiteral("expires_at"), double(session.expiresAt));
    }
    const auto user = json.value(QStringLiteral("user"));
    // An absent or null user leaves the default, empty User; another non-object type makes the
    // whole session malformed.
    if (user.isObject())
        session.user = User::fromJson(user.toObject());
    else if (!user.isUndefined() && !user.isNull())
        throw AuthException(QStringLiteral("malformed session: user is not an object"), 0,
                            QStringLiteral("invalid_session"));
    return session;
}

std::optional<qint64> jwtExpiry(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    const QByteArray payload = QByteArray::fromBase64(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // Bytes that are not JSON give a null document, whose object is empty, so they end at the same
    // isDouble check as a missing claim.
    const auto doc = QJsonDocument::fromJson(payload);
    const auto exp = doc.object().value(QStringLiteral("exp"));
    if (!exp.isDouble())
        return std::nullopt;
    return qint64(exp.toDouble());
}

} // namespace supabase

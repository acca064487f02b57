/*
 * Settles the role and claims a request runs under from its API key and its Authorization header.
 * resolveCaller matches the key to a role, takes the bearer prefix off and hands the rest to
 * callerFromToken, which keeps the key's role or replaces it by that of a verified JWT. A refusal
 * comes back as an error code, with the caller left at its defaults.
 */
#include "gateway/caller.h"

#include "gateway/jwt.h"

namespace backend {

bool isApiRole(const QString &role)
{
    return role == QLatin1String("anon") || role == QLatin1String("authenticated") ||
           role == QLatin1String("service_role");
}

CallerCheck callerFromToken(const GatewayConfig &config, const QString &keyRole, const QByteArray &token)
{
    CallerCheck out;
    if (token.isEmpty() || token.startsWith("sb_")) {
        out.caller.role = keyRole;
        out.caller.claims.insert(QStringLiteral("role"), keyRole);
        return out;
    }
    const JwtCheck check = verifyJwt(token, config.jwtSecret, config.now().toSecsSinceEpoch());
    // Told apart before the role is looked at, so an expired token gives ExpiredJwt even when its
    // role would be refused.
    if (check.error == JwtError::Expired) {
        out.error = CallerError::ExpiredJwt;
        return out;
    }
    const QString role = check.claims.value(QStringLiteral("role")).toString();
    // A token without a role claim reads as an empty role and is refused here too.
    if (check.error != JwtError::None || !isApiRole(role)) {
        out.error = CallerError::BadJwt;
        return out;
    }
    out.caller.role = role;
    out.caller.claims = check.claims;
    out.caller.userId = check.claims.value(QStringLiteral("sub")).toString();
    out.caller.sessionId = check.claims.value(QStringLiteral("session_id")).toString();
    out.caller.accessToken = token;
    return out;
}

CallerCheck resolveCaller(const GatewayConfig &config, const QByteArray &apikey,
                          const QByteArray &authorization)
{
    CallerCheck out;
    if (apikey.isEmpty()) {
        out.error = CallerError::MissingKey;
        return out;
    }
    QString keyRole;
    if (sameSecret(apikey, config.publishableKey.toUtf8()))
        keyRole = QStringLiteral("anon");
    else if (sameSecret(apikey, config.serviceKey.toUtf8()))
        keyRole = QStringLiteral("service_role");
    else {
        out.error = CallerError::InvalidKey;
        return out;
    }
    QByteArray bearer = authorization.trimmed();
    if (bearer.startsWith("Bearer ") || bearer.startsWith("bearer "))
        bearer = bearer.mid(7).trimmed();
    else if (!bearer.isEmpty()) {
        // Another scheme, such as Basic, is an error and does not fall back to the key's role.
        out.error = CallerError::BadJwt;
        return out;
    }
    // The key itself sent as the bearer adds nothing.
    if (bearer == apikey)
        bearer.clear();
    return callerFromToken(config, keyRole, bearer);
}

} // namespace backend

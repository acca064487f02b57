#include "gateway/caller.h"

#include "gateway/jwt.h"

namespace backend {

namespace {

bool sameText(const QByteArray &a, const QString &b)
{
    const QByteArray bb = b.toUtf8();
    if (a.size() != bb.size() || bb.isEmpty())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ bb[i]);
    return diff == 0;
}

} // namespace

CallerCheck resolveCaller(const GatewayConfig &config, const QByteArray &apikey,
                          const QByteArray &authorization)
{
    CallerCheck out;
    if (apikey.isEmpty()) {
        out.error = CallerError::MissingKey;
        return out;
    }
    QString keyRole;
    if (sameText(apikey, config.publishableKey))
        keyRole = QStringLiteral("anon");
    else if (sameText(apikey, config.serviceKey))
        keyRole = QStringLiteral("service_role");
    else {
        out.error = CallerError::InvalidKey;
        return out;
    }
    QByteArray bearer = authorization.trimmed();
    if (bearer.startsWith("Bearer ") || bearer.startsWith("bearer "))
        bearer = bearer.mid(7).trimmed();
    else if (!bearer.isEmpty()) {
        out.error = CallerError::BadJwt;
        return out;
    }
    if (bearer.isEmpty() || bearer.startsWith("sb_") || bearer == apikey) {
        out.caller.role = keyRole;
        out.caller.claims.insert(QStringLiteral("role"), keyRole);
        return out;
    }
    const JwtCheck check = verifyJwt(bearer, config.jwtSecret, config.now().toSecsSinceEpoch());
    if (check.error == JwtError::Expired) {
        out.error = CallerError::ExpiredJwt;
        return out;
    }
    const QString role = check.claims.value(QStringLiteral("role")).toString();
    if (check.error != JwtError::None ||
        (role != QLatin1String("anon") && role != QLatin1String("authenticated") &&
         role != QLatin1String("service_role"))) {
        out.error = CallerError::BadJwt;
        return out;
    }
    out.caller.role = role;
    out.caller.claims = check.claims;
    out.caller.userId = check.claims.value(QStringLiteral("sub")).toString();
    out.caller.sessionId = check.claims.value(QStringLiteral("session_id")).toString();
    out.caller.accessToken = bearer;
    return out;
}

} // namespace backend

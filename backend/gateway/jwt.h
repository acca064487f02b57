#pragma once
// HS256 JSON Web Tokens: what the gateway mints for sessions and accepts on every request.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace backend {

QByteArray signJwt(const QJsonObject &claims, const QByteArray &secret);

enum class JwtError { None, Malformed, BadSignature, Expired };

struct JwtCheck
{
    JwtError error = JwtError::Malformed;
    QJsonObject claims;
};

// Checks the algorithm, the signature (constant time) and "exp" against nowSecs.
JwtCheck verifyJwt(const QByteArray &token, const QByteArray &secret, qint64 nowSecs);

// Compares secrets (keys, signatures) in time that does not depend on where they differ. An
// empty expected secret matches nothing.
bool sameSecret(const QByteArray &given, const QByteArray &expected);

// True for text that has the three-part shape of a JWT.
bool looksLikeJwt(const QByteArray &token);

} // namespace backend

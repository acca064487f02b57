/*
 * Builds and checks tokens of three base64url parts (header, payload, signature) joined by dots.
 * Verification begins with the result Malformed and goes through shape, encoding, algorithm,
 * signature and expiry, returning at the first step that fails, so claims are filled in only after
 * the signature has matched. Signing and verifying share the HMAC helper and the encoding options,
 * which have to stay the same for both. Nothing is kept between calls.
 */
#include "gateway/jwt.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

namespace backend {

namespace {

constexpr auto kB64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray hmac(const QByteArray &data, const QByteArray &secret)
{
    return QMessageAuthenticationCode::hash(data, secret, QCryptographicHash::Sha256);
}

} // namespace

bool sameSecret(const QByteArray &given, const QByteArray &expected)
{
    if (given.size() != expected.size() || expected.isEmpty())
        return false;
    // Differences are gathered over the full length instead of returning at the first one, which
    // would let the timing show where it is.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < given.size(); ++i)
        diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
    return diff == 0;
}

QByteArray signJwt(const QJsonObject &claims, const QByteArray &secret)
{
    const QByteArray header = QByteArray(R"({"alg":"HS256","typ":"JWT"})").toBase64(kB64);
    const QByteArray payload = QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(kB64);
    const QByteArray input = header + '.' + payload;
    return input + '.' + hmac(input, secret).toBase64(kB64);
}

bool looksLikeJwt(const QByteArray &token)
{
    return token.count('.') == 2 && !token.startsWith("sb_");
}

JwtCheck verifyJwt(const QByteArray &token, const QByteArray &secret, qint64 nowSecs)
{
    JwtCheck out;
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3 || secret.isEmpty())
        return out;
    // Strict base64url without padding (RFC 7515): any other character, or a last character
    // with bits the encoding leaves zero, makes a different token, not the same one.
    const auto decode = [](const QByteArray &part) -> std::optional<QByteArray> {
        for (char c : part)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_'))
                return std::nullopt;
        const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
            part, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
        // Encoding back catches stray low bits: "QQ" and "QR" both decode to "A", but only "QQ" is
        // what "A" encodes to.
        if (!decoded || decoded.decoded.toBase64(kB64) != part)
            return std::nullopt;
        return decoded.decoded;
    };
    const auto header = decode(parts[0]);
    const auto payload = decode(parts[1]);
    const auto sig = decode(parts[2]);
    if (!header || !payload || !sig)
        return out;
    const QJsonObject h = QJsonDocument::fromJson(*header).object();
    const QJsonDocument p = QJsonDocument::fromJson(*payload);
    if (h.value(QLatin1String("alg")).toString() != QLatin1String("HS256") || !p.isObject())
        return out;
    // The HMAC covers the encoded parts as received, not the parsed JSON, whose key order or
    // spacing could differ.
    if (!sameSecret(*sig, hmac(parts[0] + '.' + parts[1], secret))) {
        out.error = JwtError::BadSignature;
        return out;
    }
    out.claims = p.object();
    const QJsonValue exp = out.claims.value(QLatin1String("exp"));
    if (!exp.isDouble()) {
        out.error = JwtError::Malformed;
        return out;
    }
    // The expiry second itself is too late: exp 1000 at nowSecs 1000 is Expired. The claims stay
    // filled in for an expired token.
    out.error = qint64(exp.toDouble()) <= nowSecs ? JwtError::Expired : JwtError::None;
    return out;
}

} // namespace backend

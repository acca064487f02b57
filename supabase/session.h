#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace supabase {

struct User
{
    QString id, email, phone, role;
    QJsonObject json;
    static User fromJson(const QJsonObject &json);
};

// A signed-in session as the auth server returns it; json keeps every field for persisting.
struct Session
{
    QString accessToken, refreshToken, tokenType;
    qint64 expiresIn = 0;
    qint64 expiresAt = 0; // seconds since the epoch
    User user;
    QJsonObject json;

    // Strict: access_token, refresh_token and expires_in must be there with the right types.
    // nowSecs fills a missing expires_at. Throws AuthException on a malformed session.
    static Session fromJson(const QJsonObject &json, qint64 nowSecs);
    bool isExpired(qint64 nowSecs, qint64 marginSecs = 0) const { return expiresAt - marginSecs <= nowSecs; }
};

// The "exp" claim of a JWT without verifying it; none when unreadable.
std::optional<qint64> jwtExpiry(const QString &token);

} // namespace supabase

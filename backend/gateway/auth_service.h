#pragma once
// /auth/v1: refresh-token grant (with rotation), logout scopes and the current user. Sessions are
// opened by server functions through createSession(); refresh tokens are stored only as hashes.
#include "gateway/config.h"
#include "gateway/database.h"
#include "gateway/http.h"

namespace backend {

struct Session
{
    QString accessToken;
    QString refreshToken;
    qint64 expiresIn = 0;
    qint64 expiresAt = 0;
    QJsonObject user;
    QJsonObject toJson() const;
};

// An auth refusal in GoTrue's terms.
struct AuthError : std::runtime_error
{
    AuthError(int status, QString code, QString message)
        : std::runtime_error(message.toStdString()), status(status), code(std::move(code)),
          message(std::move(message))
    {}
    int status;
    QString code, message;
};

class AuthService
{
public:
    AuthService(const GatewayConfig &config, Database &db) : m_config(config), m_db(db) {}

    HttpResponse handle(const HttpRequest &request, const QString &path);

    // Opens a session for an existing auth.users row. `claims` are added to its access tokens.
    Session createSession(const QString &userId, const QJsonObject &claims = {});
    Session refresh(const QString &refreshToken);
    // scope: "global", "local" or "others".
    void logout(const Caller &caller, const QString &scope);
    QJsonObject userFor(const Caller &caller);

    static QString hashToken(const QString &token);

private:
    Session issue(const QString &sessionId, const QString &userId, const QString &refreshToken,
                  const QJsonObject &claims, const QJsonObject &user);
    QJsonObject loadUser(const QString &userId);
    Caller requireUser(const HttpRequest &request);

    const GatewayConfig &m_config;
    Database &m_db;
};

} // namespace backend

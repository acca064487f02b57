#pragma once
// /auth/v1: the password and refresh-token grants (with rotation), logout scopes, the current user
// and the admin calls on users that server functions make with the service key, as the hosted
// auth service answers them. Refresh tokens are stored only as hashes. A configured access-token
// hook (a SQL function) may change the claims of every token issued, as the hosted one does.
#include "gateway/config.h"
#include "gateway/database.h"
#include "gateway/http.h"

namespace backend {

struct Session
{
    QString accessToken;
    QString refreshToken;
    QString sessionId;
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
    const GatewayConfig &config() const { return m_config; }

    // Opens a session for an existing auth.users row. `claims` are added to its access tokens.
    Session createSession(const QString &userId, const QJsonObject &claims = {});
    Session refresh(const QString &refreshToken);
    // grant_type=password: a session for the user with that e-mail address and password.
    Session passwordGrant(const QString &email, const QString &password);
    // The admin API's users: made (with the id given, or a new one), changed (the fields given),
    // deleted. Each answers the user as the API shows it.
    QJsonObject adminCreateUser(const QJsonObject &attributes);
    QJsonObject adminUpdateUser(const QString &userId, const QJsonObject &attributes);
    void adminDeleteUser(const QString &userId);
    // scope: "global", "local" or "others".
    void logout(const Caller &caller, const QString &scope);
    QJsonObject userFor(const Caller &caller);

    static QString hashToken(const QString &token);

private:
    Session issue(const QString &sessionId, const QString &userId, const QString &refreshToken,
                  const QJsonObject &claims, const QJsonObject &user, const QString &method);
    Session refresh(const QString &refreshToken, const QString &method);
    QJsonObject loadUser(const QString &userId);
    Caller requireUser(const HttpRequest &request);
    void requireServiceRole(const HttpRequest &request) const;

    const GatewayConfig &m_config;
    Database &m_db;
};

} // namespace backend

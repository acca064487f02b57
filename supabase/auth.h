#pragma once

#include "session.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QUrl>

#include <exception>
#include <memory>
#include <optional>

namespace supabase {

class Client;
class ClockTimer;
struct HttpResponse;

enum class AuthChangeEvent { InitialSession, SignedIn, SignedOut, TokenRefreshed, UserUpdated };

struct AuthState
{
    AuthChangeEvent event;
    std::optional<Session> session;
};

struct PkceParams
{
    QString codeChallenge;
    QString codeChallengeMethod; // "s256"
};

// Sessions: restored from the store at start, persisted on every change, refreshed ahead of
// expiry. Never logs a token or the session.
class Auth : public QObject
{
    Q_OBJECT
public:
    explicit Auth(Client *client);
    ~Auth() override;

    QCoro::Task<> initialize();

    const std::optional<Session> &currentSession() const { return m_session; }
    std::optional<User> currentUser() const;

    QCoro::Task<Session> signInWithPassword(QString email, QString password);
    // Exchanges a refresh token for a fresh session and signs in with it.
    QCoro::Task<Session> setSession(QString refreshToken);
    // Refreshes the current session (or the given refresh token); concurrent calls share one
    // request, since refresh tokens are single use, and each gets that request's outcome.
    QCoro::Task<Session> refreshSession(QString refreshToken = {});
    // Local scope: this device's session is revoked and forgotten, even when the server fails.
    QCoro::Task<> signOut();
    QCoro::Task<User> getUser(QString accessToken = {});
    QCoro::Task<User> updateUser(QJsonObject attributes);

    // PKCE: a fresh verifier is stored; the challenge goes into the sign-in link.
    QCoro::Task<PkceParams> prepareCodeChallenge();
    QCoro::Task<Session> exchangeCodeForSession(QString authCode);
    // A session carried by an incoming link (?code= for PKCE, #access_token= otherwise).
    QCoro::Task<Session> getSessionFromUrl(QUrl url);
    static bool isAuthLink(const QUrl &url);
    // For every incoming link: with session detection on and a link that carries a session,
    // signs in from it; otherwise answers none and leaves the link to the app.
    QCoro::Task<std::optional<Session>> handleIncomingLink(QUrl url);

    // Auto refresh: checks the expiry now (a timer on the client's clock calls this every tick,
    // refreshing once the token expires within the margin).
    QCoro::Task<> checkExpiry();
    void startAutoRefresh();
    void stopAutoRefresh();

    QString storageKey() const;

Q_SIGNALS:
    void authStateChanged(const supabase::AuthState &state);

private:
    QCoro::Task<Session> tokenRequest(QString grantType, QJsonObject body);
    QCoro::Task<> saveSession(Session session, AuthChangeEvent event);
    QCoro::Task<> removeSession();
    void emitState(AuthChangeEvent event);

    // The outcome of one refresh request, kept by everyone who waits for it.
    struct RefreshOutcome
    {
        std::optional<Session> session;
        std::exception_ptr error;
    };

    Client *m_client;
    std::optional<Session> m_session;
    ClockTimer *m_ticker;
    std::shared_ptr<RefreshOutcome> m_refresh; // the refresh in flight, if any

Q_SIGNALS:
    void refreshFinished();
};

// Throws AuthException for a non-2xx auth answer (message, status, code as the server gives).
[[noreturn]] void throwAuthError(const HttpResponse &response);

} // namespace supabase

Q_DECLARE_METATYPE(supabase::AuthState)

/*
 * Signs users in and out against the auth/v1 endpoints and keeps the current session in m_session.
 * Password, refresh token, code and link sign-ins all end in saveSession(), which sets m_session,
 * persists it and emits the change; removeSession() is the counterpart. initialize() restores what
 * was persisted and may start the ticker, whose checkExpiry() calls refreshSession() when expiry
 * is near. Concurrent refreshes share one request through m_refresh. Other calls can run during a
 * co_await, so checkExpiry() and updateUser() test m_session again after theirs.
 */
#include "auth.h"

#include "client.h"
#include "clock.h"
#include "errors.h"
#include "http.h"
#include "spawn.h"

#include <QCoroSignal>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace supabase {

namespace {

QJsonObject parseObject(const HttpResponse &response)
{
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw AuthException(QStringLiteral("invalid JSON in auth response"), response.status,
                            QStringLiteral("invalid_response"));
    return doc.object();
}

QString randomVerifier()
{
    // PKCE allows these 66 characters and a length of 43 to 128. None of them is a slash, on which
    // exchangeCodeForSession() cuts the stored value. sizeof counts the closing null as well, 67
    // in all, so the minus one keeps the index within 0 to 65.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    QString out;
    for (int i = 0; i < 64; ++i)
        out += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    return out;
}

bool isUnauthorizedStatus(int status)
{
    // Any 4xx counts, so a 400 ends the session in checkExpiry() as a 401 does, while a 503 does
    // not.
    return status >= 400 && status < 500;
}

} // namespace

// Does not return: both paths throw, so callers go on to parse the body right after the call.
void throwAuthError(const HttpResponse &response)
{
    QJsonParseError parseError{};
    const auto doc = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error == QJsonParseError::NoError && doc.isObject()) {
        const QJsonObject body = doc.object();
        QString message;
        for (const char *key : {"msg", "message", "error_description", "error"})
            if (message.isEmpty() && body.value(QLatin1String(key)).isString())
                message = body.value(QLatin1String(key)).toString();
        QString code;
        // The first non-empty string wins and other types are passed over: {"code": 400,
        // "error_code": "bad_jwt"} gives "bad_jwt", as the number is no string.
        for (const char *key : {"code", "error_code", "error"})
            if (code.isEmpty() && body.value(QLatin1String(key)).isString())
                code = body.value(QLatin1String(key)).toString();
        throw AuthException(message.isEmpty() ? response.reasonPhrase : message, response.status, code);
    }
    const QString text = QString::fromUtf8(response.body).trimmed();
    throw AuthException(text.isEmpty() ? response.reasonPhrase : text, response.status);
}

Auth::Auth(Client *client) : m_client(client), m_ticker(client->clock().createTimer(this))
{
    connect(m_ticker, &ClockTimer::timeout, this, [this] { spawn(checkExpiry(), "token refresh"); });
}

Auth::~Auth() = default;

QString Auth::storageKey() const
{
    return m_client->options().auth.storageKey;
}

std::optional<User> Auth::currentUser() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->user;
}

// InitialSession is emitted with or without a restored session, so listeners get a starting state
// either way. Automatic refreshing begins after it, so its events cannot come first.
QCoro::Task<> Auth::initialize()
{
    LocalStorage &store = *m_client->options().auth.localStorage;
    std::optional<QString> stored;
    try {
        co_await store.initialize();
        stored = co_await store.accessToken();
    } catch (...) {
        // An unreadable store means starting signed out.
    }
    if (stored) {
        const auto doc = QJsonDocument::fromJson(stored->toUtf8());
        bool damaged = false;
        try {
            m_session = Session::fromJson(doc.object(), m_client->nowSecs());
        } catch (const AuthException &) {
            // co_await is not allowed inside a catch handler, so the flag carries the result out
            // to where the removal can be awaited.
            damaged = true;
        }
        if (damaged) {
            // A damaged entry is dropped; the user simply starts signed out.
            try {
                co_await store.removePersistedSession();
            } catch (...) {
            }
        }
    }
    emitState(AuthChangeEvent::InitialSession);
    if (m_client->options().auth.autoRefreshToken)
        startAutoRefresh();
}

void Auth::startAutoRefresh()
{
    // The ticker first fires after a whole refreshTick; the check queued below covers the time
    // before, when a restored session may be expired already.
    m_ticker->start(m_client->options().auth.refreshTick);
    // The first check waits for the caller to finish its turn (initialize() returns first).
    QMetaObject::invokeMethod(
        this, [this] { spawn(checkExpiry(), "token refresh"); }, Qt::QueuedConnection);
}

void Auth::stopAutoRefresh()
{
    m_ticker->stop();
}

QCoro::Task<> Auth::checkExpiry()
{
    const auto margin =
        std::chrono::duration_cast<std::chrono::seconds>(m_client->options().auth.refreshMargin);
    if (!m_session || m_refresh || !m_session->isExpired(m_client->nowSecs(), margin.count()))
        co_return;
    bool refused = false;
    try {
        co_await refreshSession();
    } catch (const AuthException &error) {
        // The server refused the refresh token: the session is over. Other failures (network,
        // 5xx) keep it and try again on the next tick.
        refused = isUnauthorizedStatus(error.statusCode);
    } catch (const std::exception &) {
    }
    // Tested again since signOut() may have run during the await; a second removal would emit
    // SignedOut twice.
    if (refused && m_session)
        co_await removeSession();
}

// Fetches a session without storing it: callers save it under the event that fits, and
// refreshSession() has to do so before it releases its waiters.
QCoro::Task<Session> Auth::tokenRequest(QString grantType, QJsonObject body)
{
    Client *client = m_client;
    QUrl url = client->serviceUrl(QStringLiteral("auth/v1/token"));
    url.setQuery(QStringLiteral("grant_type=") + grantType);
    QNetworkRequest request = client->makeRequest(url, Service::Auth);
    request.setRawHeader("Content-Type", "application/json;charset=UTF-8");
    const HttpResponse response =
        co_await sendRequest(client->network(), request, "POST",
                             QJsonDocument(body).toJson(QJsonDocument::Compact), client->options().timeout);
    if (!response.ok())
        throwAuthError(response);
    co_return Session::fromJson(parseObject(response), client->nowSecs());
}

QCoro::Task<Session> Auth::signInWithPassword(QString email, QString password)
{
    const QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    Session session = co_await tokenRequest(QStringLiteral("password"), body);
    co_await saveSession(session, AuthChangeEvent::SignedIn);
    co_return session;
}

QCoro::Task<Session> Auth::setSession(QString refreshToken)
{
    const QJsonObject body{{QStringLiteral("refresh_token"), refreshToken}};
    Session session = co_await tokenRequest(QStringLiteral("refresh_token"), body);
    co_await saveSession(session, AuthChangeEvent::SignedIn);
    co_return session;
}

// At most one request started here is in flight, marked by m_refresh. A caller that comes
// meanwhile shares its outcome, and the token that caller passed is not used.
QCoro::Task<Session> Auth::refreshSession(QString refreshToken)
{
    if (m_refresh) {
        // Refresh tokens are single use: wait for the request in flight and take its outcome.
        // The wait ends a loop turn after it finished, when another refresh may have begun, so
        // the outcome is this request's own, never a shared field.
        const std::shared_ptr<RefreshOutcome> outcome = m_refresh;
        co_await qCoro(this, &Auth::refreshFinished);
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        // A copy: QCoro's co_return moves from any non-const lvalue, and others share this one.
        Session session = *outcome->session;
        co_return session;
    }
    if (refreshToken.isEmpty()) {
        if (!m_session)
            throw AuthException(QStringLiteral("Auth session missing!"), 400,
                                QStringLiteral("session_missing"));
        refreshToken = m_session->refreshToken;
    }
    // Held by this frame, m_refresh and each waiter, so it stays readable after m_refresh is reset
    // or set anew.
    const auto outcome = std::make_shared<RefreshOutcome>();
    m_refresh = outcome;
    const QJsonObject body{{QStringLiteral("refresh_token"), refreshToken}};
    try {
        outcome->session = co_await tokenRequest(QStringLiteral("refresh_token"), body);
    } catch (...) {
        // Kept rather than thrown at once, so the reset and the signal below run on failure too;
        // waiters would otherwise hang.
        outcome->error = std::current_exception();
    }
    if (outcome->session)
        co_await saveSession(*outcome->session, AuthChangeEvent::TokenRefreshed);
    // The order matters: a new session is already saved when waiters wake, and m_refresh is clear
    // before the signal, so a slot that calls refreshSession() starts a request of its own instead
    // of waiting for a signal that has passed.
    m_refresh.reset();
    Q_EMIT refreshFinished();
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    Session session = *outcome->session;
    co_return session;
}

QCoro::Task<> Auth::signOut()
{
    if (m_session) {
        Client *client = m_client;
        QUrl url = client->serviceUrl(QStringLiteral("auth/v1/logout"));
        // scope=local ends this session on the server and leaves the user's other devices signed
        // in.
        url.setQuery(QStringLiteral("scope=local"));
        QNetworkRequest request = client->makeRequest(url, Service::Auth);
        request.setRawHeader("Authorization", "Bearer " + m_session->accessToken.toUtf8());
        try {
            co_await sendRequest(client->network(), request, "POST", {}, client->options().timeout);
        } catch (const std::exception &) {
            // Signing out of this device must not depend on the server being reachable.
        }
    }
    try {
        co_await m_client->options().auth.pkceStorage->removeItem(storageKey() +
                                                                  QStringLiteral("-code-verifier"));
    } catch (...) {
    }
    co_await removeSession();
}

// An empty token stands for the current session's. getSessionFromUrl() passes one that belongs to
// no saved session yet, so the result is returned without touching m_session.
QCoro::Task<User> Auth::getUser(QString accessToken)
{
    Client *client = m_client;
    if (accessToken.isEmpty()) {
        if (!m_session)
            throw AuthException(QStringLiteral("Auth session missing!"), 400,
                                QStringLiteral("session_missing"));
        accessToken = m_session->accessToken;
    }
    QNetworkRequest request =
        client->makeRequest(client->serviceUrl(QStringLiteral("auth/v1/user")), Service::Auth);
    request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    const HttpResponse response =
        co_await sendRequest(client->network(), request, "GET", {}, client->options().timeout);
    if (!response.ok())
        throwAuthError(response);
    const QJsonObject body = parseObject(response);
    if (!body.value(QStringLiteral("id")).isString())
        throw AuthException(QStringLiteral("malformed user in auth response"), response.status,
                            QStringLiteral("invalid_response"));
    co_return User::fromJson(body);
}

QCoro::Task<User> Auth::updateUser(QJsonObject attributes)
{
    if (!m_session)
        throw AuthException(QStringLiteral("Auth session missing!"), 400, QStringLiteral("session_missing"));
    Client *client = m_client;
    QNetworkRequest request =
        client->makeRequest(client->serviceUrl(QStringLiteral("auth/v1/user")), Service::Auth);
    request.setRawHeader("Authorization", "Bearer " + m_session->accessToken.toUtf8());
    request.setRawHeader("Content-Type", "application/json;charset=UTF-8");
    const HttpResponse response = co_await sendRequest(
        client->network(), request, "PUT", QJsonDocument(attributes).toJson(QJsonDocument::Compact),
        client->options().timeout);
    if (!response.ok())
        throwAuthError(response);
    const User user = User::fromJson(parseObject(response));
    // The session may have been removed or refreshed during the request. The current one is
    // copied, so newer tokens survive and only the user changes.
    if (m_session) {
        Session session = *m_session;
        session.user = user;
        // saveSession() persists json, not the user field, so both need the new user or a restart
        // would restore the old one.
        session.json.insert(QStringLiteral("user"), user.json);
        co_await saveSession(session, AuthChangeEvent::UserUpdated);
    }
    co_return user;
}

QCoro::Task<PkceParams> Auth::prepareCodeChallenge()
{
    const QString verifier = randomVerifier();
    co_await m_client->options().auth.pkceStorage->setItem(storageKey() + QStringLiteral("-code-verifier"),
                                                           verifier);
    // The 32 bytes of SHA-256 make 44 base64 characters, the last a '=', so the challenge is 43
    // long. PKCE wants the URL-safe form, unpadded.
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    co_return PkceParams{
        QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)),
        QStringLiteral("s256")};
}

QCoro::Task<Session> Auth::exchangeCodeForSession(QString authCode)
{
    AsyncStorage &store = *m_client->options().auth.pkceStorage;
    const QString key = storageKey() + QStringLiteral("-code-verifier");
    const std::optional<QString> verifier = co_await store.getItem(key);
    if (!verifier || verifier->isEmpty())
        throw AuthException(QStringLiteral("PKCE code verifier not found in storage"), 0,
                            QStringLiteral("pkce_verifier_missing"));
    // A stored "<verifier>/<redirect type>" carries the type after the slash.
    const QString codeVerifier = verifier->section(QLatin1Char('/'), 0, 0);
    const QJsonObject body{{QStringLiteral("auth_code"), authCode},
                           {QStringLiteral("code_verifier"), codeVerifier}};
    Session session = co_await tokenRequest(QStringLiteral("pkce"), body);
    // Reached only after a successful exchange; a failed one leaves the verifier stored for
    // another try.
    co_await store.removeItem(key);
    co_await saveSession(session, AuthChangeEvent::SignedIn);
    co_return session;
}

bool Auth::isAuthLink(const QUrl &url)
{
    // A code comes in the query, tokens in the fragment, errors in either. Only the names are
    // looked at: "#access_token=" without a value passes here and is left to getSessionFromUrl().
    const QUrlQuery query(url);
    const QUrlQuery fragment(url.fragment());
    return query.hasQueryItem(QStringLiteral("code")) ||
           fragment.hasQueryItem(QStringLiteral("access_token")) ||
           query.hasQueryItem(QStringLiteral("error_description")) ||
           fragment.hasQueryItem(QStringLiteral("error_description"));
}

// Null means the link is not for signing in or detection is off; a sign-in link that fails throws
// instead.
QCoro::Task<std::optional<Session>> Auth::handleIncomingLink(QUrl url)
{
    if (!m_client->options().auth.detectSessionInUri || !isAuthLink(url))
        co_return std::nullopt;
    co_return co_await getSessionFromUrl(url);
}

QCoro::Task<Session> Auth::getSessionFromUrl(QUrl url)
{
    const QUrlQuery query(url);
    const QUrlQuery fragment(url.fragment());
    // Errors go first, so a link carrying one never reaches the exchange.
    // "error=access_denied&error_code=otp_expired" gives the code "otp_expired"; without
    // error_code it would be "access_denied", which also serves as the message when there is no
    // description. Status 0 marks that no HTTP answer is behind it.
    for (const QUrlQuery *part : {&query, &fragment}) {
        if (part->hasQueryItem(QStringLiteral("error_description")) ||
            part->hasQueryItem(QStringLiteral("error"))) {
            const QString description =
                part->queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
            const QString code = part->queryItemValue(QStringLiteral("error_code"), QUrl::FullyDecoded);
            throw AuthException(description.isEmpty() ? part->queryItemValue(QStringLiteral("error"))
                                                      : description,
                                0, code.isEmpty() ? part->queryItemValue(QStringLiteral("error")) : code);
        }
    }
    if (m_client->options().auth.flowType == AuthFlowType::Pkce && query.hasQueryItem(QStringLiteral("code")))
        co_return co_await exchangeCodeForSession(
            query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded));
    if (!fragment.hasQueryItem(QStringLiteral("access_token")))
        throw AuthException(QStringLiteral("No session found in the link"), 0,
                            QStringLiteral("no_session_in_link"));

    const QString accessToken = fragment.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded);
    // The user is not taken from the link. Asking for it also has the server check the token, and
    // a refusal throws before anything is saved.
    const User user = co_await getUser(accessToken);
    QJsonObject json{
        {QStringLiteral("access_token"), accessToken},
        {QStringLiteral("refresh_token"),
         fragment.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded)},
        {QStringLiteral("token_type"), fragment.queryItemValue(QStringLiteral("token_type"))},
        {QStringLiteral("expires_in"), fragment.queryItemValue(QStringLiteral("expires_in")).toDouble()},
        {QStringLiteral("user"), user.json}};
    bool ok = false;
    const qint64 expiresAt = fragment.queryItemValue(QStringLiteral("expires_at")).toLongLong(&ok);
    if (ok)
        json.insert(QStringLiteral("expires_at"), double(expiresAt));
    if (!fragment.hasQueryItem(QStringLiteral("expires_in")))
        json.remove(QStringLiteral("expires_in"));
    Session session = Session::fromJson(json, m_client->nowSecs());
    co_await saveSession(session, AuthChangeEvent::SignedIn);
    co_return session;
}

QCoro::Task<> Auth::saveSession(Session session, AuthChangeEvent event)
{
    // Set before the first await, so calls made while the storage is busy already use the new
    // tokens. Listeners are told last, once persisting has succeeded or failed.
    m_session = std::move(session);
    try {
        co_await m_client->options().auth.localStorage->persistSession(
            QString::fromUtf8(QJsonDocument(m_session->json).toJson(QJsonDocument::Compact)));
    } catch (...) {
        // The session still works for this run; only persistence failed.
    }
    emitState(event);
}

QCoro::Task<> Auth::removeSession()
{
    // Cleared first, so a call made while the storage is busy finds no session to use.
    m_session.reset();
    try {
        co_await m_client->options().auth.localStorage->removePersistedSession();
    } catch (...) {
    }
    emitState(AuthChangeEvent::SignedOut);
}

void Auth::emitState(AuthChangeEvent event)
{
    Q_EMIT authStateChanged(AuthState{event, m_session});
}

} // namespace supabase

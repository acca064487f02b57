/*
 * Holds one backend project together: it tidies the base URL, fills in missing options, owns the
 * four services and builds authorised requests. A call starts as a path that serviceUrl() joins to
 * the base; makeRequest() then adds the key and a bearer token read from the auth session at that
 * moment. No token is cached here, so a sign-in, refresh or sign-out shows in the next request
 * built, while requests already built keep their old header.
 */
#include "client.h"

#include "auth.h"
#include "functions.h"
#include "http.h"
#include "realtime.h"
#include "storage.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>

namespace supabase {

namespace {

QByteArray clientInfo()
{
    return QByteArrayLiteral("supabase-cpp/1.0.0; runtime=qt; runtime-version=") + qVersion();
}

} // namespace

Client::Client(QUrl url, QString key, ClientOptions options, QObject *parent)
    : QObject(parent), m_url(std::move(url)), m_key(std::move(key)), m_options(std::move(options)),
      m_network(new QNetworkAccessManager(this))
{
    // Trailing slashes go because serviceUrl() puts its own slash between base and path: a base
    // path of "/base//" becomes "/base", and "rest/v1/orders" then gives "/base/rest/v1/orders". A
    // bare "/" becomes empty.
    QString path = m_url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    m_url.setPath(path);
    if (m_options.auth.storageKey.isEmpty())
        m_options.auth.storageKey = defaultStorageKey(m_url);
    if (!m_options.auth.localStorage)
        m_options.auth.localStorage = std::make_shared<MemoryLocalStorage>();
    if (!m_options.auth.pkceStorage)
        m_options.auth.pkceStorage = std::make_shared<MemoryAsyncStorage>();
    if (!m_options.clock)
        m_options.clock = std::make_shared<Clock>();
    // The services come last because each is handed this client, whose clock, stores and storage
    // key are now filled in.
    m_auth = std::make_unique<Auth>(this);
    m_functions = std::make_unique<Functions>(this);
    m_storage = std::make_unique<Storage>(this);
    m_realtime = std::make_unique<Realtime>(this);
}

Client::~Client()
{
    // Realtime and auth hold timers and sockets parented elsewhere; drop them before the
    // network manager goes.
    m_realtime.reset();
    // Functions and storage follow as members once this body ends; the network manager goes last,
    // as a child deleted by the QObject base.
    m_auth.reset();
}

QCoro::Task<> Client::initialize()
{
    co_await m_auth->initialize();
}

QueryBuilder Client::from(const QString &table)
{
    return QueryBuilder(this, table);
}

// Both arguments are references, so they are read only before the co_await; reading them after it
// could touch objects the caller has already destroyed.
QCoro::Task<QJsonValue> Client::rpc(const QString &name, const QJsonObject &params)
{
    QNetworkRequest request = makeRequest(
        serviceUrl(QStringLiteral("rest/v1/rpc/") + QString::fromLatin1(QUrl::toPercentEncoding(name))),
        Service::Rest);
    request.setRawHeader("Content-Profile", m_options.schema.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    const QByteArray body = QJsonDocument(params).toJson(QJsonDocument::Compact);
    const HttpResponse response = co_await sendRequest(m_network, request, "POST", body, m_options.timeout);
    co_return QueryBuilder::decodeResponse(response);
}

RealtimeChannel *Client::channel(const QString &name)
{
    return m_realtime->channel(name);
}

QCoro::Task<> Client::removeChannel(RealtimeChannel *channel)
{
    co_await m_realtime->removeChannel(channel);
}

QUrl Client::serviceUrl(const QString &path) const
{
    QUrl url = m_url;
    // Strict mode keeps escapes made by the callers: a name encoded as "a%2Fb" stays one path
    // segment, where the default mode would escape the percent sign again.
    url.setPath(m_url.path() + QLatin1Char('/') + path, QUrl::StrictMode);
    return url;
}

QDateTime Client::now() const
{
    return m_options.clock->now();
}

qint64 Client::nowSecs() const
{
    return now().toSecsSinceEpoch();
}

QString Client::bearerToken() const
{
    if (const auto &session = m_auth->currentSession())
        return session->accessToken;
    return m_key;
}

QNetworkRequest Client::makeRequest(const QUrl &url, Service service) const
{
    QNetworkRequest request(url);
    request.setRawHeader("apikey", m_key.toUtf8());
    request.setRawHeader("X-Client-Info", clientInfo());
    const auto &session = m_auth->currentSession();
    switch (service) {
    case Service::Auth:
        // Auth calls carry the key; user-scoped ones replace it themselves.
        request.setRawHeader("Authorization", "Bearer " + m_key.toUtf8());
        request.setRawHeader("X-Supabase-Api-Version", "2024-01-01");
        break;
    case Service::Functions:
        // A publishable or secret key is not a JWT: functions get no Authorization without a user.
        if (session)
            request.setRawHeader("Authorization", "Bearer " + session->accessToken.toUtf8());
        else if (!m_key.startsWith(QLatin1String("sb_publishable_")) &&
                 !m_key.startsWith(QLatin1String("sb_secret_")))
            request.setRawHeader("Authorization", "Bearer " + m_key.toUtf8());
        break;
    case Service::Rest:
    case Service::Storage:
        request.setRawHeader("Authorization", "Bearer " + bearerToken().toUtf8());
        break;
    }
    // The extra headers go in last and setRawHeader() replaces, so an option of the same name
    // overrides anything set above, Authorization included.
    for (auto it = m_options.headers.cbegin(); it != m_options.headers.cend(); ++it)
        request.setRawHeader(it.key(), it.value());
    return request;
}

QString Client::defaultStorageKey(const QUrl &url)
{
    // For example, host "abc.example.com" gives "sb-abc-auth-token", and "localhost" gives
    // "sb-localhost-auth-token".
    return QStringLiteral("sb-") + url.host().section(QLatin1Char('.'), 0, 0) + QStringLiteral("-auth-token");
}

} // namespace supabase

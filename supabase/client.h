#pragma once

#include "options.h"
#include "postgrest.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace supabase {

class Auth;
class Functions;
class Storage;
class Realtime;
class RealtimeChannel;

enum class Service { Rest, Auth, Functions, Storage };

// One backend project: every service shares one QNetworkAccessManager (connection reuse) and
// the current session's access token.
class Client : public QObject
{
    Q_OBJECT
public:
    Client(QUrl url, QString key, ClientOptions options = {}, QObject *parent = nullptr);
    ~Client() override;

    // Restores the stored session (and detects nothing else); await once before first use.
    QCoro::Task<> initialize();

    QueryBuilder from(const QString &table);
    // The procedure's JSON value; a void procedure (204) answers null.
    QCoro::Task<QJsonValue> rpc(const QString &name, const QJsonObject &params = {});

    Auth &auth() const { return *m_auth; }
    Functions &functions() const { return *m_functions; }
    Storage &storage() const { return *m_storage; }
    Realtime &realtime() const { return *m_realtime; }
    RealtimeChannel *channel(const QString &name);
    QCoro::Task<> removeChannel(RealtimeChannel *channel);

    QUrl url() const { return m_url; }
    QString key() const { return m_key; }
    const ClientOptions &options() const { return m_options; }
    QNetworkAccessManager *network() const { return m_network; }
    QUrl serviceUrl(const QString &path) const; // path like "rest/v1/orders"
    // The options' clock (the system clock when none was given).
    Clock &clock() const { return *m_options.clock; }
    QDateTime now() const;
    qint64 nowSecs() const;

    // The user's access token when signed in, else the key.
    QString bearerToken() const;
    // A request with the headers every call carries (apikey, Authorization, X-Client-Info and
    // the extra headers of the options).
    QNetworkRequest makeRequest(const QUrl &url, Service service) const;

    // "sb-" + first label of the host + "-auth-token".
    static QString defaultStorageKey(const QUrl &url);

private:
    QUrl m_url;
    QString m_key;
    ClientOptions m_options;
    QNetworkAccessManager *m_network = nullptr;
    std::unique_ptr<Auth> m_auth;
    std::unique_ptr<Functions> m_functions;
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<Realtime> m_realtime;
};

} // namespace supabase

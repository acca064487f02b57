#pragma once
// /realtime/v1/websocket: Phoenix channels (vsn 1.0.0 and 2.0.0) carrying postgres_changes.
// Changes come from realtime.publish_change() through LISTEN/NOTIFY; each one reaches a
// subscriber only when that subscriber's row rules let it read the row.
#include "gateway/config.h"
#include "gateway/database.h"

#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWebSocket>
#include <memory>

class QSocketNotifier;

namespace backend {

class RealtimeService : public QObject
{
    Q_OBJECT
public:
    RealtimeService(const GatewayConfig &config, Database &db, QByteArray conninfo,
                    QObject *parent = nullptr);
    ~RealtimeService() override;

    void accept(std::unique_ptr<QWebSocket> socket);
    // The database was replaced: drop the listener and every socket.
    void reset();
    // Starts listening for changes (done lazily on the first socket).
    void startListening();
    int clientCount() const { return int(m_clients.size()); }

private:
    struct Binding
    {
        qint64 id = 0;
        QJsonObject requested;
        QString event, schema, table;
        QString filterColumn, filterOp;
        QStringList filterValues;
    };
    struct Channel
    {
        QString topic;
        QJsonValue joinRef;
        QList<Binding> bindings;
        Caller caller;
    };
    struct Client
    {
        QPointer<QWebSocket> socket;
        int vsn = 2;
        QString keyRole;
        QHash<QString, Channel> channels;
    };

    void onMessage(Client *client, const QString &text);
    void send(Client *client, const QJsonValue &joinRef, const QJsonValue &ref, const QString &topic,
              const QString &event, const QJsonObject &payload);
    void reply(Client *client, const QJsonValue &joinRef, const QJsonValue &ref, const QString &topic,
               bool ok, const QJsonObject &response);
    bool resolveToken(Client *client, const QString &token, Caller *caller, QString *reason);
    void onNotify();
    bool drainNotifications();
    void dispatch(const QJsonObject &change);
    bool visible(const Caller &caller, const QJsonObject &change);
    QStringList primaryKey(const QString &schema, const QString &table);
    // Columns of the table this role may SELECT; empty when none (or the table is gone).
    const QSet<QString> &readableColumns(const QString &role, const QString &schema, const QString &table);
    // The change as this role may see it: hidden columns dropped from records and the column list.
    QJsonObject payloadFor(const QSet<QString> &readable, const QJsonObject &data) const;
    void dropStaleCaches();
    void removeClient(Client *client);

    const GatewayConfig &m_config;
    Database &m_db;
    PgConnection m_listen;
    QSocketNotifier *m_notifier = nullptr;
    std::vector<std::unique_ptr<Client>> m_clients;
    QHash<QString, QStringList> m_pkCache;
    QHash<QString, QSet<QString>> m_readableCache; // "role|schema.table"
    quint64 m_cacheGeneration = 0;
    qint64 m_nextBindingId = 31339675;
};

// Parses a postgres_changes filter ("col=eq.v", "col=in.(a,b)"); false when malformed.
bool parseRealtimeFilter(const QString &filter, QString *column, QString *op, QStringList *values);

} // namespace backend

#pragma once
// /realtime/v1/websocket: Phoenix channels (vsn 1.0.0 and 2.0.0) carrying postgres_changes.
// Changes come from realtime.publish_change() through LISTEN/NOTIFY; each one reaches a
// subscriber only when that subscriber's row rules let it read the row.
#include "gateway/config.h"
#include "gateway/database.h"
#include "gateway/realtime_feed.h"
#include "gateway/websocket_relay.h"

#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWebSocket>
#include <memory>

namespace backend {

class RealtimeService : public QObject
{
    Q_OBJECT
public:
    RealtimeService(const GatewayConfig &config, Database &db, QByteArray conninfo,
                    QObject *parent = nullptr);
    ~RealtimeService() override;

    // `relay` carries the socket's frames to and from its client; what waits in it counts
    // toward the socket's queue.
    void accept(std::unique_ptr<QWebSocket> socket, QPointer<WebSocketRelay> relay = {});
    // The database was replaced: drop every socket, and start the change feed afresh.
    void reset();
    // Starts the change feed, which empties the change log whether or not anyone subscribes.
    void startListening();
    int clientCount() const { return int(m_clients.size()); }
    // How many row-rule checks the feed ran, how many subscribers shared one, and on which thread.
    RealtimeFeed::Stats checkStats() const { return m_feed.stats(); }

private:
    using Binding = RealtimeBinding;
    struct Channel
    {
        QString topic;
        QJsonValue joinRef;
        QList<Binding> bindings;
        Caller caller;
        quint64 version = 0;
    };
    struct Client
    {
        quint64 id = 0;
        QPointer<QWebSocket> socket;
        QPointer<WebSocketRelay> relay;
        int vsn = 2;
        QString keyRole;
        QString peer; // the address, which counts the channels of callers without a user
        QHash<QString, Channel> channels;
        bool dropped = false; // closed for falling behind; nothing more is sent
    };

    void onMessage(Client *client, const QString &text);
    void send(Client *client, const QJsonValue &joinRef, const QJsonValue &ref, const QString &topic,
              const QString &event, const QJsonObject &payload);
    void reply(Client *client, const QJsonValue &joinRef, const QJsonValue &ref, const QString &topic,
               bool ok, const QJsonObject &response);
    bool resolveToken(Client *client, const QString &token, Caller *caller, QString *reason);
    // Tells the feed who follows a channel now (after a join or a new token).
    void follow(Client *client, Channel *channel);
    void closeChannel(Client *client, const QString &topic);
    // Changes the feed let through, sent on the channels that still follow them.
    void deliver(const QList<RealtimeDelivery> &batch);
    void removeClient(Client *client);
    // Channels held on all sockets by the caller a channel of `client` would have.
    int channelsOf(const Client *client, const Caller &caller) const;
    static QString callerKey(const Client *client, const Caller &caller);
    // Closes the socket of a subscriber that stopped reading, once the current delivery is done.
    void dropSlowClient(Client *client);

    const GatewayConfig &m_config;
    RealtimeFeed m_feed;
    std::vector<std::unique_ptr<Client>> m_clients;
    QHash<quint64, Client *> m_byId;
    bool m_listening = false;
    quint64 m_nextClientId = 0;
    quint64 m_nextVersion = 0;
    qint64 m_nextBindingId = 31339675;
};

// Parses a postgres_changes filter ("col=eq.v", "col=in.(a,b)"); false when malformed.
bool parseRealtimeFilter(const QString &filter, QString *column, QString *op, QStringList *values);

} // namespace backend

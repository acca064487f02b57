#pragma once
// /realtime/v1/websocket: Phoenix channels (vsn 1.0.0 and 2.0.0) carrying postgres_changes.
// Changes come from realtime.publish_change() through LISTEN/NOTIFY; each one reaches a
// subscriber only when that subscriber's row rules let it read the row. The sockets, their
// relays and the frames written to them live on realtime's own thread: a burst of changes never
// holds up the thread that serves REST, auth and storage.
#include "gateway/config.h"
#include "gateway/database.h"
#include "gateway/realtime_feed.h"
#include "gateway/websocket_relay.h"

#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QWebSocket>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

class QWebSocketServer;

namespace backend {

class RealtimeService : public QObject
{
    Q_OBJECT
public:
    RealtimeService(const GatewayConfig &config, Database &db, QByteArray conninfo,
                    QObject *parent = nullptr);
    ~RealtimeService() override;

    // Takes over a connection whose WebSocket request was accepted (any thread): `read` holds
    // what was read of it, whose first `headBytes` are the handshake request. The relay, Qt's
    // handshake and the socket run on realtime's thread from here; `address` comes back with
    // relayEnded() once the connection is gone, or with relayFailed() (with the descriptor, still
    // the caller's) when no relay could be made.
    void adopt(int fd, QByteArray read, qsizetype headBytes, const QString &address);
    // The database was replaced: drop every socket, and start the change feed afresh. Any thread;
    // done when it returns.
    void reset();
    // Starts the change feed, which empties the change log whether or not anyone subscribes.
    void startListening();
    // Any thread.
    int clientCount() const { return m_clientCount.load(); }
    // How many row-rule checks the feed ran, how many subscribers shared one, and on which thread.
    RealtimeFeed::Stats checkStats() const { return m_feed.stats(); }

signals:
    void relayEnded(const QString &address);
    void relayFailed(int fd, const QString &address);

private:
    using Binding = RealtimeBinding;
    struct Channel
    {
        QString topic;
        QJsonValue joinRef;
        QList<Binding> bindings;
        Caller caller;
        quint64 version = 0;
        qint64 joinedAtUs = 0; // see RealtimeSubscriber
    };
    struct Client
    {
        quint64 id = 0;
        QPointer<QWebSocket> socket;
        QPointer<WebSocketRelay> relay;
        int vsn = 2;
        QString keyRole;
        // The address as budgets count it (an IPv6 one by its /64): it counts the channels of
        // callers without a user, and the bindings of all callers there.
        QString group;
        QHash<QString, Channel> channels;
        bool dropped = false; // closed for falling behind; nothing more is sent
    };

    // Runs fn on realtime's thread and waits for it (at once when already there).
    void onOwnThread(const std::function<void()> &fn);
    void resetHere();
    void adoptHere(int fd, QByteArray read, qsizetype headBytes, const QString &address);
    void accept(std::unique_ptr<QWebSocket> socket, QPointer<WebSocketRelay> relay);
    void onMessage(Client *client, const QString &text);
    void send(Client *client, const QJsonValue &joinRef, const QJsonValue &ref, const QString &topic,
              const QString &event, const QJsonObject &payload);
    void reply(Client *client, const QJsonValue &joinRef, const QJsonValue &ref, const QString &topic,
               bool ok, const QJsonObject &response);
    bool resolveToken(Client *client, const QString &token, Caller *caller, QString *reason);
    // Tells the feed who follows a channel now (after a join or a new token).
    void follow(Client *client, Channel *channel);
    void closeChannel(Client *client, const QString &topic);
    // Changes the feed let through, sent on the channels that still follow them: queued, then
    // written a slice at a time so that relays and heartbeats move in between.
    void deliver(const QList<RealtimeDelivery> &batch);
    void sendSlice();
    // Writes a frame; false when the socket is (now) closed for holding more than its cap.
    bool sendFrame(Client *client, const QString &frame);
    void removeClient(Client *client);
    // Channels held on all sockets by the caller a channel of `client` would have.
    int channelsOf(const Client *client, const Caller &caller) const;
    static QString callerKey(const Client *client, const Caller &caller);
    // Why a join of `topic` asking `wanted` bindings is refused (as a Phoenix reason), or empty:
    // bindings are bounded per channel, per caller over all sockets, and per address.
    QString bindingsRefusal(const Client *client, const QString &topic, const Caller &caller, int wanted) const;
    // Closes the socket of a subscriber that stopped reading at once; what is kept of it goes
    // once the current delivery is done.
    void dropSlowClient(Client *client);

    const GatewayConfig &m_config;
    QThread m_thread;
    RealtimeFeed m_feed;
    QWebSocketServer *m_webSockets = nullptr;
    QHash<QString, QPointer<WebSocketRelay>> m_relays; // by their client's address and port
    struct Pending
    {
        QList<RealtimeDelivery> batch;
        qsizetype next = 0;
    };
    std::deque<Pending> m_pending; // batches handed over, being sent
    bool m_sliceQueued = false;
    std::atomic<int> m_clientCount{0};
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

#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class QWebSocket;

namespace supabase {

class Client;
class ClockTimer;
class Realtime;

enum class ChannelStatus { Subscribed, ChannelError, TimedOut, Closed };

struct PostgresChangePayload
{
    QString eventType; // "INSERT", "UPDATE" or "DELETE"
    QString schema, table, commitTimestamp;
    QJsonObject newRecord, oldRecord;
    QJsonValue errors;
};

// One Phoenix channel carrying postgres_changes bindings. Owned by Realtime.
class RealtimeChannel : public QObject
{
    Q_OBJECT
public:
    using ChangeCallback = std::function<void(const PostgresChangePayload &)>;
    using StatusCallback = std::function<void(ChannelStatus, const QString &error)>;
    enum class State { Closed, Joining, Joined, Leaving, Errored };

    QString topic() const { return m_topic; }
    State state() const { return m_state; }

    // event: "*", "INSERT", "UPDATE" or "DELETE"; filter like "shop_id=eq.<id>" or empty.
    RealtimeChannel &onPostgresChanges(const QString &event, const QString &schema, const QString &table,
                                       const QString &filter, ChangeCallback callback);
    void subscribe(StatusCallback callback = {});
    QCoro::Task<> unsubscribe();

Q_SIGNALS:
    void statusChanged(supabase::ChannelStatus status, const QString &error);

private:
    friend class Realtime;
    RealtimeChannel(Realtime *realtime, QString name);

    struct Binding
    {
        QString event, schema, table, filter;
        ChangeCallback callback;
        std::optional<qint64> id;
    };

    void sendJoin();
    void handleMessage(const QString &event, const QString &ref, const QJsonObject &payload);
    void socketLost();
    void scheduleRejoin();
    void setStatus(ChannelStatus status, const QString &error = {});
    void dispatchChange(const QJsonObject &payload);

    Realtime *m_realtime;
    QString m_topic;
    QList<Binding> m_bindings;
    StatusCallback m_statusCallback;
    State m_state = State::Closed;
    bool m_wanted = false; // subscribed by the user and not left
    QString m_joinRef;
    ClockTimer *m_joinTimer;
    ClockTimer *m_rejoinTimer;
    int m_rejoinAttempt = 0;
};

// The one realtime socket of a client: heartbeats, reconnect with back-off, rejoin of every
// channel, and the current access token pushed to joined channels. Every wait runs on the
// client's clock.
class Realtime : public QObject
{
    Q_OBJECT
public:
    explicit Realtime(Client *client);
    ~Realtime() override;

    RealtimeChannel *channel(const QString &name);
    QCoro::Task<> removeChannel(RealtimeChannel *channel);
    QCoro::Task<> removeAllChannels();
    QList<RealtimeChannel *> channels() const { return m_channels; }

    void setAuth(const QString &token);
    void connectSocket();
    void disconnectSocket();
    bool isConnected() const;
    QUrl endpointUrl() const;

Q_SIGNALS:
    void connected();
    void disconnected();

private:
    friend class RealtimeChannel;
    QString nextRef();
    void push(const QString &joinRef, const QString &ref, const QString &topic, const QString &event,
              const QJsonObject &payload);
    std::chrono::milliseconds backoff(int attempt) const;
    QString accessToken() const;
    void onConnected();
    void onDisconnected();
    void onText(const QString &message);
    void sendHeartbeat();
    QWebSocket *socket();

    Client *m_client;
    QWebSocket *m_socket = nullptr;
    QList<RealtimeChannel *> m_channels;
    ClockTimer *m_heartbeatTimer;
    ClockTimer *m_reconnectTimer;
    int m_reconnectAttempt = 0;
    quint64 m_ref = 0;
    QString m_pendingHeartbeat;
    QString m_token;
    bool m_wantConnected = false;
    // Wanted again while a close we asked for was under way: open as soon as it ends.
    bool m_reopenWhenClosed = false;
};

} // namespace supabase

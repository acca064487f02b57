#include "gateway/realtime_service.h"

#include "gateway/caller.h"

#include <QJsonDocument>
#include <QTimer>
#include <QUrlQuery>

namespace backend {

bool parseRealtimeFilter(const QString &filter, QString *column, QString *op, QStringList *values)
{
    const int eq = filter.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *column = filter.left(eq);
    const QString rest = filter.mid(eq + 1);
    const int dot = rest.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return false;
    *op = rest.left(dot);
    const QString value = rest.mid(dot + 1);
    static const QStringList ops = {QStringLiteral("eq"),  QStringLiteral("neq"), QStringLiteral("lt"),
                                    QStringLiteral("lte"), QStringLiteral("gt"),  QStringLiteral("gte"),
                                    QStringLiteral("in")};
    if (!ops.contains(*op))
        return false;
    values->clear();
    if (*op != QLatin1String("in")) {
        values->append(value);
        return true;
    }
    if (!value.startsWith(QLatin1Char('(')) || !value.endsWith(QLatin1Char(')')))
        return false;
    QString cur;
    bool quoted = false;
    const QString inner = value.mid(1, value.size() - 2);
    for (int i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (quoted && c == QLatin1Char('\\') && i + 1 < inner.size()) {
            cur.append(inner[++i]);
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char(',') && !quoted) {
            values->append(cur);
            cur.clear();
        } else {
            cur.append(c);
        }
    }
    if (quoted)
        return false;
    values->append(cur);
    return true;
}

RealtimeService::RealtimeService(const GatewayConfig &config, Database &, QByteArray conninfo,
                                 QObject *parent)
    : QObject(parent), m_config(config),
      m_feed(std::move(conninfo), [this](const QList<RealtimeDelivery> &batch) { deliver(batch); })
{}

RealtimeService::~RealtimeService()
{
    reset();
}

void RealtimeService::reset()
{
    const bool wasListening = m_listening;
    m_feed.stop();
    m_listening = false;
    for (const auto &c : m_clients)
        m_feed.unsubscribeAll(c->id);
    m_byId.clear();
    auto clients = std::move(m_clients);
    m_clients.clear();
    for (auto &c : clients)
        if (c->socket) {
            c->socket->disconnect(this);
            c->socket->abort();
            c->socket->deleteLater();
        }
    // The log fills whether or not anyone subscribes: it is read from the start.
    if (wasListening)
        startListening();
}

void RealtimeService::startListening()
{
    m_feed.start();
    m_listening = true;
}

void RealtimeService::accept(std::unique_ptr<QWebSocket> socket, QPointer<WebSocketRelay> relay)
{
    auto client = std::make_unique<Client>();
    client->relay = std::move(relay);
    QWebSocket *ws = socket.release();
    ws->setParent(this);
    // Phoenix messages are small; anything larger is refused (1009) before it is buffered whole.
    ws->setMaxAllowedIncomingFrameSize(quint64(m_config.realtimeMaxMessageBytes));
    ws->setMaxAllowedIncomingMessageSize(quint64(m_config.realtimeMaxMessageBytes));
    client->socket = ws;
    const QUrlQuery query(ws->requestUrl());
    client->vsn = query.queryItemValue(QStringLiteral("vsn")).startsWith(QLatin1Char('2')) ? 2 : 1;
    const CallerCheck key =
        resolveCaller(m_config, query.queryItemValue(QStringLiteral("apikey")).toUtf8(), {});
    client->keyRole = key.caller.role;
    client->peer = ws->peerAddress().toString();
    client->id = ++m_nextClientId;
    Client *raw = client.get();
    m_byId.insert(raw->id, raw);
    m_clients.push_back(std::move(client));
    // Clients send a heartbeat every 25 to 30 s; a socket silent for longer is gone or stuck.
    auto *silence = new QTimer(ws);
    silence->setSingleShot(true);
    connect(silence, &QTimer::timeout, ws, [ws] {
        ws->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("heartbeat timeout"));
    });
    silence->start(m_config.realtimeHeartbeatTimeout);
    connect(ws, &QWebSocket::textMessageReceived, silence,
            [silence, this] { silence->start(m_config.realtimeHeartbeatTimeout); });
    connect(ws, &QWebSocket::textMessageReceived, this, [this, raw](const QString &t) { onMessage(raw, t); });
    connect(ws, &QWebSocket::disconnected, this, [this, raw] { removeClient(raw); });
    if (key.error != CallerError::None)
        ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Invalid API key"));
}

void RealtimeService::removeClient(Client *client)
{
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it)
        if (it->get() == client) {
            m_feed.unsubscribeAll(client->id);
            m_byId.remove(client->id);
            if (client->socket)
                client->socket->deleteLater();
            m_clients.erase(it);
            return;
        }
}

void RealtimeService::dropSlowClient(Client *client)
{
    client->dropped = true;
    m_feed.unsubscribeAll(client->id);
    QMetaObject::invokeMethod(
        this,
        [this, id = client->id] {
            Client *c = m_byId.value(id);
            if (!c)
                return;
            // What waits for it in the relay goes at once, not after the close would have lingered.
            if (c->relay)
                c->relay->abort();
            if (c->socket) {
                c->socket->disconnect(this);
                c->socket->abort();
            }
            removeClient(c);
        },
        Qt::QueuedConnection);
}

void RealtimeService::send(Client *client, const QJsonValue &joinRef, const QJsonValue &ref,
                           const QString &topic, const QString &event, const QJsonObject &payload)
{
    if (!client->socket || client->dropped)
        return;
    QByteArray frame;
    if (client->vsn == 2)
        frame = QJsonDocument(QJsonArray{joinRef, ref, topic, event, payload}).toJson(QJsonDocument::Compact);
    else
        frame = QJsonDocument(QJsonObject{{QStringLiteral("topic"), topic},
                                          {QStringLiteral("event"), event},
                                          {QStringLiteral("payload"), payload},
                                          {QStringLiteral("ref"), ref}})
                    .toJson(QJsonDocument::Compact);
    client->socket->sendTextMessage(QString::fromUtf8(frame));
    // A subscriber that stops reading would have every later change pile up: in Qt's buffer once
    // the relay, the socket pair and the connection's send queue are full, all counted.
    const qint64 held = client->socket->bytesToWrite() + (client->relay ? client->relay->heldBytes() : 0);
    if (held > m_config.realtimeMaxQueuedBytes)
        dropSlowClient(client);
}

void RealtimeService::reply(Client *client, const QJsonValue &joinRef, const QJsonValue &ref,
                            const QString &topic, bool ok, const QJsonObject &response)
{
    send(client, joinRef, ref, topic, QStringLiteral("phx_reply"),
         QJsonObject{{QStringLiteral("status"), ok ? QStringLiteral("ok") : QStringLiteral("error")},
                     {QStringLiteral("response"), response}});
}

bool RealtimeService::resolveToken(Client *client, const QString &token, Caller *caller, QString *reason)
{
    const CallerCheck check = callerFromToken(m_config, client->keyRole, token.toUtf8());
    if (check.error == CallerError::ExpiredJwt) {
        *reason = QStringLiteral("InvalidJWTToken: Token has expired");
        return false;
    }
    if (check.error != CallerError::None) {
        *reason = QStringLiteral("InvalidJWTToken: The token provided is not a valid JWT");
        return false;
    }
    *caller = check.caller;
    return true;
}

QString RealtimeService::callerKey(const Client *client, const Caller &caller)
{
    return caller.userId.isEmpty() ? QLatin1String("address:") + client->peer
                                   : QLatin1String("user:") + caller.userId;
}

int RealtimeService::channelsOf(const Client *client, const Caller &caller) const
{
    const QString key = callerKey(client, caller);
    int n = 0;
    for (const auto &c : m_clients)
        for (const Channel &ch : c->channels)
            n += callerKey(c.get(), ch.caller) == key ? 1 : 0;
    return n;
}

void RealtimeService::follow(Client *client, Channel *channel)
{
    channel->version = ++m_nextVersion;
    m_feed.subscribe(client->id, channel->topic,
                     RealtimeSubscriber{channel->caller, channel->bindings, channel->version});
}

void RealtimeService::closeChannel(Client *client, const QString &topic)
{
    client->channels.remove(topic);
    m_feed.unsubscribe(client->id, topic);
}

void RealtimeService::onMessage(Client *client, const QString &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    QJsonValue joinRef, ref;
    QString topic, event;
    QJsonObject payload;
    if (client->vsn == 2 && doc.isArray() && doc.array().size() == 5) {
        const QJsonArray a = doc.array();
        joinRef = a[0];
        ref = a[1];
        topic = a[2].toString();
        event = a[3].toString();
        payload = a[4].toObject();
    } else if (client->vsn == 1 && doc.isObject()) {
        const QJsonObject o = doc.object();
        joinRef = o.value(QStringLiteral("join_ref"));
        ref = o.value(QStringLiteral("ref"));
        topic = o.value(QStringLiteral("topic")).toString();
        event = o.value(QStringLiteral("event")).toString();
        payload = o.value(QStringLiteral("payload")).toObject();
    } else {
        return; // not a Phoenix frame
    }
    // v1 frames from the server carry no join_ref.
    const QJsonValue outJoinRef = client->vsn == 2 ? joinRef : QJsonValue();

    if (topic == QLatin1String("phoenix") && event == QLatin1String("heartbeat")) {
        reply(client, QJsonValue(), ref, topic, true, {});
        return;
    }
    if (event == QLatin1String("phx_join")) {
        if (!topic.startsWith(QLatin1String("realtime:")) || topic.size() <= 9) {
            reply(client, outJoinRef, ref, topic, false,
                  {{QStringLiteral("reason"), QStringLiteral("unmatched topic")}});
            return;
        }
        // A rejoin replaces its channel; a new one must fit under the cap, as the realtime
        // server refuses it.
        if (!client->channels.contains(topic) && client->channels.size() >= m_config.realtimeMaxChannels) {
            reply(client, outJoinRef, ref, topic, false,
                  {{QStringLiteral("reason"), QStringLiteral("ChannelRateLimitReached: Too many channels")}});
            return;
        }
        Channel ch;
        ch.topic = topic;
        ch.joinRef = joinRef;
        QString reason;
        if (!resolveToken(client, payload.value(QStringLiteral("access_token")).toString(), &ch.caller,
                          &reason)) {
            reply(client, outJoinRef, ref, topic, false, {{QStringLiteral("reason"), reason}});
            return;
        }
        // Sockets are cheap: the cap also holds for one caller over all of them.
        if (!client->channels.contains(topic) &&
            channelsOf(client, ch.caller) >= m_config.realtimeMaxChannelsPerCaller) {
            reply(client, outJoinRef, ref, topic, false,
                  {{QStringLiteral("reason"), QStringLiteral("ChannelRateLimitReached: Too many channels")}});
            return;
        }
        QJsonArray answered;
        const QJsonArray wanted = payload.value(QStringLiteral("config"))
                                      .toObject()
                                      .value(QStringLiteral("postgres_changes"))
                                      .toArray();
        for (const QJsonValue &w : wanted) {
            const QJsonObject o = w.toObject();
            Binding b;
            b.requested = o;
            b.event = o.value(QStringLiteral("event")).toString(QStringLiteral("*")).toUpper();
            b.schema = o.value(QStringLiteral("schema")).toString(QStringLiteral("public"));
            b.table = o.value(QStringLiteral("table")).toString();
            const QString filter = o.value(QStringLiteral("filter")).toString();
            // Each subscriber's filter is kept and matched against every change: bounded.
            if (filter.size() > m_config.realtimeMaxFilterBytes ||
                (!filter.isEmpty() &&
                 (!parseRealtimeFilter(filter, &b.filterColumn, &b.filterOp, &b.filterValues) ||
                  b.filterValues.size() > m_config.realtimeMaxInValues))) {
                const QString shown = filter.size() > 200 ? filter.left(200) + QStringLiteral("...") : filter;
                reply(client, outJoinRef, ref, topic, false,
                      {{QStringLiteral("reason"),
                        QStringLiteral("Error parsing `filter` params: %1").arg(shown)}});
                return;
            }
            b.id = m_nextBindingId++;
            QJsonObject echo = o;
            echo.insert(QStringLiteral("id"), b.id);
            answered.append(echo);
            ch.bindings.append(b);
        }
        follow(client, &*client->channels.insert(topic, ch));
        reply(client, outJoinRef, ref, topic, true, {{QStringLiteral("postgres_changes"), answered}});
        if (!answered.isEmpty())
            send(client, outJoinRef, QJsonValue(), topic, QStringLiteral("system"),
                 {{QStringLiteral("extension"), QStringLiteral("postgres_changes")},
                  {QStringLiteral("status"), QStringLiteral("ok")},
                  {QStringLiteral("message"), QStringLiteral("Subscribed to PostgreSQL")},
                  {QStringLiteral("channel"), topic.mid(9)}});
        return;
    }
    auto it = client->channels.find(topic);
    if (it == client->channels.end()) {
        reply(client, outJoinRef, ref, topic, false,
              {{QStringLiteral("reason"), QStringLiteral("unmatched topic")}});
        return;
    }
    if (event == QLatin1String("phx_leave")) {
        closeChannel(client, topic);
        reply(client, outJoinRef, ref, topic, true, {});
        send(client, outJoinRef, ref, topic, QStringLiteral("phx_close"), {});
        return;
    }
    if (event == QLatin1String("access_token")) {
        Caller next;
        QString reason;
        if (!resolveToken(client, payload.value(QStringLiteral("access_token")).toString(), &next, &reason)) {
            send(client, outJoinRef, QJsonValue(), topic, QStringLiteral("system"),
                 {{QStringLiteral("extension"), QStringLiteral("system")},
                  {QStringLiteral("status"), QStringLiteral("error")},
                  {QStringLiteral("message"), reason}});
            closeChannel(client, topic);
            send(client, outJoinRef, QJsonValue(), topic, QStringLiteral("phx_close"), {});
            return;
        }
        it->caller = next;
        follow(client, &*it);
        reply(client, outJoinRef, ref, topic, true, {});
        return;
    }
    // Broadcast and presence are not served; acknowledge so clients do not time out.
    reply(client, outJoinRef, ref, topic, true, {});
}

void RealtimeService::deliver(const QList<RealtimeDelivery> &batch)
{
    const qint64 now = m_config.now().toSecsSinceEpoch();
    for (const RealtimeDelivery &d : batch) {
        Client *client = m_byId.value(d.client);
        if (!client)
            continue;
        auto it = client->channels.find(d.topic);
        // Judged for a caller the channel no longer has: dropped rather than guessed.
        if (it == client->channels.end() || it->version != d.version)
            continue;
        const QJsonValue exp = it->caller.claims.value(QStringLiteral("exp"));
        if (!it->caller.accessToken.isEmpty() && exp.isDouble() && qint64(exp.toDouble()) <= now) {
            const QJsonValue joinRef = client->vsn == 2 ? it->joinRef : QJsonValue();
            send(client, joinRef, QJsonValue(), d.topic, QStringLiteral("system"),
                 {{QStringLiteral("extension"), QStringLiteral("system")},
                  {QStringLiteral("status"), QStringLiteral("error")},
                  {QStringLiteral("message"), QStringLiteral("Token has expired")}});
            send(client, joinRef, QJsonValue(), d.topic, QStringLiteral("phx_close"), {});
            closeChannel(client, d.topic);
            continue;
        }
        send(client, QJsonValue(), QJsonValue(), d.topic, QStringLiteral("postgres_changes"), d.payload);
    }
}

} // namespace backend

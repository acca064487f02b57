/*
 * Serves Phoenix-style realtime channels over WebSockets. A descriptor given to adopt() becomes a
 * relay, the relay's server side becomes a QWebSocket, and that socket gets a Client whose
 * messages join, leave and re-authenticate channels. Each joined channel is registered with the
 * feed, whose batches come back through deliver() and are written in slices by sendSlice().
 * Clients, channels and waiting batches are used without a lock, so code touching them must run on
 * the service's own thread, reached through onOwnThread() or a queued call. A channel's version
 * ties both directions together: follow() stamps it, and a delivery bearing another version is
 * dropped.
 */
#include "gateway/realtime_service.h"

#include "gateway/caller.h"
#include "gateway/http_connection.h"

#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocketServer>
#include <chrono>

namespace backend {

namespace {

// Frames of changes written in one go before the thread's other work (relays, heartbeats,
// joins) gets its turn.
constexpr qsizetype kSliceBytes = 512 * 1024;

QString relayKeyOf(const QHostAddress &address, quint16 port)
{
    return address.toString() + QLatin1Char(' ') + QString::number(port);
}

// QJsonDocument takes only an array or object at the top, so the value is wrapped in an array and
// the brackets are cut off again: a"b becomes ["a\"b"], then "a\"b" with its quotes and escapes in
// place.
QString jsonText(const QJsonValue &value)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

// A postgres_changes frame around the change's data, written once for everyone who sees it.
QString changeFrame(int vsn, const QString &topic, const QJsonArray &ids, const QString &data)
{
    const QString idsText = QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact));
    // `data` is spliced in as text without being parsed, so it must already be valid JSON. With
    // ids 3 and 7 the result is {"ids":[3,7],"data":...}.
    const QString payload =
        QLatin1String("{\"ids\":") + idsText + QLatin1String(",\"data\":") + data + QLatin1Char('}');
    if (vsn == 2)
        return QLatin1String("[null,null,") + jsonText(topic) + QLatin1String(",\"postgres_changes\",") +
               payload + QLatin1Char(']');
    return QLatin1String("{\"topic\":") + jsonText(topic) +
           QLatin1String(",\"event\":\"postgres_changes\",\"payload\":") + payload +
           QLatin1String(",\"ref\":null}");
}

} // namespace

// Splits `column=op.value` at the first '=' and the first '.' after it, so the value may hold both
// characters: `price=gte.9.5` gives price, gte and 9.5. The column and operator may already be
// written when this returns false, so use the outputs only on true.
bool parseRealtimeFilter(const QString &filter, QString *column, QString *op, QStringList *values)
{
    const int eq = filter.indexOf(QLatin1Char('='));
    // Refuses a missing '=' (-1) and an empty column name (0) alike; the dot test below does the
    // same for the operator.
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
    // Every operator but `in` takes the rest as one value, with quotes, commas and backslashes
    // kept as they are. An empty rest still counts as a value.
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
        // A backslash escapes the next character only inside quotes; outside them it is ordinary
        // text. The list ("a,b",c) thus gives two values, a,b and c, with the quotes themselves
        // removed.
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
    // The last value has no comma after it to store it, so it is added here. This also means that
    // `()` yields one empty value, not an empty list.
    values->append(cur);
    return true;
}

RealtimeService::RealtimeService(const GatewayConfig &config, Database &, QByteArray conninfo,
                                 QObject *parent)
    : QObject(parent), m_config(config),
      m_feed(std::move(conninfo), [this](const QList<RealtimeDelivery> &batch) { deliver(batch); })
{
    m_webSockets =
        new QWebSocketServer(QStringLiteral("korvani-gateway"), QWebSocketServer::NonSecureMode, this);
    connect(m_webSockets, &QWebSocketServer::newConnection, this, [this] {
        while (m_webSockets->hasPendingConnections()) {
            std::unique_ptr<QWebSocket> ws(m_webSockets->nextPendingConnection());
            // Qt's side of each relay shows its client's address and port, which name the relay.
            const QPointer<WebSocketRelay> relay =
                m_relays.value(relayKeyOf(ws->peerAddress(), ws->peerPort()));
            accept(std::move(ws), relay);
        }
    });
    m_thread.setObjectName(QStringLiteral("realtime"));
    // Everything of realtime runs there from now on, the feed's hand-overs included.
    m_feed.moveToThread(&m_thread);
    // Children move along with their parent, so the socket server goes too; the feed was built
    // without a parent and has to be moved by itself.
    moveToThread(&m_thread);
    m_thread.start();
}

RealtimeService::~RealtimeService()
{
    // Taken before the hop, because inside the lambda the current thread is the realtime one.
    QThread *here = QThread::currentThread();
    onOwnThread([this, here] {
        // Cleared first so that resetHere() does not start the feed again.
        m_listening = false;
        resetHere();
        // One at a time: a socket may take another child (its side of the relay) with it.
        while (!children().isEmpty())
            delete children().constFirst();
        m_webSockets = nullptr;
        // Qt lets an object be moved away only from the thread it lives in, so both moves happen
        // inside the lambda. Afterwards the rest of the destruction runs on the thread that began
        // it. The realtime thread may quit only after this, since the blocking call needs its
        // event loop.
        m_feed.moveToThread(here);
        moveToThread(here);
    });
    m_thread.quit();
    m_thread.wait();
}

// Returns only once `fn` has run, so callers may capture locals. The direct call matters: a
// blocking queued call to the current thread would wait for itself forever.
void RealtimeService::onOwnThread(const std::function<void()> &fn)
{
    if (QThread::currentThread() == thread())
        fn();
    else
        QMetaObject::invokeMethod(this, fn, Qt::BlockingQueuedConnection);
}

void RealtimeService::reset()
{
    onOwnThread([this] { resetHere(); });
}

void RealtimeService::resetHere()
{
    // Remembered because the flag is cleared below, yet decides at the end whether the feed starts
    // again.
    const bool wasListening = m_listening;
    m_feed.stop();
    m_listening = false;
    // A slice may still be queued at this point; it will find the list empty and just clear its
    // flag, or send batches that have arrived since.
    m_pending.clear();
    for (const auto &c : m_clients)
        m_feed.unsubscribeAll(c->id);
    m_byId.clear();
    // The list is emptied before any socket is torn down, so nothing that runs during the teardown
    // finds a half-closed client in it.
    auto clients = std::move(m_clients);
    m_clients.clear();
    m_clientCount = 0;
    for (auto &c : clients)
        if (c->socket) {
            // Disconnected before the abort, whose disconnected signal would otherwise call
            // removeClient() in the middle of this loop.
            c->socket->disconnect(this);
            c->socket->abort();
            c->socket->deleteLater();
        }
    // The log fills whether or not anyone subscribes: it is read from the start.
    if (wasListening) {
        m_feed.start();
        m_listening = true;
    }
}

void RealtimeService::startListening()
{
    onOwnThread([this] {
        m_feed.start();
        m_listening = true;
    });
}

// Returns at once; the work happens later on the service's thread. Failure is therefore reported
// by the relayFailed signal, not by a return value.
void RealtimeService::adopt(int fd, QByteArray read, qsizetype headBytes, const QString &address)
{
    QMetaObject::invokeMethod(
        this,
        [this, fd, read = std::move(read), headBytes, address]() mutable {
            adoptHere(fd, std::move(read), headBytes, address);
        },
        Qt::QueuedConnection);
}

void RealtimeService::adoptHere(int fd, QByteArray read, qsizetype headBytes, const QString &address)
{
    // Qt reads the frames behind a relay that checks each client frame is masked.
    auto *relay = new WebSocketRelay(fd, std::move(read), headBytes, address, m_config.headerTimeout, this);
    QTcpSocket *serverSide = relay->takeServerSide();
    if (!serverSide) {
        // Deleted before its destroyed signal is connected, so a failed adoption emits relayFailed
        // and not relayEnded as well.
        delete relay;
        emit relayFailed(fd, address);
        return;
    }
    const QString key = relayKeyOf(serverSide->peerAddress(), serverSide->peerPort());
    // Registered before handleConnection() starts the handshake, because the newConnection handler
    // finds the relay by this key.
    m_relays.insert(key, relay);
    connect(relay, &QObject::destroyed, this, [this, key, relay, address] {
        // The pointer is already cleared here; a newer relay of the same key is not.
        const auto it = m_relays.constFind(key);
        if (it != m_relays.cend() && (it->isNull() || it->data() == relay))
            m_relays.erase(it);
        emit relayEnded(address);
    });
    m_webSockets->handleConnection(serverSide);
}

void RealtimeService::accept(std::unique_ptr<QWebSocket> socket, QPointer<WebSocketRelay> relay)
{
    auto client = std::make_unique<Client>();
    client->relay = std::move(relay);
    // From here the service owns the socket as its Qt parent and the Client only points to it,
    // which is why the removal paths call deleteLater() on it themselves.
    QWebSocket *ws = socket.release();
    ws->setParent(this);
    // Phoenix messages are small; anything larger is refused (1009) before it is buffered whole.
    ws->setMaxAllowedIncomingFrameSize(quint64(m_config.realtimeMaxMessageBytes));
    ws->setMaxAllowedIncomingMessageSize(quint64(m_config.realtimeMaxMessageBytes));
    client->socket = ws;
    const QUrlQuery query(ws->requestUrl());
    // The version is fixed for the life of the socket: `vsn=2.0.0` selects the array frames, while
    // any other value, or none, selects the object frames.
    client->vsn = query.queryItemValue(QStringLiteral("vsn")).startsWith(QLatin1Char('2')) ? 2 : 1;
    const CallerCheck key =
        resolveCaller(m_config, query.queryItemValue(QStringLiteral("apikey")).toUtf8(), {});
    client->keyRole = key.caller.role;
    client->group = clientGroup(ws->peerAddress().toString());
    // Ids count up and are not handed out again, so a late delivery or a queued removal for a
    // client that has gone cannot hit a newer one.
    client->id = ++m_nextClientId;
    // The handlers below may keep this pointer while the list grows, since moving the unique_ptr
    // leaves the Client where it is.
    Client *raw = client.get();
    m_byId.insert(raw->id, raw);
    m_clients.push_back(std::move(client));
    m_clientCount = int(m_clients.size());
    // Clients send a heartbeat every 25 to 30 s; a socket silent for longer is gone or stuck.
    auto *silence = new QTimer(ws);
    silence->setSingleShot(true);
    connect(silence, &QTimer::timeout, ws, [ws] {
        ws->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("heartbeat timeout"));
    });
    silence->start(m_config.realtimeHeartbeatTimeout);
    // Any text message restarts the countdown, not just a heartbeat. The timer is a child of the
    // socket, so it ends with it.
    connect(ws, &QWebSocket::textMessageReceived, silence,
            [silence, this] { silence->start(m_config.realtimeHeartbeatTimeout); });
    connect(ws, &QWebSocket::textMessageReceived, this, [this, raw](const QString &t) { onMessage(raw, t); });
    connect(ws, &QWebSocket::disconnected, this, [this, raw] { removeClient(raw); });
    // Checked last on purpose: the client is registered and its handlers are connected by now, so
    // this close is cleaned up through removeClient() like any other.
    if (key.error != CallerError::None)
        ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Invalid API key"));
}

// Destroys the Client, so callers must not touch it afterwards. A client no longer in the list
// matches nothing, and the call does nothing.
void RealtimeService::removeClient(Client *client)
{
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it)
        if (it->get() == client) {
            m_feed.unsubscribeAll(client->id);
            m_byId.remove(client->id);
            if (client->socket)
                client->socket->deleteLater();
            m_clients.erase(it);
            m_clientCount = int(m_clients.size());
            return;
        }
}

void RealtimeService::dropSlowClient(Client *client)
{
    // The flag stops further writes while the object itself lives on: onMessage() or sendSlice()
    // may be further up the stack, still holding this client and an iterator into its channels.
    client->dropped = true;
    m_feed.unsubscribeAll(client->id);
    // What waits for it (in Qt, the relay and the kernel) goes now, not after a close would have
    // lingered: the memory is given back before the next frame is written to anyone.
    if (client->relay)
        client->relay->abort();
    if (client->socket) {
        // Without this, abort() could reach removeClient() through the disconnected signal and
        // destroy the client right under those callers.
        client->socket->disconnect(this);
        client->socket->abort();
    }
    // Removal waits for the event loop and goes by id, so if the client is removed or the service
    // reset before then, the lookup gives null and nothing happens.
    QMetaObject::invokeMethod(
        this,
        [this, id = client->id] {
            if (Client *c = m_byId.value(id))
                removeClient(c);
        },
        Qt::QueuedConnection);
}

bool RealtimeService::sendFrame(Client *client, const QString &frame)
{
    if (!client->socket || client->dropped)
        return false;
    client->socket->sendTextMessage(frame);
    // A subscriber that stops reading would have every later change pile up: in Qt's buffer once
    // the relay, the socket pair and the connection's send queue are full, all counted.
    const qint64 held = client->socket->bytesToWrite() + (client->relay ? client->relay->heldBytes() : 0);
    // Measured after the frame was handed over, so that frame counts too. With a limit of
    // 1,000,000, a socket holding 700,000 and a relay holding 400,000 add up to 1,100,000 and the
    // client is dropped.
    if (held <= m_config.realtimeMaxQueuedBytes)
        return true;
    dropSlowClient(client);
    return false;
}

// `joinRef` reaches only version 2 clients, as the first of five array items; the version 1 object
// has no field for it.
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
    sendFrame(client, QString::fromUtf8(frame));
}

void RealtimeService::reply(Client *client, const QJsonValue &joinRef, const QJsonValue &ref,
                            const QString &topic, bool ok, const QJsonObject &response)
{
    send(client, joinRef, ref, topic, QStringLiteral("phx_reply"),
         QJsonObject{{QStringLiteral("status"), ok ? QStringLiteral("ok") : QStringLiteral("error")},
                     {QStringLiteral("response"), response}});
}

// Fills `caller` only on success and `reason` only on failure. The role of the socket's API key is
// passed along with each token.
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

// Callers without a user id are counted together by address group, while a user is counted across
// all sockets. The prefixes keep a user id that looks like an address from sharing that address's
// count.
QString RealtimeService::callerKey(const Client *client, const Caller &caller)
{
    return caller.userId.isEmpty() ? QLatin1String("address:") + client->group
                                   : QLatin1String("user:") + caller.userId;
}

// Returns an empty string when the join may go ahead, otherwise the reason to send.
QString RealtimeService::bindingsRefusal(const Client *client, const QString &topic, const Caller &caller,
                                         int wanted) const
{
    const QString tooMany = QStringLiteral("TooManyBindings: Too many postgres_changes bindings");
    if (wanted > m_config.realtimeMaxBindingsPerChannel)
        return tooMany + QStringLiteral(" on one channel");
    const QString key = callerKey(client, caller);
    int ofCaller = 0, ofAddress = 0;
    for (const auto &c : m_clients)
        for (const Channel &ch : c->channels) {
            // A rejoin is measured without what it replaces. With a cap of 100, 50 bindings
            // elsewhere and 40 on this topic, rejoining with 45 counts as 95 and fits; counting
            // the old 40 too would refuse it at 135.
            if (c.get() == client && ch.topic == topic)
                continue; // replaced by this join
            ofCaller += callerKey(c.get(), ch.caller) == key ? int(ch.bindings.size()) : 0;
            ofAddress += c->group == client->group ? int(ch.bindings.size()) : 0;
        }
    if (ofCaller + wanted > m_config.realtimeMaxBindingsPerCaller)
        return tooMany;
    if (ofAddress + wanted > m_config.realtimeMaxBindingsPerAddress)
        return tooMany + QStringLiteral(" from this address");
    return {};
}

// Counts this socket's channels as well. The join compares with >= before adding its own, so under
// a cap of 10 the tenth channel is let in and the eleventh is refused.
int RealtimeService::channelsOf(const Client *client, const Caller &caller) const
{
    const QString key = callerKey(client, caller);
    int n = 0;
    for (const auto &c : m_clients)
        for (const Channel &ch : c->channels)
            n += callerKey(c.get(), ch.caller) == key ? 1 : 0;
    return n;
}

// `channel` must be the entry stored in the client's map, because sendSlice() compares deliveries
// with the version written here. A fresh version on every call makes deliveries judged for the
// earlier caller or bindings fall away.
void RealtimeService::follow(Client *client, Channel *channel)
{
    channel->version = ++m_nextVersion;
    m_feed.subscribe(
        client->id, channel->topic,
        RealtimeSubscriber{channel->caller, channel->bindings, channel->version, channel->joinedAtUs, {}});
}

// Invalidates iterators to the removed channel, so callers must take what they need from it first.
void RealtimeService::closeChannel(Client *client, const QString &topic)
{
    client->channels.remove(topic);
    m_feed.unsubscribe(client->id, topic);
}

// Heartbeats and joins are handled first because they need no joined channel; everything after
// them requires the topic to be in the client's map. A frame in the other version's shape is
// ignored without a reply.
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
        // "realtime:" is 9 characters long, so a topic of exactly that size has no name after the
        // prefix.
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
        // Built aside and stored only once every check has passed, so a refused rejoin leaves the
        // existing channel and its subscription as they were.
        Channel ch;
        ch.topic = topic;
        ch.joinRef = joinRef;
        // The system clock, which the database's change log is written with, not the gateway's
        // configured one (tests move that).
        ch.joinedAtUs = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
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
        // Every change of a table meets each binding on it: one caller, or one address, may
        // not hold so many that everyone's changes wait behind them.
        if (const QString refusal = bindingsRefusal(client, topic, ch.caller, int(wanted.size()));
            !refusal.isEmpty()) {
            reply(client, outJoinRef, ref, topic, false, {{QStringLiteral("reason"), refusal}});
            return;
        }
        for (const QJsonValue &w : wanted) {
            const QJsonObject o = w.toObject();
            Binding b;
            b.requested = o;
            // A missing or non-string event becomes `*`, and a schema likewise `public`.
            // Upper-casing lets a client write `insert` for INSERT.
            b.event = o.value(QStringLiteral("event")).toString(QStringLiteral("*")).toUpper();
            b.schema = o.value(QStringLiteral("schema")).toString(QStringLiteral("public"));
            b.table = o.value(QStringLiteral("table")).toString();
            const QString filter = o.value(QStringLiteral("filter")).toString();
            // Each subscriber's filter is kept and matched against every change: bounded.
            if (filter.size() > m_config.realtimeMaxFilterBytes ||
                (!filter.isEmpty() &&
                 (!parseRealtimeFilter(filter, &b.filterColumn, &b.filterOp, &b.filterValues) ||
                  b.filterValues.size() > m_config.realtimeMaxInValues))) {
                // A refused filter may be very long, so the reply quotes at most its first 200
                // characters.
                const QString shown = filter.size() > 200 ? filter.left(200) + QStringLiteral("...") : filter;
                reply(client, outJoinRef, ref, topic, false,
                      {{QStringLiteral("reason"),
                        QStringLiteral("Error parsing `filter` params: %1").arg(shown)}});
                return;
            }
            // The counter is shared by all clients, so ids are unique across channels. Each
            // request is echoed with its id, which is how the client can tell which binding a
            // later change's `ids` refer to.
            b.id = m_nextBindingId++;
            QJsonObject echo = o;
            echo.insert(QStringLiteral("id"), b.id);
            answered.append(echo);
            ch.bindings.append(b);
        }
        // insert() replaces any channel of this topic and returns the stored copy, which follow()
        // must stamp. Deliveries are handled on this same thread, so no change can overtake the
        // reply below.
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
            // A token that fails to resolve ends the channel instead of leaving it running under
            // the previous caller.
            closeChannel(client, topic);
            send(client, outJoinRef, QJsonValue(), topic, QStringLiteral("phx_close"), {});
            return;
        }
        it->caller = next;
        // The bindings and the join time stay the same; only the caller and version change, so
        // deliveries still waiting from before the new token are dropped.
        follow(client, &*it);
        reply(client, outJoinRef, ref, topic, true, {});
        return;
    }
    // Broadcast and presence are not served; acknowledge so clients do not time out.
    reply(client, outJoinRef, ref, topic, true, {});
}

// If a slice is already queued, the batch just waits behind the earlier ones, which keeps changes
// in order.
void RealtimeService::deliver(const QList<RealtimeDelivery> &batch)
{
    m_pending.push_back(Pending{batch, 0});
    if (!m_sliceQueued)
        sendSlice();
}

void RealtimeService::sendSlice()
{
    m_sliceQueued = false;
    // Read once per slice, so all deliveries in it are held to the same moment.
    const qint64 now = m_config.now().toSecsSinceEpoch();
    qsizetype written = 0;
    while (!m_pending.empty() && written < kSliceBytes) {
        Pending &p = m_pending.front();
        if (p.next >= p.batch.size()) {
            m_pending.pop_front();
            // Reported once for each finished batch. The feed allows only kBatchesInFlight unsent
            // batches, so without this call it would stop handing over changes.
            m_feed.delivered();
            continue;
        }
        // Advanced before the checks below, so a skipped delivery is used up as well and cannot
        // stall the loop.
        const RealtimeDelivery &d = p.batch.at(p.next++);
        Client *client = m_byId.value(d.client);
        if (!client || client->dropped)
            continue;
        auto it = client->channels.find(d.topic);
        // Judged for a caller the channel no longer has: dropped rather than guessed.
        if (it == client->channels.end() || it->version != d.version)
            continue;
        const QJsonValue exp = it->caller.claims.value(QStringLiteral("exp"));
        // A token can expire after its channel joined, so it is checked again before each change
        // is written. An `exp` equal to the current second already counts as expired; callers
        // without an access token are not checked.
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
        const QString frame = changeFrame(client->vsn, d.topic, d.ids, d.data);
        // The limit is tested only between frames, so a frame is never split: at 524,000 written,
        // a frame of 1,000 still goes out, and the loop then stops at 525,000, above the 524,288
        // limit.
        written += frame.size();
        sendFrame(client, frame);
    }
    if (!m_pending.empty() && !m_sliceQueued) {
        // The rest goes through the event loop, so other waiting events run in between. The flag
        // keeps deliver() from starting a second slice meanwhile.
        m_sliceQueued = true;
        QMetaObject::invokeMethod(this, &RealtimeService::sendSlice, Qt::QueuedConnection);
    }
}

} // namespace backend

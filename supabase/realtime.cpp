/*
 * Speaks the Phoenix channel protocol over one shared web socket and hands database changes to
 * callbacks. Realtime looks after the socket, heartbeat, reconnects and token, while a
 * RealtimeChannel keeps its bindings and join state. subscribe() marks a channel as wanted and
 * either joins at once or opens the socket, whose onConnected() then joins the wanted channels.
 * Incoming text runs from onText() through handleMessage() to dispatchChange(). A lost link is
 * reopened by Realtime, whereas a failed join is retried by the channel's own timer. Callbacks may
 * change channels and bindings, so loops that reach them run over copies.
 */
#include "realtime.h"

#include "auth.h"
#include "client.h"
#include "clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QWebSocket>

#include <utility>

namespace supabase {

namespace {

// Any other version text selects the array frames of the newer serializer in push().
bool isV1(const Client *client)
{
    return client->options().realtime.vsn == QLatin1String("1.0.0");
}

// Phoenix expects null, not an empty string, where a frame has no reference, as with the join
// reference of a heartbeat.
QJsonValue refValue(const QString &ref)
{
    return ref.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(ref);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// RealtimeChannel

RealtimeChannel::RealtimeChannel(Realtime *realtime, QString name)
    : QObject(realtime), m_realtime(realtime), m_topic(QStringLiteral("realtime:") + name),
      m_joinTimer(realtime->m_client->clock().createTimer(this)),
      m_rejoinTimer(realtime->m_client->clock().createTimer(this))
{
    m_joinTimer->setSingleShot(true);
    m_rejoinTimer->setSingleShot(true);
    connect(m_joinTimer, &ClockTimer::timeout, this, [this] {
        // An answer may have settled the join already, and then a late timeout must not undo it.
        if (m_state != State::Joining)
            return;
        // The state changes before the status is reported, so a callback that looks at the channel
        // sees the new state.
        m_state = State::Errored;
        setStatus(ChannelStatus::TimedOut);
        scheduleRejoin();
    });
    connect(m_rejoinTimer, &ClockTimer::timeout, this, [this] {
        // Checked when the timer fires, since the channel may have been left or the socket lost
        // meanwhile. With no socket, onConnected() does the join.
        if (m_wanted && m_realtime->isConnected())
            sendJoin();
    });
}

RealtimeChannel &RealtimeChannel::onPostgresChanges(const QString &event, const QString &schema,
                                                    const QString &table, const QString &filter,
                                                    ChangeCallback callback)
{
    // The event is stored in upper case because later comparisons are made in upper case. The id
    // stays unset until the join reply assigns one. Bindings are sent with the join, so one added
    // later is unknown to the server until the next join.
    m_bindings.append(Binding{event.toUpper(), schema.isEmpty() ? QStringLiteral("public") : schema, table,
                              filter, std::move(callback), std::nullopt});
    return *this;
}

// Records the wish to be joined, which outlasts lost connections until unsubscribe(), a binding
// mismatch or a close from the server clears it.
void RealtimeChannel::subscribe(StatusCallback callback)
{
    // Calling again without a callback keeps the earlier one.
    if (callback)
        m_statusCallback = std::move(callback);
    m_wanted = true;
    m_rejoinAttempt = 0;
    if (m_realtime->isConnected())
        sendJoin();
    else
        m_realtime->connectSocket(); // joins once connected
}

QCoro::Task<> RealtimeChannel::unsubscribe()
{
    // Read before the state is overwritten below; the server needs a leave message only if a join
    // was sent.
    const bool wasJoined = m_state == State::Joined || m_state == State::Joining;
    // Cleared first, so neither a retry nor a reconnect brings the channel back.
    m_wanted = false;
    m_joinTimer->stop();
    m_rejoinTimer->stop();
    // Carries the reference of the join being left, which lets the server tell it from a newer
    // join on the same topic.
    if (wasJoined && m_realtime->isConnected())
        m_realtime->push(m_joinRef, m_realtime->nextRef(), m_topic, QStringLiteral("phx_leave"), {});
    // Limits the Closed report to a real change, so leaving twice notifies once.
    const bool changed = m_state != State::Closed;
    m_state = State::Closed;
    if (changed)
        setStatus(ChannelStatus::Closed);
    // Finishes without waiting for the server's answer; a phx_close arriving later finds the state
    // already Closed and is ignored.
    co_return;
}

void RealtimeChannel::sendJoin()
{
    // The order of this list matters: handleMessage() pairs the server's reply with m_bindings by
    // position.
    QJsonArray changes;
    for (const Binding &binding : m_bindings) {
        QJsonObject entry{{QStringLiteral("event"), binding.event},
                          {QStringLiteral("schema"), binding.schema}};
        // Table and filter are left out when empty, so a binding without a table covers the whole
        // schema.
        if (!binding.table.isEmpty())
            entry.insert(QStringLiteral("table"), binding.table);
        if (!binding.filter.isEmpty())
            entry.insert(QStringLiteral("filter"), binding.filter);
        changes.append(entry);
    }
    // Broadcast echoes and presence are switched off, as just database changes are handled here.
    const QJsonObject config{{QStringLiteral("broadcast"),
                              QJsonObject{{QStringLiteral("ack"), false}, {QStringLiteral("self"), false}}},
                             {QStringLiteral("presence"), QJsonObject{{QStringLiteral("key"), QString()},
                                                                      {QStringLiteral("enabled"), false}}},
                             {QStringLiteral("postgres_changes"), changes},
                             {QStringLiteral("private"), false}};
    QJsonObject payload{{QStringLiteral("config"), config}};
    const QString token = m_realtime->accessToken();
    if (!token.isEmpty())
        payload.insert(QStringLiteral("access_token"), token);
    // A new reference for each join, used as both join reference and message reference. Replies to
    // an earlier attempt then no longer match and are dropped.
    m_joinRef = m_realtime->nextRef();
    m_state = State::Joining;
    m_realtime->push(m_joinRef, m_joinRef, m_topic, QStringLiteral("phx_join"), payload);
    // Covers a join that is never answered; the timeout handler turns it into TimedOut and a
    // retry.
    m_joinTimer->start(m_realtime->m_client->options().realtime.joinTimeout);
}

// Moves the channel's state machine. onText() has already matched the topic and, for lifecycle
// events carrying one, the join reference.
void RealtimeChannel::handleMessage(const QString &event, const QString &ref, const QJsonObject &payload)
{
    if (event == QLatin1String("phx_reply")) {
        // Replies to leave and token messages carry other references and are skipped here, as is a
        // second answer to a settled join.
        if (ref != m_joinRef || m_state != State::Joining)
            return;
        m_joinTimer->stop();
        const QJsonObject response = payload.value(QStringLiteral("response")).toObject();
        // The server refused the join: its reason goes to the status callback and another attempt
        // is scheduled.
        if (payload.value(QStringLiteral("status")).toString() != QLatin1String("ok")) {
            m_state = State::Errored;
            setStatus(ChannelStatus::ChannelError, response.value(QStringLiteral("reason")).toString());
            scheduleRejoin();
            return;
        }
        // The server echoes the bindings in the order sent and adds an id to each, which later
        // changes refer to.
        const QJsonArray server = response.value(QStringLiteral("postgres_changes")).toArray();
        for (int i = 0; i < m_bindings.size(); ++i) {
            Binding &binding = m_bindings[i];
            const QJsonObject entry = server.at(i).toObject();
            // Missing fields read as empty strings, equal to an unset table or filter. The size
            // test catches a reply with fewer entries than bindings.
            const bool matches = i < server.size() &&
                                 entry.value(QStringLiteral("event")).toString().toUpper() == binding.event &&
                                 entry.value(QStringLiteral("schema")).toString() == binding.schema &&
                                 entry.value(QStringLiteral("table")).toString() == binding.table &&
                                 entry.value(QStringLiteral("filter")).toString() == binding.filter;
            if (!matches) {
                // Gives up instead of retrying, because the same bindings would meet the same
                // mismatch.
                m_wanted = false;
                m_state = State::Errored;
                setStatus(ChannelStatus::ChannelError,
                          QStringLiteral("mismatch between server and client bindings for postgres changes"));
                return;
            }
            binding.id = qint64(entry.value(QStringLiteral("id")).toDouble());
        }
        // Set after all ids are stored, as changes are accepted from this state on and are matched
        // by id.
        m_state = State::Joined;
        m_rejoinAttempt = 0;
        setStatus(ChannelStatus::Subscribed);
    } else if (event == QLatin1String("postgres_changes")) {
        if (m_state == State::Joined)
            dispatchChange(payload);
    } else if (event == QLatin1String("system")) {
        // Reported without a change of state: the channel stays as it is and no rejoin is
        // scheduled here.
        if (payload.value(QStringLiteral("status")).toString() == QLatin1String("error"))
            setStatus(ChannelStatus::ChannelError, payload.value(QStringLiteral("message")).toString());
    } else if (event == QLatin1String("phx_error")) {
        // Ignored when closed or already errored, so one failure does not schedule several
        // retries.
        if (m_state == State::Joined || m_state == State::Joining) {
            m_state = State::Errored;
            setStatus(ChannelStatus::ChannelError, QStringLiteral("channel error"));
            scheduleRejoin();
        }
    } else if (event == QLatin1String("phx_close")) {
        if (m_state != State::Closed) {
            m_state = State::Closed;
            // A close from the server ends the subscription; it takes another subscribe() to join
            // again.
            m_wanted = false;
            m_joinTimer->stop();
            setStatus(ChannelStatus::Closed);
        }
    }
}

// Converts the message once, then offers it to the bindings one by one.
void RealtimeChannel::dispatchChange(const QJsonObject &payload)
{
    const QJsonObject data = payload.value(QStringLiteral("data")).toObject();
    PostgresChangePayload change;
    change.eventType = data.value(QStringLiteral("type")).toString().toUpper();
    change.schema = data.value(QStringLiteral("schema")).toString();
    change.table = data.value(QStringLiteral("table")).toString();
    change.commitTimestamp = data.value(QStringLiteral("commit_timestamp")).toString();
    change.newRecord = data.value(QStringLiteral("record")).toObject();
    change.oldRecord = data.value(QStringLiteral("old_record")).toObject();
    change.errors = data.value(QStringLiteral("errors"));
    // Without an event type a change cannot be matched to bindings, so it is dropped.
    if (change.eventType.isEmpty())
        return;
    const QJsonArray ids = payload.value(QStringLiteral("ids")).toArray();
    // Copy: a callback may add bindings or remove the channel.
    const QList<Binding> bindings = m_bindings;
    // Guards against a callback that deletes the channel outright; removeChannel() by itself
    // defers the deletion.
    QPointer<RealtimeChannel> alive(this);
    for (const Binding &binding : bindings) {
        if (binding.event != QLatin1String("*") && binding.event != change.eventType)
            continue;
        // With ids the server has done the matching, filters included: ids [12] reaches just the
        // binding that was given id 12. Without ids schema and table decide, and an empty table
        // matches any.
        const bool matched = ids.isEmpty() ? binding.schema == change.schema &&
                                                 (binding.table.isEmpty() || binding.table == change.table)
                                           : binding.id && ids.contains(QJsonValue(double(*binding.id)));
        if (matched && binding.callback)
            binding.callback(change);
        if (!alive)
            return;
    }
}

// Called for each channel when the link drops. m_wanted is left alone, which is what makes
// onConnected() join again.
void RealtimeChannel::socketLost()
{
    // Neither timer is useful without a socket; the next attempt comes with the reconnect.
    m_joinTimer->stop();
    m_rejoinTimer->stop();
    if (m_state == State::Joined || m_state == State::Joining) {
        m_state = State::Errored;
        setStatus(ChannelStatus::ChannelError, QStringLiteral("socket closed"));
    }
}

void RealtimeChannel::scheduleRejoin()
{
    if (!m_wanted)
        return;
    // The counter grows after use, so the first retry takes the first delay. A successful join or
    // a new connection sets it back to 0.
    m_rejoinTimer->start(m_realtime->backoff(m_rejoinAttempt++));
}

// Runs the signal's listeners before the stored callback. A listener may delete the channel, so it
// is checked before any member is read again.
void RealtimeChannel::setStatus(ChannelStatus status, const QString &error)
{
    QPointer<RealtimeChannel> alive(this);
    Q_EMIT statusChanged(status, error);
    if (alive && m_statusCallback)
        m_statusCallback(status, error);
}

// ---------------------------------------------------------------------------------------------
// Realtime

Realtime::Realtime(Client *client)
    : m_client(client), m_heartbeatTimer(client->clock().createTimer(this)),
      m_reconnectTimer(client->clock().createTimer(this))
{
    m_reconnectTimer->setSingleShot(true);
    // Unlike the reconnect timer this one is not made single-shot, since heartbeats repeat for as
    // long as the link is up.
    connect(m_heartbeatTimer, &ClockTimer::timeout, this, &Realtime::sendHeartbeat);
    connect(m_reconnectTimer, &ClockTimer::timeout, this, [this] {
        // The socket may have been opened or given up while the timer ran, so both are checked
        // again.
        if (m_wantConnected && socket()->state() == QAbstractSocket::UnconnectedState)
            socket()->open(endpointUrl());
    });
    // Follows sign-in, refresh and sign-out. With the token cleared, accessToken() falls back to
    // the client's key.
    connect(&client->auth(), &Auth::authStateChanged, this, [this](const AuthState &state) {
        if (state.session)
            setAuth(state.session->accessToken);
        else
            m_token.clear();
    });
    // A session restored earlier will not be announced again, so its token is picked up here.
    if (const auto &session = client->auth().currentSession())
        m_token = session->accessToken;
}

Realtime::~Realtime()
{
    m_wantConnected = false;
    if (!m_socket)
        return;
    // Abort can report a disconnect at once, and onDisconnected() must not run on an object being
    // destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
}

QWebSocket *Realtime::socket()
{
    // Made when first wanted: a web socket takes the TLS defaults when it is made, which loads
    // the TLS back end, and the client is made at start, long before anything listens.
    if (!m_socket) {
        // One socket object serves all later reconnects, so its handlers are connected just this
        // once. Being a child, it is deleted with this object.
        m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        connect(m_socket, &QWebSocket::connected, this, &Realtime::onConnected);
        connect(m_socket, &QWebSocket::disconnected, this, &Realtime::onDisconnected);
        connect(m_socket, &QWebSocket::textMessageReceived, this, &Realtime::onText);
    }
    return m_socket;
}

// Built anew for each opening. https becomes wss and any other scheme ws.
QUrl Realtime::endpointUrl() const
{
    QUrl url = m_client->serviceUrl(QStringLiteral("realtime/v1/websocket"));
    url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    QUrlQuery query;
    // QUrlQuery leaves some characters as they are, a plus sign for one, so the key is encoded
    // beforehand: + becomes %2B.
    query.addQueryItem(QStringLiteral("apikey"),
                       QString::fromLatin1(QUrl::toPercentEncoding(m_client->key())));
    query.addQueryItem(QStringLiteral("vsn"), m_client->options().realtime.vsn);
    url.setQuery(query);
    return url;
}

// Makes a new channel on each call, even for a name already in use. Channels of one topic are told
// apart by their join references.
RealtimeChannel *Realtime::channel(const QString &name)
{
    auto *channel = new RealtimeChannel(this, name);
    m_channels.append(channel);
    return channel;
}

// Leaves the topic, forgets the channel and closes the socket once no channel is left.
QCoro::Task<> Realtime::removeChannel(RealtimeChannel *channel)
{
    // Compares the pointer without following it, so removing the same channel twice does nothing
    // the second time.
    if (!m_channels.contains(channel))
        co_return;
    co_await channel->unsubscribe();
    m_channels.removeAll(channel);
    // The call may come from one of the channel's own callbacks, so the object has to survive
    // until control is back in the event loop.
    channel->deleteLater();
    if (m_channels.isEmpty())
        disconnectSocket();
}

QCoro::Task<> Realtime::removeAllChannels()
{
    // removeChannel() shortens m_channels, so the loop needs its own copy.
    const auto channels = m_channels;
    for (RealtimeChannel *channel : channels)
        co_await removeChannel(channel);
}

// Stores the token for future joins and sends it to joined channels, so that they go on under the
// new token without rejoining.
void Realtime::setAuth(const QString &token)
{
    m_token = token;
    if (!isConnected())
        return;
    for (RealtimeChannel *channel : std::as_const(m_channels))
        if (channel->state() == RealtimeChannel::State::Joined)
            push(channel->m_joinRef, nextRef(), channel->topic(), QStringLiteral("access_token"),
                 QJsonObject{{QStringLiteral("access_token"), token}});
}

void Realtime::connectSocket()
{
    m_wantConnected = true;
    QWebSocket *link = socket();
    // A running reconnect timer will open the socket itself, and opening here would cut the
    // back-off short. A socket still closing cannot be reopened yet, so the wish is noted for
    // onDisconnected().
    if (link->state() == QAbstractSocket::UnconnectedState && !m_reconnectTimer->isActive())
        link->open(endpointUrl());
    else if (link->state() == QAbstractSocket::ClosingState)
        m_reopenWhenClosed = true;
}

void Realtime::disconnectSocket()
{
    // Must come before close(), as onDisconnected() would otherwise start a reconnect.
    m_wantConnected = false;
    m_reopenWhenClosed = false;
    m_reconnectTimer->stop();
    m_heartbeatTimer->stop();
    if (m_socket && m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->close();
}

// Looks at m_socket directly, so that merely asking does not create the socket.
bool Realtime::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

QString Realtime::accessToken() const
{
    // Signed out, the key stands in (the server ignores sb_ keys and uses the socket's).
    return m_token.isEmpty() ? m_client->key() : m_token;
}

// One counter serves joins, messages and heartbeats and is not reset on reconnect, so an old
// answer cannot be taken for a new one.
QString Realtime::nextRef()
{
    return QString::number(++m_ref);
}

// Delay before the given attempt, counted from 0. With the default list attempts 0 to 3 wait 1, 2,
// 5 and 10 seconds, and later ones stay at 10.
std::chrono::milliseconds Realtime::backoff(int attempt) const
{
    const auto &delays = m_client->options().realtime.reconnectDelays;
    if (delays.isEmpty())
        return std::chrono::milliseconds(10000);
    return delays.at(qMin(attempt, int(delays.size()) - 1));
}

// Writes one frame in the configured version's shape. Nothing is queued: without a connection the
// message is dropped, and onConnected() sends fresh joins instead.
void Realtime::push(const QString &joinRef, const QString &ref, const QString &topic, const QString &event,
                    const QJsonObject &payload)
{
    if (!isConnected())
        return;
    QByteArray frame;
    if (isV1(m_client)) {
        QJsonObject object{{QStringLiteral("topic"), topic},
                           {QStringLiteral("event"), event},
                           {QStringLiteral("payload"), payload},
                           {QStringLiteral("ref"), refValue(ref)}};
        if (!joinRef.isEmpty())
            object.insert(QStringLiteral("join_ref"), joinRef);
        frame = QJsonDocument(object).toJson(QJsonDocument::Compact);
    } else {
        // The order of the five items is fixed by the protocol. A heartbeat looks like
        // [null,"7","phoenix","heartbeat",{}].
        frame = QJsonDocument(QJsonArray{refValue(joinRef), refValue(ref), topic, event, payload})
                    .toJson(QJsonDocument::Compact);
    }
    m_socket->sendTextMessage(QString::fromUtf8(frame));
}

void Realtime::onConnected()
{
    // A working link ends the series of failures, so the next loss starts again at the shortest
    // wait.
    m_reconnectAttempt = 0;
    m_pendingHeartbeat.clear();
    m_heartbeatTimer->start(m_client->options().realtime.heartbeatInterval);
    Q_EMIT connected();
    const auto channels = m_channels;
    for (RealtimeChannel *channel : channels)
        if (channel->m_wanted && channel->state() != RealtimeChannel::State::Joined) {
            // Retries counted on the old link should not lengthen the waits on this one.
            channel->m_rejoinAttempt = 0;
            channel->sendJoin();
        }
}

void Realtime::onDisconnected()
{
    m_heartbeatTimer->stop();
    // A heartbeat left open here would make the first check on the next link look like a failure.
    m_pendingHeartbeat.clear();
    const auto channels = m_channels;
    for (RealtimeChannel *channel : channels)
        channel->socketLost();
    Q_EMIT disconnected();
    if (!m_wantConnected)
        return;
    // The link was not lost: it was closed on purpose and is wanted again, so no back-off.
    if (std::exchange(m_reopenWhenClosed, false)) {
        // Queued so that the socket has finished its own disconnect handling before it is opened
        // again. By then the wish may be gone or another opening under way, hence the repeated
        // checks.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_wantConnected && m_socket->state() == QAbstractSocket::UnconnectedState &&
                    !m_reconnectTimer->isActive())
                    m_socket->open(endpointUrl());
            },
            Qt::QueuedConnection);
        return;
    }
    // Reached when the link dropped while still wanted; each further loss without a connection in
    // between moves to the next delay.
    m_reconnectTimer->start(backoff(m_reconnectAttempt++));
}

// Each tick checks the previous heartbeat before sending the next. At the default 25 seconds, one
// sent at 25 and unanswered by 50 ends the link.
void Realtime::sendHeartbeat()
{
    if (!isConnected())
        return;
    if (!m_pendingHeartbeat.isEmpty()) {
        // The last heartbeat went unanswered: the link is dead even if TCP has not noticed.
        m_pendingHeartbeat.clear();
        // Drops the connection without a closing handshake, which a dead peer would not answer;
        // onDisconnected() then arranges the reconnect.
        m_socket->abort();
        return;
    }
    m_pendingHeartbeat = nextRef();
    push({}, m_pendingHeartbeat, QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {});
}

// Recognises both frame shapes by their structure, not by the configured version, and reduces them
// to the same five values.
void Realtime::onText(const QString &message)
{
    const auto doc = QJsonDocument::fromJson(message.toUtf8());
    QString topic, event, ref, joinRef;
    QJsonObject payload;
    // References may be null, and those become empty strings, which the checks below read as
    // absent.
    auto text = [](const QJsonValue &value) { return value.isString() ? value.toString() : QString(); };
    if (doc.isArray() && doc.array().size() == 5) {
        const QJsonArray frame = doc.array();
        joinRef = text(frame.at(0));
        ref = text(frame.at(1));
        topic = text(frame.at(2));
        event = text(frame.at(3));
        payload = frame.at(4).toObject();
    } else if (doc.isObject()) {
        const QJsonObject frame = doc.object();
        joinRef = text(frame.value(QStringLiteral("join_ref")));
        ref = text(frame.value(QStringLiteral("ref")));
        topic = text(frame.value(QStringLiteral("topic")));
        event = text(frame.value(QStringLiteral("event")));
        payload = frame.value(QStringLiteral("payload")).toObject();
    } else {
        return; // not a Phoenix frame: ignored
    }
    // This topic belongs to the socket itself, so its messages never reach a channel. Just the
    // reply to the latest heartbeat counts as a sign of life.
    if (topic == QLatin1String("phoenix")) {
        if (event == QLatin1String("phx_reply") && ref == m_pendingHeartbeat)
            m_pendingHeartbeat.clear();
        return;
    }
    // A channel's lifecycle answers carry the join they belong to: the close of a channel that was
    // just left must not close a new channel of the same topic.
    const bool lifecycle = event == QLatin1String("phx_close") || event == QLatin1String("phx_error") ||
                           event == QLatin1String("phx_reply");
    const auto channels = m_channels;
    for (RealtimeChannel *channel : channels) {
        // A handler may have removed a channel later in the copy; membership is tested before the
        // pointer is used.
        if (!m_channels.contains(channel) || channel->topic() != topic)
            continue;
        // A lifecycle message without a join reference still goes to all channels of its topic.
        if (lifecycle && !joinRef.isEmpty() && joinRef != channel->m_joinRef)
            continue;
        channel->handleMessage(event, ref, payload);
    }
}

} // namespace supabase

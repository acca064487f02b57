#include "gateway/http_front.h"

#include "gateway/caller.h"
#include "gateway/gateway.h"
#include "gateway/http_connection.h"

#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace backend {

namespace {

HttpResponse busyAnswer()
{
    HttpResponse busy = HttpResponse::restError(503, QStringLiteral("PGRST503"),
                                                QStringLiteral("Too many connections, try again shortly"));
    busy.setHeader("Retry-After", "1");
    return busy;
}

// Descriptors are handed out lowest first: a number this high means nearly all are taken.
bool nearDescriptorLimit(int fd, int keep)
{
    rlimit limit{};
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           rlim_t(fd) + rlim_t(std::max(0, keep)) >= limit.rlim_cur;
}

// A WebSocket handshake for the realtime path is taken with a valid key and a protocol version
// realtime speaks; otherwise `refusal` says why not.
bool acceptsWebSocket(const GatewayConfig &config, const HttpRequest &request, HttpResponse *refusal)
{
    const CallerCheck key = resolveCaller(config, request.queryValue(QStringLiteral("apikey")).toUtf8(), {});
    if (key.error != CallerError::None) {
        *refusal = HttpResponse::json(
            401, QJsonObject{{QStringLiteral("error"), QStringLiteral("API key is missing")}});
        return false;
    }
    const QString vsn = request.queryValue(QStringLiteral("vsn"));
    if (!vsn.isEmpty() && vsn != QLatin1String("1.0.0") && vsn != QLatin1String("2.0.0")) {
        *refusal = HttpResponse::json(
            400, QJsonObject{{QStringLiteral("error"), QStringLiteral("unsupported vsn")}});
        return false;
    }
    return true;
}

} // namespace

HttpFront::HttpFront(Gateway &gateway) : m_gateway(gateway)
{
    // An accept that failed (descriptors ran out elsewhere) pauses the server: look again soon.
    connect(this, &QTcpServer::acceptError, this, [this] {
        pauseAccepting();
        QTimer::singleShot(100, this, [this] { resumeAccepting(); });
    });
    m_trimTimer.setSingleShot(true);
    connect(&m_trimTimer, &QTimer::timeout, this, [this] {
        // Buffers of closed sockets are freed into the allocator's arenas, which keep them; a
        // trim hands the free pages of every arena back.
        ::malloc_trim(0);
        ++m_memoryTrims;
    });
    // Realtime's connections live on its own thread; their count per address is kept here.
    connect(&m_gateway.realtime(), &RealtimeService::relayEnded, this, [this](const QString &address) {
        socketEnded(address);
        released();
    });
    connect(&m_gateway.realtime(), &RealtimeService::relayFailed, this,
            [this](int fd, const QString &address) {
                socketEnded(address);
                new HttpConnection(fd, *this, address, busyAnswer());
            });
}

void HttpFront::socketEnded(const QString &address)
{
    const QString group = clientGroup(address);
    if (--m_socketsPerAddress[group] <= 0)
        m_socketsPerAddress.remove(group);
}

HttpFront::~HttpFront()
{
    // Connections give their held body bytes back to this front as they go: end them while it
    // is still whole, not in QObject's own teardown of the children.
    qDeleteAll(findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly));
}

const GatewayConfig &HttpFront::config() const
{
    return m_gateway.config();
}

HttpLimits HttpFront::limits() const
{
    const GatewayConfig &c = config();
    return HttpLimits{c.maxTargetBytes, c.maxHeaderBytes, c.maxHeaderCount, c.maxBodyBytes};
}

void HttpFront::addHeldBodyBytes(const QString &address, qint64 delta)
{
    if (delta == 0)
        return;
    m_heldBodyBytes += delta;
    qint64 &held = m_heldBodyPerAddress[address];
    held += delta;
    if (held <= 0)
        m_heldBodyPerAddress.remove(address);
    if (delta > 0 || m_waitingForRoom.isEmpty() || m_roomCheckQueued)
        return;
    // Once, from the event loop: each looks again and waits anew while there is still no room.
    m_roomCheckQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_roomCheckQueued = false;
            const QList<QPointer<HttpConnection>> waiting = std::exchange(m_waitingForRoom, {});
            for (const QPointer<HttpConnection> &c : waiting)
                if (c)
                    c->resume();
        },
        Qt::QueuedConnection);
}

void HttpFront::waitForRoom(HttpConnection *connection)
{
    m_waitingForRoom.append(connection);
}

void HttpFront::released()
{
    if (!m_trimTimer.isActive())
        m_trimTimer.start(config().memoryTrimDelay);
}

void HttpFront::incomingConnection(qintptr handle)
{
    const int fd = int(handle);
    // The client's address is taken now, while the connection is whole: a client that resets it
    // right after its last byte has none by the time the request is read, and procedures would
    // then count the call against whatever its own X-Forwarded-For names.
    const QString peer = peerAddress(fd);
    if (peer.isEmpty()) {
        ::close(fd); // already reset: there is no one to answer
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (nearDescriptorLimit(fd, config().descriptorReserve)) {
        refuseBusy(fd, peer);
        return;
    }
    // Each answer leaves in one write, and realtime frames are small separate writes: waiting
    // for the peer's delayed acknowledgement would only add latency.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    new HttpConnection(fd, *this, peer);
}

void HttpFront::refuseBusy(int fd, const QString &peer)
{
    HttpResponse busy = busyAnswer();
    // The answer goes out and the connection lingers until the client has read it, so closing
    // does not reset it; past a few such, the descriptor is given back at once.
    if (m_refusing < std::max(1, config().descriptorReserve / 4)) {
        ++m_refusing;
        auto *conn = new HttpConnection(fd, *this, peer, std::move(busy));
        connect(conn, &QObject::destroyed, this, [this] { --m_refusing; });
        return;
    }
    const QByteArray wire = busy.toWire(false, true);
    [[maybe_unused]] const ssize_t sent = ::send(fd, wire.constData(), size_t(wire.size()), MSG_NOSIGNAL);
    ::close(fd);
}

void HttpFront::serve(HttpRequest request, std::function<void(HttpResponse)> done)
{
    // A body read whole stays counted against its address's budget while the request waits for
    // its turn or its answer.
    const QString address = clientGroup(request.peer);
    const qint64 body = request.body.size();
    addHeldBodyBytes(address, body);
    m_gateway.serve(std::move(request), [self = QPointer<HttpFront>(this), address, body,
                                         done = std::move(done)](HttpResponse response) {
        if (self)
            self->addHeldBodyBytes(address, -body);
        done(std::move(response));
    });
}

void HttpFront::upgrade(int fd, QByteArray read, const QString &peer)
{
    const qsizetype end = read.indexOf("\r\n\r\n");
    HttpResponse refusal;
    bool accepted = false;
    if (end < 0 || end + 4 > kMaxHandshakeBytes) {
        refusal = HttpResponse::restError(431, QStringLiteral("PGRST431"),
                                          QStringLiteral("Request header fields too large"));
    } else {
        HttpRequestParser parser(limits());
        parser.append(read.constData(), end + 4);
        if (parser.next() != HttpRequestParser::Status::Ready) {
            refusal = parser.error();
            if (refusal.status < 400)
                refusal =
                    HttpResponse::restError(400, QStringLiteral("PGRST400"), QStringLiteral("Bad request"));
        } else {
            HttpRequest request = parser.takeRequest();
            request.peer = peer;
            if (request.header("upgrade").compare("websocket", Qt::CaseInsensitive) != 0) {
                // Not a WebSocket: served as any request, and its answer ends the connection.
                serve(std::move(request), [self = QPointer<HttpFront>(this), fd, peer](HttpResponse answer) {
                    if (self)
                        new HttpConnection(fd, *self, peer, std::move(answer));
                    else
                        ::close(fd);
                });
                return;
            }
            accepted = acceptsWebSocket(config(), request, &refusal);
        }
    }
    if (!accepted) {
        new HttpConnection(fd, *this, peer, std::move(refusal));
        return;
    }
    // One address may not hold every realtime socket, and realtime never takes the descriptors
    // kept for everything else (a socket costs this one and a pair for its relay).
    const QString group = clientGroup(peer);
    if (m_socketsPerAddress.value(group) >= config().realtimeMaxSocketsPerAddress) {
        HttpResponse tooMany = HttpResponse::json(
            429, QJsonObject{{QStringLiteral("error"),
                              QStringLiteral("Too many realtime connections from this address")}});
        tooMany.setHeader("Retry-After", "1");
        new HttpConnection(fd, *this, peer, std::move(tooMany));
        return;
    }
    if (nearDescriptorLimit(fd + 2, config().descriptorReserve + config().descriptorsKeptFromRealtime)) {
        new HttpConnection(fd, *this, peer, busyAnswer());
        return;
    }
    ++m_socketsPerAddress[group];
    m_gateway.realtime().adopt(fd, std::move(read), end + 4, peer);
}

} // namespace backend

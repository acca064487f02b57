#include "gateway/http_front.h"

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
    connect(&m_gateway.m_realtime, &RealtimeService::relayEnded, this, [this](const QString &address) {
        socketEnded(address);
        released();
    });
    connect(&m_gateway.m_realtime, &RealtimeService::relayFailed, this,
            [this](int fd, const QString &address) {
                socketEnded(address);
                new HttpConnection(fd, *this, address, busyAnswer());
            });
}

void HttpFront::socketEnded(const QString &address)
{
    if (--m_socketsPerAddress[address] <= 0)
        m_socketsPerAddress.remove(address);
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
    Gateway::Routed routed = m_gateway.route(request);
    if (routed.work == Gateway::Routed::Work::None) {
        done(std::move(routed.answer));
        return;
    }
    QThreadPool &workers = routed.work == Gateway::Routed::Work::Platform ? m_gateway.m_platformWorkers
                           : routed.work == Gateway::Routed::Work::Edge    ? m_gateway.m_edgeWorkers
                           : routed.heavy                                  ? m_gateway.m_heavyWorkers
                                                                           : m_gateway.m_workers;
    // A signed-in user's requests take at most its share of the connections they run on; the
    // others wait their turn here, holding neither a connection nor a place in the workers' queue.
    const bool platform = routed.work == Gateway::Routed::Work::Platform;
    const QString user = (routed.work == Gateway::Routed::Work::Rest || platform) &&
                                 routed.caller.role == QLatin1String("authenticated")
                             ? routed.caller.userId
                             : QString();
    const auto share = [platform](const GatewayConfig &c) {
        return platform ? c.platformConnectionsPerUser : c.restConnectionsPerUser;
    };
    std::function<void(HttpResponse)> answer = done;
    if (!user.isEmpty()) {
        answer = [self = QPointer<HttpFront>(this), user, platform, share, done](HttpResponse response) {
            if (self)
                (platform ? self->m_platformShares : self->m_restShares).finished(user, share(self->config()));
            done(std::move(response));
        };
    }
    auto start = [this, &workers, answer, request = std::move(request), routed = std::move(routed)]() mutable {
        workers.start([this, answer, request = std::move(request), routed = std::move(routed)] {
            HttpResponse response = routed.work == Gateway::Routed::Work::Platform
                                        ? m_gateway.runPlatform(routed.platform)
                                    : routed.work == Gateway::Routed::Work::Edge
                                        ? m_gateway.runEdge(request, routed.restPath)
                                        : m_gateway.runRest(request, routed.restPath, routed.caller);
            QMetaObject::invokeMethod(
                this, [answer, response = std::move(response)]() mutable { answer(std::move(response)); },
                Qt::QueuedConnection);
        });
    };
    if (user.isEmpty()) {
        start();
        return;
    }
    const GatewayConfig &c = config();
    if (!(platform ? m_platformShares : m_restShares).submit(user, share(c), c.restWaitingPerUser, std::move(start))) {
        HttpResponse tooMany = HttpResponse::restError(
            429, QStringLiteral("PGRST429"), QStringLiteral("Too many requests at once from this account"),
            QStringLiteral("At most %1 of an account's requests wait for a database connection")
                .arg(c.restWaitingPerUser));
        tooMany.setHeader("Retry-After", HttpResponse::kRetryAfter);
        // This request took no share: answered past the wrapper.
        done(std::move(tooMany));
    }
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
            if (request.header("upgrade").compare("websocket", Qt::CaseInsensitive) != 0)
                refusal = m_gateway.dispatch(request); // not a WebSocket: answered as before
            else
                accepted = m_gateway.acceptsWebSocket(request, &refusal);
        }
    }
    if (!accepted) {
        new HttpConnection(fd, *this, peer, std::move(refusal));
        return;
    }
    // One address may not hold every realtime socket, and realtime never takes the descriptors
    // kept for everything else (a socket costs this one and a pair for its relay).
    if (m_socketsPerAddress.value(peer) >= config().realtimeMaxSocketsPerAddress) {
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
    ++m_socketsPerAddress[peer];
    m_gateway.m_realtime.adopt(fd, std::move(read), end + 4, peer);
}

} // namespace backend

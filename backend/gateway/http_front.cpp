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

// Whom a request is counted against: the service key is the platform's own (its functions are
// bounded before they call); a signed-in user by its id; anyone else by its address.
CallerShares::Caller shareCaller(const Caller &caller, const QString &peer)
{
    if (caller.role == QLatin1String("service_role"))
        return {CallerShares::Kind::Service, {}};
    if (caller.role == QLatin1String("authenticated") && !caller.userId.isEmpty())
        return {CallerShares::Kind::User, caller.userId};
    return {CallerShares::Kind::Address, clientGroup(peer)};
}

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

CallerShares::Limits HttpFront::shareLimits(Pool pool) const
{
    const GatewayConfig &c = config();
    CallerShares::Limits limits;
    limits.waitingPerCaller = c.restWaitingPerUser;
    limits.kept = c.connectionsKeptForUsers;
    switch (pool) {
    case Pool::Rest:
        limits.size = m_gateway.m_pool.size();
        limits.perCaller = c.restConnectionsPerUser;
        // Heavy reads leave the connections kept for short ones.
        limits.heavy = m_gateway.m_heavyWorkers.maxThreadCount();
        break;
    case Pool::Platform:
        limits.size = m_gateway.m_platformPool.size();
        limits.perCaller = c.platformConnectionsPerUser;
        limits.heavy = limits.size;
        break;
    case Pool::Edge:
        limits.size = m_gateway.m_edgeWorkers.maxThreadCount();
        limits.perCaller = c.edgeWorkersPerCaller;
        limits.heavy = limits.size;
        break;
    }
    return limits;
}

void HttpFront::serve(HttpRequest request, std::function<void(HttpResponse)> done)
{
    Gateway::Routed routed = m_gateway.route(request);
    if (routed.work == Gateway::Routed::Work::None) {
        done(std::move(routed.answer));
        return;
    }
    using Work = Gateway::Routed::Work;
    const Pool pool = routed.work == Work::Platform ? Pool::Platform
                      : routed.work == Work::Edge   ? Pool::Edge
                                                    : Pool::Rest;
    QThreadPool &workers = pool == Pool::Platform ? m_gateway.m_platformWorkers
                           : pool == Pool::Edge   ? m_gateway.m_edgeWorkers
                           : routed.heavy         ? m_gateway.m_heavyWorkers
                                                  : m_gateway.m_workers;
    // Every request takes at most its caller's share of the pool it runs on; the others wait
    // their turn here, holding neither a connection nor a place in the workers' queue. Their
    // bodies stay counted against the address's budget until they are answered.
    const CallerShares::Caller caller = shareCaller(routed.caller, request.peer);
    const QString address = clientGroup(request.peer);
    const qint64 body = request.body.size();
    const bool heavy = routed.heavy;
    addHeldBodyBytes(address, body);
    auto answer = [self = QPointer<HttpFront>(this), pool, caller, heavy, address, body,
                   done](HttpResponse response) {
        if (self) {
            self->addHeldBodyBytes(address, -body);
            self->shares(pool).finished(caller, heavy, self->shareLimits(pool));
        }
        done(std::move(response));
    };
    auto start = [this, &workers, answer = std::move(answer), request = std::move(request),
                  routed = std::move(routed)]() mutable {
        workers.start([this, answer = std::move(answer), request = std::move(request),
                       routed = std::move(routed)]() mutable {
            HttpResponse response = routed.work == Work::Platform ? m_gateway.runPlatform(routed.platform)
                                    : routed.work == Work::Edge
                                        ? m_gateway.runEdge(request, routed.restPath)
                                        : m_gateway.runRest(request, routed.restPath, routed.caller);
            // The request and its body go now, before the answer says they have.
            request = HttpRequest();
            routed = Gateway::Routed();
            QMetaObject::invokeMethod(
                this,
                [answer = std::move(answer), response = std::move(response)]() mutable {
                    answer(std::move(response));
                },
                Qt::QueuedConnection);
        });
    };
    if (!shares(pool).submit(caller, heavy, shareLimits(pool), std::move(start))) {
        addHeldBodyBytes(address, -body);
        const qsizetype waiting = config().restWaitingPerUser;
        HttpResponse tooMany = HttpResponse::restError(
            429, QStringLiteral("PGRST429"),
            caller.kind == CallerShares::Kind::User
                ? QStringLiteral("Too many requests at once from this account")
                : QStringLiteral("Too many requests at once from this address"),
            QStringLiteral("At most %1 of a caller's requests wait their turn").arg(waiting));
        tooMany.setHeader("Retry-After", HttpResponse::kRetryAfter);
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

#include "gateway/http_front.h"

#include "gateway/gateway.h"
#include "gateway/http_connection.h"
#include "gateway/websocket_relay.h"

#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace backend {

namespace {

// A WebSocket request's head is a few hundred bytes.
constexpr qint64 kMaxHandshakeBytes = 16 * 1024;
constexpr char kDeadlineName[] = "headDeadline";

HttpResponse busyAnswer()
{
    HttpResponse busy = HttpResponse::restError(503, QStringLiteral("PGRST503"),
                                                QStringLiteral("Too many connections, try again shortly"));
    busy.setHeader("Retry-After", "1");
    return busy;
}

} // namespace

HttpFront::HttpFront(Gateway &gateway)
    : m_gateway(gateway), m_webSockets(QStringLiteral("korvani-gateway"), QWebSocketServer::NonSecureMode)
{
    // An accept that failed (descriptors ran out elsewhere) pauses the server: look again soon.
    connect(this, &QTcpServer::acceptError, this, [this] {
        pauseAccepting();
        QTimer::singleShot(100, this, [this] { resumeAccepting(); });
    });
    connect(&m_webSockets, &QWebSocketServer::newConnection, this, [this] {
        while (m_webSockets.hasPendingConnections())
            m_gateway.m_realtime.accept(std::unique_ptr<QWebSocket>(m_webSockets.nextPendingConnection()));
    });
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

void HttpFront::incomingConnection(qintptr handle)
{
    const int fd = int(handle);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Descriptors are handed out lowest first: a number this high means nearly all are taken.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        rlim_t(fd) + rlim_t(std::max(0, config().descriptorReserve)) >= limit.rlim_cur) {
        refuseBusy(fd);
        return;
    }
    // Each answer leaves in one write, and realtime frames are small separate writes: waiting
    // for the peer's delayed acknowledgement would only add latency.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    new HttpConnection(fd, *this);
}

void HttpFront::refuseBusy(int fd)
{
    HttpResponse busy = busyAnswer();
    // The answer goes out and the connection lingers until the client has read it, so closing
    // does not reset it; past a few such, the descriptor is given back at once.
    if (m_refusing < std::max(1, config().descriptorReserve / 4)) {
        ++m_refusing;
        auto *conn = new HttpConnection(fd, *this, std::move(busy));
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
                           : routed.heavy                                  ? m_gateway.m_heavyWorkers
                                                                           : m_gateway.m_workers;
    workers.start([this, done, request = std::move(request), routed = std::move(routed)] {
        HttpResponse response = routed.work == Gateway::Routed::Work::Platform
                                    ? m_gateway.runPlatform(routed.platform)
                                    : m_gateway.runRest(request, routed.restPath, routed.caller);
        QMetaObject::invokeMethod(
            this, [done, response = std::move(response)]() mutable { done(std::move(response)); },
            Qt::QueuedConnection);
    });
}

void HttpFront::upgrade(int fd)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(fd)) {
        ::close(fd);
        delete socket;
        return;
    }
    // The head must arrive within the header timeout, as any request's.
    auto *deadline = new QTimer(socket);
    deadline->setObjectName(QLatin1String(kDeadlineName));
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    deadline->start(config().headerTimeout);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onHandshakeData(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (socket->bytesAvailable() > 0)
        onHandshakeData(socket);
}

void HttpFront::onHandshakeData(QTcpSocket *socket)
{
    // Only looked at: the WebSocket server reads the head itself.
    const QByteArray seen = socket->peek(kMaxHandshakeBytes + 1);
    const qsizetype end = seen.indexOf("\r\n\r\n");
    if (end < 0 && seen.size() <= kMaxHandshakeBytes)
        return;
    socket->disconnect(this);
    delete socket->findChild<QTimer *>(QLatin1String(kDeadlineName), Qt::FindDirectChildrenOnly);

    HttpResponse refusal;
    bool accepted = false;
    if (end < 0) {
        refusal = HttpResponse::restError(431, QStringLiteral("PGRST431"),
                                          QStringLiteral("Request header fields too large"));
    } else {
        HttpRequestParser parser(limits());
        parser.append(seen.constData(), end + 4);
        if (parser.next() != HttpRequestParser::Status::Ready) {
            refusal = parser.error();
            if (refusal.status < 400)
                refusal =
                    HttpResponse::restError(400, QStringLiteral("PGRST400"), QStringLiteral("Bad request"));
        } else {
            const HttpRequest request = parser.takeRequest();
            if (request.header("upgrade").compare("websocket", Qt::CaseInsensitive) != 0)
                refusal = m_gateway.dispatch(request); // not a WebSocket: answered as before
            else
                accepted = m_gateway.acceptsWebSocket(request, &refusal);
        }
    }
    if (!accepted) {
        socket->write(refusal.toWire(false, true));
        socket->disconnectFromHost();
        return;
    }
    // Qt reads the frames behind a relay that checks each client frame is masked.
    auto *relay = new WebSocketRelay(socket, end + 4, config().headerTimeout, this);
    QTcpSocket *serverSide = relay->takeServerSide();
    if (!serverSide) {
        delete relay;
        socket->write(busyAnswer().toWire(false, true));
        socket->disconnectFromHost();
        return;
    }
    QObject::disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    m_webSockets.handleConnection(serverSide);
}

} // namespace backend

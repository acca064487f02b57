/*
 * Listens on a loopback port and sorts connections by their first request head: a WebSocket
 * upgrade is handed to the WebSocket server, the rest is parsed here as HTTP. Bytes gather per
 * socket until a request is complete; it is then recorded, answered from the queue, the handler or
 * a 404, and announced by a signal. Everything runs through Qt signals, so the owning thread needs
 * a running event loop.
 */
#include "scripted_server.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace testsupport {

ScriptedResponse ScriptedResponse::json(int status, const QByteArray &body, const QByteArray &reason)
{
    ScriptedResponse response;
    response.status = status;
    // Without a reason the status picks one: 204 gives "OK", 503 gives "Error".
    response.reason = reason.isEmpty() ? (status < 300 ? QByteArray("OK") : QByteArray("Error")) : reason;
    response.headers.append(
        qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    response.body = body;
    return response;
}

ScriptedResponse ScriptedResponse::text(int status, const QByteArray &body, const QByteArray &reason)
{
    // Built through json() for the default reason; the header list is then replaced as a whole, so
    // no JSON content type remains.
    ScriptedResponse response = json(status, body, reason);
    response.headers = {qMakePair(QByteArray("Content-Type"), QByteArray("text/plain; charset=utf-8"))};
    return response;
}

ScriptedServer::ScriptedServer(QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this)),
      m_wsServer(new QWebSocketServer(QStringLiteral("scripted"), QWebSocketServer::NonSecureMode, this))
{
    // Port 0 lets the system choose a free port, which url() reads back. The WebSocket server does
    // not listen itself; its sockets come from onReadyRead.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &ScriptedServer::onNewConnection);
    connect(m_wsServer, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket *socket = m_wsServer->nextPendingConnection()) {
            ++wsConnections;
            socket->setParent(this);
            wsSockets.append(socket);
            connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &message) {
                // Stored before the callback and the signal, so a test woken by either already
                // finds the message in wsMessages.
                wsMessages.append(message);
                if (onWsMessage)
                    onWsMessage(socket, message);
                Q_EMIT wsMessageReceived(message);
            });
            connect(socket, &QWebSocket::disconnected, this, [this, socket] {
                wsSockets.removeAll(socket);
                socket->deleteLater();
            });
            Q_EMIT wsConnected();
        }
    });
}

ScriptedServer::~ScriptedServer() = default;

QUrl ScriptedServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()));
}

void ScriptedServer::sendWs(const QString &message)
{
    if (!wsSockets.isEmpty())
        wsSockets.last()->sendTextMessage(message);
}

void ScriptedServer::dropWs()
{
    if (!wsSockets.isEmpty())
        wsSockets.last()->abort();
}

void ScriptedServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // Counts TCP connections, not requests: two requests over one kept-alive connection add 1,
        // and an upgraded connection counts too.
        ++m_connections;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The buffers are keyed by pointer, so the entry must go with the socket; a later
            // socket at the same address would otherwise inherit its bytes.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void ScriptedServer::onReadyRead(QTcpSocket *socket)
{
    // A WebSocket upgrade goes to the WebSocket server untouched (peek, never read).
    if (!m_buffers.contains(socket)) {
        const QByteArray head = socket->peek(8192);
        // Nothing is consumed until the blank line ending the head arrives, so the next look sees
        // the head from its start.
        if (!head.contains("\r\n\r\n"))
            return;
        if (head.toLower().contains("upgrade: websocket")) {
            // Drops both handlers of this class before the handover; otherwise onReadyRead would
            // go on taking bytes meant for the WebSocket server.
            socket->disconnect(this);
            m_wsServer->handleConnection(socket);
            return;
        }
    }
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // One read may bring several requests, or part of one; what is incomplete stays in the buffer
    // for the next readyRead.
    for (;;) {
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        RecordedRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const int length = request.header("content-length").toInt();
        // The 4 is the blank line's CR LF CR LF: with the head ending at 60 and a length of 10,
        // the request is complete at 74 bytes.
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);
        requests.append(request);
        answer(socket, request);
        Q_EMIT requestReceived();
        // An aborted socket has had its buffer entry removed by the disconnected handler, so the
        // reference must not be used for another round.
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
    }
}

void ScriptedServer::answer(QTcpSocket *socket, const RecordedRequest &request)
{
    ScriptedResponse response;
    if (!m_queue.isEmpty())
        response = m_queue.takeFirst();
    else if (handler)
        response = handler(request);
    else
        response = ScriptedResponse::text(404, "no scripted answer", "Not Found");
    // The request is already recorded and the connection stays open, so the client runs into its
    // own time-out.
    if (response.silent)
        return;
    if (response.dropImmediately) {
        socket->abort();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
    for (const auto &header : response.headers)
        out += header.first + ": " + header.second + "\r\n";
    // Announces the full size even when the body is cut below: of 10 bytes 5 are sent, and the
    // client can tell that the rest is lacking.
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    if (response.dropAfterHeaders) {
        socket->write(out + response.body.left(response.body.size() / 2));
        // abort() discards unsent data, so the partial answer has to be pushed out first.
        socket->flush();
        socket->abort();
        return;
    }
    socket->write(out + response.body);
}

} // namespace testsupport

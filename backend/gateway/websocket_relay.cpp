#include "gateway/websocket_relay.h"

#include <QTcpSocket>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace backend {

namespace {

// Bytes held on each side before the relay stops reading: a peer that does not read makes the
// other side's queue grow where its owner can see it (the realtime service watches Qt's).
constexpr qint64 kWindow = 64 * 1024;

// Qt's side of the pair: a local socket, shown with the client's address so that limits counted
// per address still see it.
class PeerSocket : public QTcpSocket
{
public:
    using QTcpSocket::QTcpSocket;
    void setPeer(const QHostAddress &address, quint16 port)
    {
        setPeerAddress(address);
        setPeerPort(port);
    }
};

QByteArray protocolErrorClose()
{
    const QByteArray reason = "Unmasked client frame";
    QByteArray frame;
    frame.append(char(0x88)).append(char(2 + reason.size())); // FIN + close, unmasked, short
    frame.append(char(0x03)).append(char(0xEA));              // 1002
    return frame + reason;
}

} // namespace

WebSocketRelay::WebSocketRelay(QTcpSocket *client, qsizetype headBytes, std::chrono::milliseconds linger,
                               QObject *parent)
    : QObject(parent), m_client(client), m_headLeft(headBytes), m_linger(linger)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    auto *pairEnd = new QTcpSocket(this);
    // Parented as the client's socket was: Qt's WebSocket takes it over from here.
    auto *serverSide = new PeerSocket(parent);
    if (!pairEnd->setSocketDescriptor(fds[0]) || !serverSide->setSocketDescriptor(fds[1])) {
        delete pairEnd;
        delete serverSide;
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    serverSide->setPeer(client->peerAddress(), client->peerPort());
    m_pairEnd = pairEnd;
    m_serverSide = serverSide;
    m_client->setParent(this);
    m_client->setReadBufferSize(kWindow);
    m_pairEnd->setReadBufferSize(kWindow);

    m_lingerTimer.setSingleShot(true);
    connect(&m_lingerTimer, &QTimer::timeout, this, &WebSocketRelay::abortAll);
    connect(m_client, &QTcpSocket::readyRead, this, &WebSocketRelay::fromClient);
    connect(m_pairEnd, &QTcpSocket::bytesWritten, this, &WebSocketRelay::fromClient);
    connect(m_pairEnd, &QTcpSocket::readyRead, this, &WebSocketRelay::toClient);
    connect(m_client, &QTcpSocket::bytesWritten, this, &WebSocketRelay::toClient);
    connect(m_client, &QTcpSocket::disconnected, this, &WebSocketRelay::clientGone);
    connect(m_pairEnd, &QTcpSocket::disconnected, this, &WebSocketRelay::serverGone);
    // The head (and perhaps frames behind it) arrived before this relay did.
    QMetaObject::invokeMethod(this, &WebSocketRelay::fromClient, Qt::QueuedConnection);
}

WebSocketRelay::~WebSocketRelay()
{
    // The sockets end with this object; their last signals find no one.
    if (m_pairEnd) {
        m_client->disconnect(this);
        m_pairEnd->disconnect(this);
    }
}

QTcpSocket *WebSocketRelay::takeServerSide()
{
    return std::exchange(m_serverSide, nullptr);
}

void WebSocketRelay::fromClient()
{
    if (m_state != State::Open) {
        if (m_client->isOpen())
            m_client->readAll(); // after a failure the rest is not looked at
        return;
    }
    const bool gone = m_client->state() != QAbstractSocket::ConnectedState;
    while (m_client->bytesAvailable() > 0 && (gone || m_pairEnd->bytesToWrite() < kWindow)) {
        const QByteArray chunk = m_client->read(kWindow);
        const qsizetype head = std::min(m_headLeft, chunk.size());
        m_headLeft -= head;
        const qsizetype pass = head + m_fromClient.scan(chunk.constData() + head, chunk.size() - head);
        m_pairEnd->write(chunk.constData(), pass);
        if (m_fromClient.sawUnmasked()) {
            m_state = State::Failing;
            m_lingerTimer.start(m_linger);
            m_client->readAll();
            failWhenAtBoundary();
            return;
        }
    }
}

void WebSocketRelay::toClient()
{
    if (m_state == State::Closing) {
        if (m_pairEnd->isOpen())
            m_pairEnd->readAll(); // nothing goes out after the close
        finishIfDone();
        return;
    }
    // Once Qt's side has ended, or the connection is failing, the rest goes out whole.
    const bool all = m_state == State::Failing || m_pairEnd->state() != QAbstractSocket::ConnectedState;
    while (m_pairEnd->bytesAvailable() > 0 && (all || m_client->bytesToWrite() < kWindow)) {
        const bool failing = m_state == State::Failing;
        const QByteArray chunk = m_pairEnd->read(kWindow);
        const qsizetype head = responseHeadIn(chunk);
        const qsizetype pass = head + m_toClient.scan(chunk.constData() + head, chunk.size() - head, failing);
        m_client->write(chunk.constData(), pass);
        if (failing && m_toClient.atBoundary()) {
            m_pairEnd->readAll();
            break;
        }
    }
    failWhenAtBoundary();
    finishIfDone();
}

qsizetype WebSocketRelay::responseHeadIn(const QByteArray &chunk)
{
    // Qt's answer to the handshake comes first; frames begin after its blank line.
    static constexpr char kEnd[] = "\r\n\r\n";
    qsizetype i = 0;
    while (m_responseEndSeen < 4 && i < chunk.size()) {
        const char c = chunk[i++];
        m_responseEndSeen = c == kEnd[m_responseEndSeen] ? m_responseEndSeen + 1 : c == '\r' ? 1 : 0;
    }
    return i;
}

void WebSocketRelay::failWhenAtBoundary()
{
    if (m_state != State::Failing || m_responseEndSeen < 4 || !m_toClient.atBoundary())
        return;
    m_state = State::Closing;
    m_client->write(protocolErrorClose());
    m_client->disconnectFromHost();
    // Qt's side sees the end and lets its client go.
    m_pairEnd->abort();
    finishIfDone();
}

void WebSocketRelay::clientGone()
{
    if (m_state == State::Open) {
        // What the client sent before it went still reaches Qt, then the end does.
        fromClient();
        m_state = State::Closing;
        if (m_fromClient.sawUnmasked())
            m_pairEnd->abort();
        else
            m_pairEnd->disconnectFromHost();
        m_lingerTimer.start(m_linger);
    } else if (m_state == State::Failing) {
        m_state = State::Closing;
        m_pairEnd->abort();
    }
    finishIfDone();
}

void WebSocketRelay::serverGone()
{
    if (m_state == State::Open) {
        toClient();
        m_state = State::Closing;
        m_client->disconnectFromHost();
        m_lingerTimer.start(m_linger);
    } else if (m_state == State::Failing) {
        // Qt ended in the middle of a frame: a close frame now would land inside it.
        m_state = State::Closing;
        m_client->disconnectFromHost();
    }
    finishIfDone();
}

void WebSocketRelay::finishIfDone()
{
    if (m_client->state() == QAbstractSocket::UnconnectedState &&
        m_pairEnd->state() == QAbstractSocket::UnconnectedState)
        deleteLater();
}

void WebSocketRelay::abortAll()
{
    m_client->abort();
    m_pairEnd->abort();
    deleteLater();
}

} // namespace backend

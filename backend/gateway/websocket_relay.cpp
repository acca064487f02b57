#include "gateway/websocket_relay.h"

#include <QSocketNotifier>
#include <QTcpSocket>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace backend {

namespace {

// Bytes held on each side before the relay stops reading: a peer that does not read makes the
// other side's queue grow where its owner can see it (the realtime service watches Qt's).
constexpr qsizetype kWindow = 64 * 1024;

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

bool wouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

WebSocketRelay::WebSocketRelay(QTcpSocket *client, qsizetype headBytes, std::chrono::milliseconds linger,
                               QObject *parent)
    : QObject(parent), m_client(client), m_headLeft(headBytes), m_linger(linger)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    // Parented as the client's socket was: Qt's WebSocket takes it over from here.
    auto *serverSide = new PeerSocket(parent);
    if (!serverSide->setSocketDescriptor(fds[1])) {
        delete serverSide;
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    serverSide->setPeer(client->peerAddress(), client->peerPort());
    m_serverSide = serverSide;
    m_pairFd = fds[0];
    m_serverReadable = new QSocketNotifier(m_pairFd, QSocketNotifier::Read, this);
    m_serverWritable = new QSocketNotifier(m_pairFd, QSocketNotifier::Write, this);
    m_serverWritable->setEnabled(false);
    connect(m_serverReadable, &QSocketNotifier::activated, this, &WebSocketRelay::readServer);
    connect(m_serverWritable, &QSocketNotifier::activated, this, [this] {
        writeServer();
        fromClient(); // room again for what the client sent
    });

    m_client->setParent(this);
    m_client->setReadBufferSize(kWindow);
    m_lingerTimer.setSingleShot(true);
    connect(&m_lingerTimer, &QTimer::timeout, this, &WebSocketRelay::abortAll);
    connect(m_client, &QTcpSocket::readyRead, this, &WebSocketRelay::fromClient);
    connect(m_client, &QTcpSocket::bytesWritten, this, &WebSocketRelay::toClient);
    connect(m_client, &QTcpSocket::disconnected, this, &WebSocketRelay::clientGone);
    // The head (and perhaps frames behind it) arrived before this relay did.
    QMetaObject::invokeMethod(this, &WebSocketRelay::fromClient, Qt::QueuedConnection);
}

WebSocketRelay::~WebSocketRelay()
{
    // The client's socket ends with this object; its last signals find no one.
    m_client->disconnect(this);
    closeServer();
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
    while (m_client->bytesAvailable() > 0 && (gone || m_toServer.size() < kWindow)) {
        const QByteArray chunk = m_client->read(kWindow);
        const qsizetype head = std::min(m_headLeft, chunk.size());
        m_headLeft -= head;
        const qsizetype pass = head + m_fromClient.scan(chunk.constData() + head, chunk.size() - head);
        sendToServer(chunk.constData(), pass);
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
        m_fromServer.clear(); // nothing goes out after the close; Qt's side is read to its end
        if (serverOpen())
            m_serverReadable->setEnabled(true);
        if (m_clientEnding)
            endClient();
        finishIfDone();
        return;
    }
    // Once Qt's side has ended, or the connection is failing, the rest goes out whole.
    const bool all = m_state == State::Failing || !serverOpen();
    while (!m_fromServer.isEmpty() && (all || m_client->bytesToWrite() < kWindow)) {
        const bool failing = m_state == State::Failing;
        const QByteArray chunk = m_fromServer.left(kWindow);
        m_fromServer.remove(0, chunk.size());
        const qsizetype head = responseHeadIn(chunk);
        const qsizetype pass = head + m_toClient.scan(chunk.constData() + head, chunk.size() - head, failing);
        m_client->write(chunk.constData(), pass);
        if (failing && m_toClient.atBoundary()) {
            m_fromServer.clear();
            break;
        }
    }
    if (serverOpen())
        m_serverReadable->setEnabled(m_fromServer.size() < kWindow);
    failWhenAtBoundary();
    if (m_clientEnding)
        endClient();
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
    endClient();
    // Qt's side sees the end and lets its client go.
    closeServer();
    finishIfDone();
}

void WebSocketRelay::endClient()
{
    m_clientEnding = true;
    if (!m_lingerTimer.isActive())
        m_lingerTimer.start(m_linger);
    if (m_clientWriteEnded || m_client->state() != QAbstractSocket::ConnectedState ||
        m_client->bytesToWrite() > 0)
        return; // again when the rest has been written
    ::shutdown(int(m_client->socketDescriptor()), SHUT_WR);
    m_clientWriteEnded = true;
    m_client->readAll();
}

void WebSocketRelay::clientGone()
{
    if (m_state == State::Open) {
        // What the client sent before it went still reaches Qt, then the end does.
        fromClient();
        if (m_state == State::Open) {
            m_state = State::Closing;
            endServer();
            m_lingerTimer.start(m_linger);
        }
    }
    if (m_state == State::Failing) {
        m_state = State::Closing;
        closeServer();
    }
    finishIfDone();
}

void WebSocketRelay::serverGone()
{
    if (m_state == State::Open) {
        toClient();
        m_state = State::Closing;
        endClient();
    } else if (m_state == State::Failing) {
        toClient();
        // Still failing: Qt ended in the middle of a frame, where a close frame would land inside it.
        if (m_state == State::Failing) {
            m_state = State::Closing;
            endClient();
        }
    }
    finishIfDone();
}

void WebSocketRelay::readServer()
{
    while (serverOpen() && m_fromServer.size() < kWindow) {
        const qsizetype had = m_fromServer.size();
        m_fromServer.resize(kWindow);
        const ssize_t n = ::recv(m_pairFd, m_fromServer.data() + had, size_t(kWindow - had), MSG_DONTWAIT);
        m_fromServer.resize(had + std::max<ssize_t>(n, 0));
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && wouldBlock(errno))
            break;
        // Qt's side has closed; everything it wrote before has been read.
        closeServer();
        serverGone();
        return;
    }
    toClient();
}

void WebSocketRelay::writeServer()
{
    while (!m_toServer.isEmpty() && serverOpen() && !m_serverWriteEnded) {
        const ssize_t n = ::send(m_pairFd, m_toServer.constData(), size_t(m_toServer.size()),
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            m_toServer.remove(0, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && wouldBlock(errno)) {
            m_serverWritable->setEnabled(true);
            return;
        } else {
            // Qt's side has closed (it refused a frame): what it wrote last is still to be read.
            m_serverWriteEnded = true;
            m_toServer.clear();
        }
    }
    if (!serverOpen())
        return;
    m_serverWritable->setEnabled(false);
    if (m_toServer.isEmpty() && m_endServerWhenSent && !m_serverWriteEnded) {
        ::shutdown(m_pairFd, SHUT_WR);
        m_serverWriteEnded = true;
    }
}

void WebSocketRelay::sendToServer(const char *data, qsizetype size)
{
    if (!serverOpen() || m_serverWriteEnded || size == 0)
        return;
    m_toServer.append(data, size);
    writeServer();
}

void WebSocketRelay::endServer()
{
    m_endServerWhenSent = true;
    writeServer();
}

void WebSocketRelay::closeServer()
{
    if (!serverOpen())
        return;
    // The notifiers may be the ones whose signal is running.
    for (QSocketNotifier *notifier : {m_serverReadable, m_serverWritable}) {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    m_serverReadable = m_serverWritable = nullptr;
    ::close(m_pairFd);
    m_pairFd = -1;
    m_toServer.clear();
}

void WebSocketRelay::finishIfDone()
{
    if (!serverOpen() && m_client->state() == QAbstractSocket::UnconnectedState)
        deleteLater();
}

void WebSocketRelay::abortAll()
{
    m_client->abort();
    closeServer();
    deleteLater();
}

} // namespace backend

#include "gateway/websocket_relay.h"

#include <QSocketNotifier>
#include <QTcpSocket>
#include <cerrno>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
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

WebSocketRelay::WebSocketRelay(int clientFd, QByteArray read, qsizetype headBytes, const QString &address,
                               std::chrono::milliseconds linger, QObject *parent)
    : QObject(parent), m_clientFd(-1), m_clientRead(std::move(read)), m_headLeft(headBytes), m_linger(linger)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    // Parented as the client's connection: Qt's WebSocket takes it over from here.
    auto *serverSide = new PeerSocket(parent);
    if (!serverSide->setSocketDescriptor(fds[1])) {
        delete serverSide;
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    // The address is the one the connection was accepted with; the port only tells relays apart.
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    quint16 port = 0;
    if (::getpeername(clientFd, reinterpret_cast<sockaddr *>(&addr), &length) == 0)
        port = addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6 *>(&addr)->sin6_port)
                                          : ntohs(reinterpret_cast<const sockaddr_in *>(&addr)->sin_port);
    serverSide->setPeer(QHostAddress(address), port);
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

    m_clientFd = clientFd;
    m_clientReadable = new QSocketNotifier(m_clientFd, QSocketNotifier::Read, this);
    m_clientWritable = new QSocketNotifier(m_clientFd, QSocketNotifier::Write, this);
    m_clientWritable->setEnabled(false);
    connect(m_clientReadable, &QSocketNotifier::activated, this, &WebSocketRelay::fromClient);
    connect(m_clientWritable, &QSocketNotifier::activated, this, [this] {
        writeClient();
        toClient(); // room again for what Qt wrote
    });
    m_lingerTimer.setSingleShot(true);
    connect(&m_lingerTimer, &QTimer::timeout, this, &WebSocketRelay::abortAll);
    // The head (and perhaps frames behind it) arrived before this relay did.
    QMetaObject::invokeMethod(this, &WebSocketRelay::fromClient, Qt::QueuedConnection);
}

WebSocketRelay::~WebSocketRelay()
{
    closeClient();
    closeServer();
}

QTcpSocket *WebSocketRelay::takeServerSide()
{
    return std::exchange(m_serverSide, nullptr);
}

qint64 WebSocketRelay::heldBytes() const
{
    qint64 held = m_fromServer.size() + m_toClientBytes.size();
    int n = 0;
    if (serverOpen() && ::ioctl(m_pairFd, FIONREAD, &n) == 0)
        held += n;
    if (clientOpen() && ::ioctl(m_clientFd, SIOCOUTQ, &n) == 0)
        held += n;
    return held;
}

bool WebSocketRelay::passFromClient(const char *data, qsizetype size)
{
    if (m_state != State::Open)
        return false; // after a failure the rest is not looked at
    const qsizetype head = std::min(m_headLeft, size);
    m_headLeft -= head;
    const qsizetype pass = head + m_fromClient.scan(data + head, size - head);
    sendToServer(data, pass);
    if (!m_fromClient.sawUnmasked())
        return true;
    m_state = State::Failing;
    m_lingerTimer.start(m_linger);
    failWhenAtBoundary();
    return false;
}

void WebSocketRelay::fromClient()
{
    if (!clientOpen())
        return;
    if (!m_clientRead.isEmpty()) {
        const QByteArray read = std::exchange(m_clientRead, QByteArray());
        passFromClient(read.constData(), read.size());
    }
    char chunk[kWindow];
    while (clientOpen() && !m_clientReadEnded && (m_state != State::Open || m_toServer.size() < kWindow)) {
        const ssize_t n = ::recv(m_clientFd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            passFromClient(chunk, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && wouldBlock(errno))
            break;
        if (n == 0)
            clientEnded();
        else
            clientGone();
        return;
    }
    // A full window waits for Qt to take what is queued; the notifier would only fire again.
    if (clientOpen() && !m_clientReadEnded)
        m_clientReadable->setEnabled(m_state != State::Open || m_toServer.size() < kWindow);
}

void WebSocketRelay::clientEnded()
{
    m_clientReadEnded = true;
    m_clientReadable->setEnabled(false);
    if (m_state == State::Open) {
        if (m_headLeft == 0 && m_fromClient.atBoundary()) {
            // Between frames: Qt answers what came, then gets a close as if the client had
            // sent it, which it answers and ends the connection with.
            QByteArray close;
            close.append(char(0x88)).append(char(0x82)); // FIN + close, masked, two bytes
            close.append(4, '\0');                       // a zero mask leaves the payload as is
            close.append(char(0x03)).append(char(0xE8)); // 1000
            sendToServer(close.constData(), close.size());
        } else {
            // The client stopped inside a frame: nothing more can be answered.
            m_state = State::Closing;
            endServer();
        }
        m_lingerTimer.start(m_linger);
    }
    if (m_clientWriteEnded)
        closeClient();
    finishIfDone();
}

void WebSocketRelay::toClient()
{
    if (!clientOpen()) {
        m_fromServer.clear();
        finishIfDone();
        return;
    }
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
    while (!m_fromServer.isEmpty() && (all || m_toClientBytes.size() < kWindow)) {
        const bool failing = m_state == State::Failing;
        const QByteArray chunk = m_fromServer.left(kWindow);
        m_fromServer.remove(0, chunk.size());
        const qsizetype head = responseHeadIn(chunk);
        const qsizetype pass = head + m_toClient.scan(chunk.constData() + head, chunk.size() - head, failing);
        m_toClientBytes.append(chunk.constData(), pass);
        if (failing && m_toClient.atBoundary()) {
            m_fromServer.clear();
            break;
        }
    }
    writeClient();
    if (serverOpen())
        m_serverReadable->setEnabled(m_fromServer.size() < kWindow);
    failWhenAtBoundary();
    if (m_clientEnding)
        endClient();
    finishIfDone();
}

void WebSocketRelay::writeClient()
{
    while (clientOpen() && !m_toClientBytes.isEmpty()) {
        const ssize_t n = ::send(m_clientFd, m_toClientBytes.constData(), size_t(m_toClientBytes.size()),
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            m_toClientBytes.remove(0, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && wouldBlock(errno)) {
            m_clientWritable->setEnabled(true);
            return;
        } else {
            m_toClientBytes.clear();
            clientGone();
            return;
        }
    }
    if (clientOpen())
        m_clientWritable->setEnabled(false);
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
    m_toClientBytes += protocolErrorClose();
    writeClient();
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
    if (m_clientWriteEnded || !clientOpen() || !m_toClientBytes.isEmpty())
        return; // again when the rest has been written
    ::shutdown(m_clientFd, SHUT_WR);
    m_clientWriteEnded = true;
    if (m_clientReadEnded) {
        closeClient();
        return;
    }
    // What the client still sends is read and dropped until it closes.
    m_clientReadable->setEnabled(true);
}

void WebSocketRelay::clientGone()
{
    if (m_state == State::Open) {
        // What the client sent before it went has reached Qt; then the end does.
        m_state = State::Closing;
        endServer();
        m_lingerTimer.start(m_linger);
    }
    if (m_state == State::Failing) {
        m_state = State::Closing;
        closeServer();
    }
    closeClient();
    finishIfDone();
}

void WebSocketRelay::closeClient()
{
    if (!clientOpen())
        return;
    for (QSocketNotifier *notifier : {m_clientReadable, m_clientWritable}) {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    m_clientReadable = m_clientWritable = nullptr;
    ::close(m_clientFd);
    m_clientFd = -1;
    m_toClientBytes.clear();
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
    if (!serverOpen() && !clientOpen())
        deleteLater();
}

void WebSocketRelay::abortAll()
{
    closeClient();
    closeServer();
    deleteLater();
}

} // namespace backend

#include "gateway/http_connection.h"

#include "gateway/config.h"
#include "gateway/http_front.h"

#include <QHostAddress>
#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace backend {

namespace {

// Requests read ahead of their answers, and answer bytes waiting for a slow reader, before the
// connection stops reading and starting requests; the kernel then pushes back on the client.
constexpr int kMaxInFlight = 16;
constexpr qsizetype kMaxUnsent = 1024 * 1024;
// Requests started ahead of the answer being sent: each may hold an answer (or an open file).
constexpr int kMaxAhead = 4;
// A file's body is read this much at a time, as the client takes it; while the budgets are
// full, a connection holds only this much of its answers unsent.
constexpr qint64 kFileSlice = 256 * 1024;
constexpr qint64 kTightSlice = 16 * 1024;
// A request line that starts so is a realtime WebSocket request (followed by ' ' or '?').
constexpr char kRealtimeStart[] = "GET /realtime/v1/websocket";
constexpr qsizetype kRealtimeStartSize = sizeof(kRealtimeStart) - 1;

HttpResponse tooManyBodies()
{
    HttpResponse r =
        HttpResponse::restError(503, QStringLiteral("PGRST503"),
                                QStringLiteral("The server is receiving too many bodies, try again"));
    r.setHeader("Retry-After", "1");
    return r;
}

} // namespace

QString peerAddress(int fd)
{
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&addr), &length) != 0)
        return {};
    return QHostAddress(reinterpret_cast<const sockaddr *>(&addr)).toString();
}

QString clientGroup(const QString &peer)
{
    QHostAddress address(peer);
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return peer;
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        return QHostAddress(v4).toString();
    Q_IPV6ADDR bytes = address.toIPv6Address();
    std::fill(std::begin(bytes.c) + 8, std::end(bytes.c), quint8(0));
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
}

HttpConnection::HttpConnection(int fd, HttpFront &front, QString peer)
    : QObject(&front), m_fd(fd), m_front(front), m_parser(front.limits()), m_peer(std::move(peer)),
      m_group(clientGroup(m_peer))
{
    m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &HttpConnection::onReadable);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &HttpConnection::onWritable);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnection::onTimeout);
    updateTimer();
}

HttpConnection::HttpConnection(int fd, HttpFront &front, QString peer, HttpResponse refusal)
    : HttpConnection(fd, front, std::move(peer))
{
    m_mode = Mode::Http;
    auto pending = std::make_shared<Pending>();
    pending->response = std::move(refusal);
    pending->done = true;
    pending->close = true;
    m_queue.append(pending);
    m_lastRequest = true;
    flush();
}

HttpConnection::~HttpConnection()
{
    m_front.addHeldBodyBytes(m_group, -m_heldBody);
    if (m_fd >= 0)
        ::close(m_fd);
    m_front.released();
}

void HttpConnection::onReadable()
{
    if (m_mode == Mode::Closing) {
        // The answer is out; what the client still sends is read and dropped until it closes.
        char sink[16384];
        for (;;) {
            const ssize_t n = ::recv(m_fd, sink, sizeof sink, 0);
            if (n > 0)
                continue;
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            closeNow();
            return;
        }
    }
    if (m_mode == Mode::Sniffing && !sniff())
        return;
    if (m_mode == Mode::Http)
        readInput();
}

bool HttpConnection::sniff()
{
    // Bytes are taken as they come, never only peeked at (which leaves the socket readable and
    // would have to be looked at again and again): a realtime request's head is gathered here.
    bool ended = false;
    while (m_sniffed.size() <= HttpFront::kMaxHandshakeBytes) {
        char chunk[4096];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            m_sniffed.append(chunk, n);
            if (std::memcmp(m_sniffed.constData(), kRealtimeStart,
                            size_t(std::min<qsizetype>(m_sniffed.size(), kRealtimeStartSize))) != 0)
                break; // an ordinary request: the parser takes it from here
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n < 0) {
            closeNow();
            return false;
        }
        ended = true;
        break;
    }
    const bool realtimeStart =
        std::memcmp(m_sniffed.constData(), kRealtimeStart,
                    size_t(std::min<qsizetype>(m_sniffed.size(), kRealtimeStartSize))) == 0;
    if (realtimeStart && m_sniffed.size() <= kRealtimeStartSize) {
        if (ended)
            closeNow();
        return false; // too few bytes to tell
    }
    if (realtimeStart && (m_sniffed[kRealtimeStartSize] == ' ' || m_sniffed[kRealtimeStartSize] == '?')) {
        if (!m_sniffed.contains("\r\n\r\n") && m_sniffed.size() <= HttpFront::kMaxHandshakeBytes) {
            if (ended)
                closeNow();
            return false; // the rest of the head is still to come
        }
        const int fd = m_fd;
        m_fd = -1;
        delete m_readNotifier;
        delete m_writeNotifier;
        m_readNotifier = m_writeNotifier = nullptr;
        m_timer.stop();
        m_front.upgrade(fd, std::exchange(m_sniffed, QByteArray()), m_peer);
        deleteLater();
        return false;
    }
    m_mode = Mode::Http;
    m_parser.append(m_sniffed.constData(), m_sniffed.size());
    m_sniffed = QByteArray();
    if (ended) {
        m_peerClosed = true;
        m_readNotifier->setEnabled(false);
        processInput();
        return false;
    }
    return true;
}

void HttpConnection::readInput()
{
    char chunk[65536];
    // A bounded number of reads per wake-up, so one fast client cannot starve the others.
    for (int i = 0; i < 16 && mayParse(); ++i) {
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            m_parser.append(chunk, n);
            if (n < ssize_t(sizeof chunk))
                break;
            continue;
        }
        if (n == 0) {
            m_peerClosed = true;
            m_readNotifier->setEnabled(false);
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        closeNow();
        return;
    }
    processInput();
}

bool HttpConnection::mayParse() const
{
    return !m_lastRequest && m_queue.size() < kMaxInFlight && answerBytes() < kMaxUnsent;
}

qint64 HttpConnection::answerBytes() const
{
    qint64 n = m_out.size() - m_outPos;
    for (const auto &p : m_queue)
        if (p->done)
            n += p->response.body.size();
    return n;
}

bool HttpConnection::budgetsFull() const
{
    const GatewayConfig &config = m_front.config();
    return m_front.heldBodyBytes(m_group) >= config.maxHeldBodyBytesPerAddress ||
           m_front.heldBodyBytes() >= config.maxHeldBodyBytes;
}

bool HttpConnection::roomToStart()
{
    int ahead = 0;
    for (const auto &p : m_queue)
        ahead += p->started ? 1 : 0;
    const qint64 unsent = answerBytes();
    // What goes out makes room, and starts the rest.
    if (ahead >= kMaxAhead || unsent >= kMaxUnsent)
        return false;
    // A client that has taken all its answers always goes on, whatever others hold.
    if (unsent == 0 || !budgetsFull())
        return true;
    if (!m_waitingForRoom) {
        m_waitingForRoom = true;
        m_front.waitForRoom(this);
    }
    return false;
}

void HttpConnection::resume()
{
    m_waitingForRoom = false;
    processInput();
}

void HttpConnection::processInput()
{
    if (m_processing || m_mode != Mode::Http)
        return;
    m_processing = true;
    const QPointer<HttpConnection> self(this);
    while (mayParse()) {
        const HttpRequestParser::Status status = m_parser.next();
        if (status == HttpRequestParser::Status::NeedMore)
            break;
        auto pending = std::make_shared<Pending>();
        m_queue.append(pending);
        if (status == HttpRequestParser::Status::Failed) {
            pending->response = m_parser.error();
            pending->done = true;
            pending->close = true;
            m_lastRequest = true;
            break;
        }
        HttpRequest request = m_parser.takeRequest();
        request.peer = m_peer;
        pending->bodyBytes = request.body.size();
        m_queuedBody += pending->bodyBytes;
        pending->head = request.method == "HEAD";
        pending->safe = request.method == "GET" || request.method == "HEAD" || request.method == "OPTIONS";
        pending->request = std::move(request);
        pending->close = !m_parser.keepAlive();
        m_lastRequest = pending->close;
        // A body that came whole in one read is held as long as one that came in many: past the
        // budgets it is refused the same way, though the connection may go on.
        reportHeld();
        if (overBudget(pending->bodyBytes)) {
            m_queuedBody -= std::exchange(pending->bodyBytes, 0);
            pending->request = HttpRequest();
            pending->response = tooManyBodies();
            pending->done = true;
            reportHeld();
        }
        // The head is in: its time-out ends here, and a request being answered is never cut off.
        if (m_timerKind == Timer::Header) {
            m_timerKind = Timer::None;
            m_timer.stop();
        }
    }
    startReady();
    if (!self || m_mode != Mode::Http)
        return; // the answer could not be sent: the connection is gone
    m_processing = false;
    accountBody();
    m_paused = !m_lastRequest && !mayParse();
    if (m_readNotifier)
        m_readNotifier->setEnabled(!m_peerClosed && mayParse());
    // The client sent its last bytes: a request cut short cannot be answered.
    if (m_peerClosed && m_queue.isEmpty() && m_out.isEmpty()) {
        closeNow();
        return;
    }
    flush();
}

void HttpConnection::startReady()
{
    if (m_mode != Mode::Http)
        return;
    if (m_starting) {
        m_startAgain = true; // an answer came at once; the caller walks the queue again
        return;
    }
    m_starting = true;
    const QPointer<HttpConnection> self(this);
    do {
        m_startAgain = false;
        bool unfinished = false, unfinishedWrite = false;
        const QList<std::shared_ptr<Pending>> queue = m_queue;
        for (const std::shared_ptr<Pending> &p : queue) {
            if (p->done)
                continue;
            if (!p->started && (p->safe ? !unfinishedWrite : !unfinished) && roomToStart()) {
                p->started = true;
                // From here the front counts its body, until it is answered.
                m_queuedBody -= std::exchange(p->bodyBytes, 0);
                m_front.serve(std::move(p->request), [self, p](HttpResponse response) {
                    p->response = std::move(response);
                    p->done = true;
                    if (self) {
                        self->flush();
                        if (self)
                            self->startReady();
                    }
                });
                if (!self || m_mode != Mode::Http)
                    return;
            }
            if (!p->done) {
                unfinished = true;
                unfinishedWrite = unfinishedWrite || !p->safe;
            }
        }
    } while (m_startAgain);
    m_starting = false;
    reportHeld();
}

void HttpConnection::flush()
{
    if (m_mode != Mode::Http)
        return;
    writeOut();
}

bool HttpConnection::fillOut()
{
    if (m_outPos > 0 && m_outPos * 2 >= m_out.size()) {
        m_out.remove(0, m_outPos);
        m_outPos = 0;
    }
    // Past the budgets of its address or of the gateway, a connection holds a little at a time.
    const bool tight = budgetsFull();
    const qint64 bound = tight ? 1 : kMaxUnsent;
    while (m_out.size() - m_outPos < bound) {
        if (m_file) {
            const qint64 left = m_file->size() - m_fileSent;
            if (left > 0) {
                const QByteArray slice = m_file->read(m_fileSent, std::min(left, tight ? kTightSlice : kFileSlice));
                if (slice.isEmpty())
                    return false;
                m_out += slice;
                m_fileSent += slice.size();
                continue;
            }
            m_file.reset();
        }
        if (m_closeAfterWrite || m_queue.isEmpty() || !m_queue.first()->done)
            break;
        const std::shared_ptr<Pending> p = m_queue.takeFirst();
        m_out += p->response.toWire(p->head, p->close);
        if (p->response.streamsFile(p->head)) {
            m_file = p->response.file;
            m_fileSent = 0;
        }
        if (p->close) {
            m_closeAfterWrite = true;
            m_queue.clear();
        }
    }
    // The interim answer of the request being read comes after the answers of those before it.
    if (m_queue.isEmpty() && !m_file && !m_closeAfterWrite && m_parser.continueDue()) {
        m_out += "HTTP/1.1 100 Continue\r\n\r\n";
        m_parser.continueSent();
    }
    return true;
}

void HttpConnection::writeOut()
{
    for (;;) {
        if (!fillOut()) {
            closeNow(); // the file ended early: its announced length cannot be kept
            return;
        }
        if (m_outPos >= m_out.size())
            break;
        const ssize_t n =
            ::send(m_fd, m_out.constData() + m_outPos, size_t(m_out.size() - m_outPos), MSG_NOSIGNAL);
        if (n > 0) {
            m_outPos += n;
            m_sent += n;
            if (m_timerKind == Timer::Idle)
                m_timer.start(m_front.config().idleTimeout);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writeNotifier->setEnabled(true);
            reportHeld();
            updateTimer();
            startLater();
            return;
        }
        closeNow();
        return;
    }
    m_out.clear();
    m_outPos = 0;
    m_writeNotifier->setEnabled(false);
    reportHeld();
    if (m_closeAfterWrite || (m_peerClosed && m_queue.isEmpty())) {
        closeGracefully();
        return;
    }
    // Room again: go on with requests that were read ahead, from the event loop so a long
    // pipeline does not nest calls.
    if (m_paused && mayParse()) {
        m_paused = false;
        QMetaObject::invokeMethod(this, &HttpConnection::processInput, Qt::QueuedConnection);
    }
    startLater();
    updateTimer();
}

void HttpConnection::startLater()
{
    // Requests held back while answers waited may start now that some have gone out.
    bool unstarted = false;
    for (const auto &p : m_queue)
        unstarted = unstarted || !p->started;
    if (!unstarted || m_startQueued || m_waitingForRoom || answerBytes() >= kMaxUnsent)
        return;
    m_startQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_startQueued = false;
            startReady();
        },
        Qt::QueuedConnection);
}

void HttpConnection::onWritable()
{
    writeOut();
}

void HttpConnection::updateTimer()
{
    if (m_mode == Mode::Closing || m_fd < 0)
        return;
    Timer want = Timer::None;
    bool busy = false;
    for (const auto &p : m_queue)
        busy = busy || !p->done;
    if (m_mode == Mode::Sniffing || (m_parser.inProgress() && mayParse()))
        want = Timer::Header;
    else if (m_writeNotifier && m_writeNotifier->isEnabled())
        want = Timer::Sending;
    else if (!busy)
        want = Timer::Idle;
    if (want == m_timerKind)
        return;
    m_timerKind = want;
    if (want == Timer::Header) {
        m_timer.start(m_front.config().headerTimeout);
    } else if (want == Timer::Sending) {
        m_sendClock.start();
        m_sendJudged = m_sent;
        m_timer.start(m_front.config().headerTimeout);
    } else if (want == Timer::Idle) {
        m_timer.start(m_front.config().idleTimeout);
    } else {
        m_timer.stop();
    }
}

void HttpConnection::onTimeout()
{
    // A body is given time as long as it keeps the minimum rate since it was last judged: most
    // of a body sent at once, then a byte now and then, does not hold a connection (and its
    // memory) for long.
    if (m_timerKind == Timer::Header && m_mode == Mode::Http && m_parser.readingBody() &&
        m_bodyClock.isValid() &&
        (m_parser.heldBytes() - m_bodyJudged) * 1000 >=
            m_front.config().bodyMinBytesPerSecond * m_bodyClock.elapsed()) {
        m_bodyJudged = m_parser.heldBytes();
        m_bodyClock.start();
        m_timer.start(m_front.config().headerTimeout);
        return;
    }
    // Answers waiting for a client that reads them: as with a body, it must keep the minimum
    // rate over each interval, or one that takes a byte now and then holds its buffers forever.
    if (m_timerKind == Timer::Sending &&
        (m_sent - m_sendJudged) * 1000 >= m_front.config().sendMinBytesPerSecond * m_sendClock.elapsed()) {
        m_sendJudged = m_sent;
        m_sendClock.start();
        m_timer.start(m_front.config().headerTimeout);
        return;
    }
    closeNow();
}

void HttpConnection::accountBody()
{
    const bool reading = m_mode == Mode::Http && m_parser.readingBody();
    if (reading && !m_bodyClock.isValid()) {
        m_bodyClock.start();
        m_bodyJudged = 0;
    } else if (!reading) {
        m_bodyClock.invalidate();
    }
    reportHeld();
    if (!overBudget(reading ? m_parser.heldBytes() : 0))
        return;
    m_parser.abandon();
    reportHeld();
    m_bodyClock.invalidate();
    auto pending = std::make_shared<Pending>();
    pending->response = tooManyBodies();
    pending->done = true;
    pending->close = true;
    m_queue.append(pending);
    m_lastRequest = true;
    if (m_readNotifier)
        m_readNotifier->setEnabled(false);
}

bool HttpConnection::overBudget(qint64 bodyBytes) const
{
    // Small bodies count, but are never the ones refused: large ones give way.
    const GatewayConfig &config = m_front.config();
    return bodyBytes > config.smallBodyBytes &&
           (m_front.heldBodyBytes() > config.maxHeldBodyBytes ||
            m_front.heldBodyBytes(m_group) > config.maxHeldBodyBytesPerAddress);
}

void HttpConnection::reportHeld()
{
    const qint64 held = (m_mode == Mode::Http && m_parser.readingBody() ? m_parser.heldBytes() : 0) +
                        m_queuedBody + (m_fd >= 0 ? answerBytes() : 0);
    m_front.addHeldBodyBytes(m_group, held - m_heldBody);
    m_heldBody = held;
}

void HttpConnection::closeGracefully()
{
    if (m_peerClosed) {
        closeNow();
        return;
    }
    ::shutdown(m_fd, SHUT_WR);
    m_mode = Mode::Closing;
    m_timerKind = Timer::Closing;
    m_timer.start(m_front.config().headerTimeout);
    m_writeNotifier->setEnabled(false);
    m_readNotifier->setEnabled(true);
}

void HttpConnection::closeNow()
{
    if (m_fd < 0)
        return;
    delete m_readNotifier;
    delete m_writeNotifier;
    m_readNotifier = m_writeNotifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
    m_mode = Mode::Closing;
    m_timer.stop();
    m_queue.clear();
    m_queuedBody = 0;
    m_front.addHeldBodyBytes(m_group, -m_heldBody);
    m_heldBody = 0;
    deleteLater();
}

} // namespace backend

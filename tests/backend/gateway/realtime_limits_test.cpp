// Realtime sockets that misbehave: a subscriber that stops reading, oversized or numerous
// filters, silence without heartbeats and unmasked client frames. The client here writes its
// frames by hand on a plain socket so that it can do what a well-behaved library would not.
#include "backend_fixture.h"
#include "gateway_client.h"
#include "raw_client.h"
#include "test_schema.h"

#include "gateway/gateway.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QWebSocketProtocol>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

class RawWebSocket
{
public:
    // `receiveBuffer` > 0 keeps the kernel's receive window that small; `source` is the loopback
    // address the connection comes from.
    explicit RawWebSocket(int receiveBuffer = 0, const QByteArray &query = {}, const char *source = nullptr)
    {
        auto &b = testsupport::Backend::instance();
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        if (source) {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            ::inet_pton(AF_INET, source, &from.sin_addr);
            if (::bind(m_fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0)
                return;
        }
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(quint16(b.url().port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
            return;
        writeAll(handshake(query));
        readHandshakeAnswer();
    }
    // A connection handed to realtime as if accepted from `address`, which no socket of this
    // machine has (another IPv6 address): one end of a socket pair stands for it.
    struct Adopted
    {
    };
    RawWebSocket(Adopted, const QString &address)
    {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
            return;
        m_fd = pair[0];
        const int gatewaySide = pair[1];
        ::fcntl(gatewaySide, F_SETFL, ::fcntl(gatewaySide, F_GETFL) | O_NONBLOCK);
        const QByteArray request = handshake({});
        testsupport::Backend::instance().onGateway([&](backend::Gateway &gw) {
            gw.realtime().adopt(gatewaySide, request, request.size(), address);
        });
        readHandshakeAnswer();
    }
    static QByteArray handshake(const QByteArray &query)
    {
        const QByteArray q = query.isEmpty()
                                 ? "apikey=" + testsupport::Backend::instance().publishableKey().toUtf8() + "&vsn=2.0.0"
                                 : query;
        return "GET /realtime/v1/websocket?" + q +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    }
    void readHandshakeAnswer()
    {
        QElapsedTimer t;
        t.start();
        while (!m_in.contains("\r\n\r\n") && t.elapsed() < 10000 && receive(100)) {
        }
        const qsizetype end = m_in.indexOf("\r\n\r\n");
        m_status = m_in.left(end).split(' ').value(1).toInt();
        m_open = end > 0 && m_in.startsWith("HTTP/1.1 101");
        m_in.remove(0, end + 4);
    }
    ~RawWebSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_open; }
    int status() const { return m_status; } // of the answer to the handshake

    void sendText(const QByteArray &text, bool masked = true) { sendBytes(frame(0x1, text, masked)); }
    void sendBytes(const QByteArray &bytes) { writeAll(bytes); }
    // Nothing more from this side; the answers may still be read.
    void halfClose() { ::shutdown(m_fd, SHUT_WR); }
    void setNoDelay()
    {
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }

    // One frame as a client would write it (or, unmasked, as it must not).
    static QByteArray frame(int opcode, const QByteArray &payload, bool masked = true, bool fin = true)
    {
        QByteArray out;
        out.append(char((fin ? 0x80 : 0) | opcode));
        const quint8 maskBit = masked ? 0x80 : 0;
        if (payload.size() < 126) {
            out.append(char(maskBit | quint8(payload.size())));
        } else if (payload.size() < 65536) {
            out.append(char(maskBit | 126));
            out.append(char(payload.size() >> 8)).append(char(payload.size() & 0xff));
        } else {
            out.append(char(maskBit | 127));
            for (int i = 7; i >= 0; --i)
                out.append(char((quint64(payload.size()) >> (8 * i)) & 0xff));
        }
        QByteArray body = payload;
        if (masked) {
            const quint32 key = QRandomGenerator::global()->generate();
            const char k[4] = {char(key >> 24), char(key >> 16), char(key >> 8), char(key)};
            out.append(k, 4);
            for (qsizetype i = 0; i < body.size(); ++i)
                body[i] = char(body[i] ^ k[i % 4]);
        }
        return out + body;
    }

    // The next frame's opcode and payload; opcode -1 when none came in time or the peer closed.
    QPair<int, QByteArray> readFrame(int timeoutMs = 10000)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            if (m_in.size() >= 2) {
                const int opcode = quint8(m_in[0]) & 0x0f;
                qint64 length = quint8(m_in[1]) & 0x7f;
                qsizetype header = 2;
                if (length == 126 && m_in.size() >= 4) {
                    length = (qint64(quint8(m_in[2])) << 8) | quint8(m_in[3]);
                    header = 4;
                } else if (length == 127 && m_in.size() >= 10) {
                    length = 0;
                    for (int i = 0; i < 8; ++i)
                        length = (length << 8) | quint8(m_in[2 + i]);
                    header = 10;
                }
                if ((quint8(m_in[1]) & 0x7f) < 126 || header > 2) {
                    if (m_in.size() >= header + length) {
                        const QByteArray payload = m_in.mid(header, length);
                        m_in.remove(0, header + length);
                        if (opcode == 8 && payload.size() >= 2)
                            m_closeCode = (quint8(payload[0]) << 8) | quint8(payload[1]);
                        return {opcode, payload};
                    }
                }
            }
            if (t.elapsed() > timeoutMs || !receive(100))
                return {-1, {}};
        }
    }
    // Reads frames until a text frame whose event is `event`; empty when none came.
    QJsonArray waitForEvent(const QString &event, int timeoutMs = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            const auto [opcode, payload] = readFrame(int(timeoutMs - t.elapsed()));
            if (opcode < 0)
                return {};
            const QJsonArray a = QJsonDocument::fromJson(payload).array();
            if (opcode == 1 && a.at(3).toString() == event)
                return a;
        }
        return {};
    }
    // Whether the gateway closed the connection (a close frame or the end of the stream) in time.
    bool waitClosed(int timeoutMs = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            const auto [opcode, payload] = readFrame(int(timeoutMs - t.elapsed()));
            if (opcode == 8 || m_closed)
                return true;
            if (opcode < 0 && !m_closed && t.elapsed() >= timeoutMs)
                return false;
        }
        return m_closed;
    }
    int closeCode() const { return m_closeCode; }
    // Whether the gateway ended the stream in time (reading and dropping what came before).
    bool waitEnd(int timeoutMs = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (!m_closed && t.elapsed() < timeoutMs) {
            receive(100);
            m_in.clear();
        }
        return m_closed;
    }

private:
    void writeAll(const QByteArray &bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += n;
        }
    }
    // Waits up to ms for bytes; false once the peer has closed.
    bool receive(int ms)
    {
        if (m_closed)
            return false;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return true;
        char chunk[65536];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            m_closed = true;
            return false;
        }
        m_in.append(chunk, n);
        return true;
    }

    int m_fd = -1;
    int m_status = 0;
    bool m_open = false;
    bool m_closed = false;
    int m_closeCode = 0;
    QByteArray m_in;
};

QByteArray joinFrame(const QString &topic, const QString &token, const QJsonArray &changes,
                     const QString &ref = QStringLiteral("1"))
{
    QJsonObject payload{{"config", QJsonObject{{"postgres_changes", changes}}}};
    if (!token.isEmpty())
        payload.insert("access_token", token);
    return QJsonDocument(QJsonArray{ref, ref, topic, "phx_join", payload}).toJson(QJsonDocument::Compact);
}

int realtimeClients()
{
    int n = 0;
    testsupport::Backend::instance().onGateway([&](backend::Gateway &gw) { n = gw.realtime().clientCount(); });
    return n;
}

class RealtimeLimitsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Backend::instance().resetDatabase();
        createTestSchema();
        ASSERT_TRUE(waitUntil([] { return realtimeClients() == 0; }, 10000));
    }
    // Caps what the gateway holds for each subscriber (TearDown puts the default back).
    static void capQueuedBytes(qint64 bytes)
    {
        testsupport::Backend::instance().onGateway([bytes](backend::Gateway &gw) {
            gw.adjustConfig([bytes](backend::GatewayConfig &c) { c.realtimeMaxQueuedBytes = bytes; });
        });
    }
    // Joins the socket to every change of gw_notes as the user; true once the gateway said ok.
    static bool joinNotes(RawWebSocket &socket, const testsupport::TestUser &user)
    {
        socket.sendText(joinFrame(QStringLiteral("realtime:notes"), user.accessToken,
                                  {QJsonObject{{"event", "*"}, {"schema", "public"}, {"table", "gw_notes"}}}));
        return socket.waitForEvent(QStringLiteral("phx_reply")).at(4).toObject()["status"].toString() ==
               QLatin1String("ok");
    }
    void TearDown() override
    {
        testsupport::Backend::instance().onGateway([](backend::Gateway &gw) {
            gw.adjustConfig([](backend::GatewayConfig &c) {
                const backend::GatewayConfig defaults;
                c.realtimeMaxQueuedBytes = defaults.realtimeMaxQueuedBytes;
                c.realtimeMaxChannelsPerCaller = defaults.realtimeMaxChannelsPerCaller;
                c.realtimeHeartbeatTimeout = defaults.realtimeHeartbeatTimeout;
                c.memoryTrimDelay = defaults.memoryTrimDelay;
                c.realtimeMaxSocketsPerAddress = defaults.realtimeMaxSocketsPerAddress;
                c.descriptorsKeptFromRealtime = defaults.descriptorsKeptFromRealtime;
                c.realtimeMaxBindingsPerChannel = defaults.realtimeMaxBindingsPerChannel;
                c.realtimeMaxBindingsPerCaller = defaults.realtimeMaxBindingsPerCaller;
                c.realtimeMaxBindingsPerAddress = defaults.realtimeMaxBindingsPerAddress;
            });
        });
    }
};

TEST_F(RealtimeLimitsTest, SubscriberThatStopsReadingIsClosed)
{
    auto &b = testsupport::Backend::instance();
    const testsupport::TestUser user = b.createUser(QStringLiteral("customer"));
    capQueuedBytes(256 * 1024);
    RawWebSocket stuck(4096);
    ASSERT_TRUE(stuck.isOpen());
    ASSERT_TRUE(joinNotes(stuck, user));
    ASSERT_EQ(realtimeClients(), 1);

    // About 12 MB of changes, far past what the kernel buffers for a socket that reads nothing.
    b.sql(QStringLiteral("INSERT INTO gw_notes (owner, body) SELECT $1::uuid, repeat('x', 65536) "
                         "FROM generate_series(1, 190)"),
          {user.id});
    EXPECT_TRUE(waitUntil([] { return realtimeClients() == 0; }, 30000));
    const Reply r = call("GET", QStringLiteral("/rest/v1/gw_items?select=id&id=eq.1"));
    EXPECT_EQ(r.status, 200);
}

// What waits behind the relay (in it, in the socket pair, in the connection's send queue) is the
// subscriber's too: a cap below what those hold together still drops one that reads nothing.
TEST_F(RealtimeLimitsTest, EverythingHeldForASubscriberCountsTowardItsCap)
{
    auto &b = testsupport::Backend::instance();
    const testsupport::TestUser user = b.createUser(QStringLiteral("customer"));
    capQueuedBytes(64 * 1024);
    RawWebSocket stuck(4096);
    ASSERT_TRUE(stuck.isOpen());
    ASSERT_TRUE(joinNotes(stuck, user));
    RawWebSocket reader;
    ASSERT_TRUE(reader.isOpen());
    ASSERT_TRUE(joinNotes(reader, user));

    // About 200 KB of changes, three times the cap, in batches smaller than it: each has left
    // Qt's buffer for the relay (the reader has had it) before the next comes.
    for (int i = 0; i < 10 && realtimeClients() == 2; ++i) {
        b.sql(QStringLiteral("INSERT INTO gw_notes (owner, body) SELECT $1::uuid, repeat('x', 1500) "
                             "FROM generate_series(1, 12)"),
              {user.id});
        for (int n = 0; n < 12; ++n)
            ASSERT_FALSE(reader.waitForEvent(QStringLiteral("postgres_changes")).isEmpty()) << i << ' ' << n;
    }
    EXPECT_TRUE(waitUntil([] { return realtimeClients() == 1; }, 30000)) << "the stuck subscriber is dropped";
    EXPECT_TRUE(stuck.waitEnd(30000)) << "its connection is closed";
    // The others are served meanwhile.
    reader.sendText(R"([null,"7","phoenix","heartbeat",{}])");
    EXPECT_EQ(reader.waitForEvent(QStringLiteral("phx_reply")).at(1).toString(), "7");
    const Reply r = call("GET", QStringLiteral("/rest/v1/gw_items?select=id&id=eq.1"));
    EXPECT_EQ(r.status, 200);
}

// Realtime's work (row-rule checks, frames, writes) has a thread of its own: with that thread
// held up and a burst of changes waiting for a subscriber that reads nothing, REST and auth are
// still answered; once it runs again the subscriber is closed at its cap.
TEST_F(RealtimeLimitsTest, RestIsAnsweredWhileRealtimeIsBusyAndTheStuckSubscriberIsClosed)
{
    auto &b = testsupport::Backend::instance();
    const testsupport::TestUser user = b.createUser(QStringLiteral("customer"));
    capQueuedBytes(256 * 1024);
    RawWebSocket stuck(4096);
    ASSERT_TRUE(stuck.isOpen());
    ASSERT_TRUE(joinNotes(stuck, user));

    auto held = std::make_shared<QSemaphore>();
    auto holding = std::make_shared<QSemaphore>();
    b.onGateway([&](backend::Gateway &gw) {
        QMetaObject::invokeMethod(
            &gw.realtime(),
            [held, holding] {
                holding->release();
                // Bounded, so that a failing test cannot hang the program.
                held->tryAcquire(1, 60000);
            },
            Qt::QueuedConnection);
    });
    ASSERT_TRUE(holding->tryAcquire(1, 10000));
    // About 3 MB of changes for the subscriber, twelve times its cap, while realtime is held up.
    b.sql(QStringLiteral("INSERT INTO gw_notes (owner, body) SELECT $1::uuid, repeat('x', 16384) "
                         "FROM generate_series(1, 190)"),
          {user.id});
    EXPECT_EQ(call("GET", QStringLiteral("/rest/v1/gw_items?select=id&id=eq.1")).status, 200);
    EXPECT_EQ(call("GET", QStringLiteral("/auth/v1/user"), {}, user.accessToken).status, 200);
    EXPECT_EQ(realtimeClients(), 1);

    held->release();
    EXPECT_TRUE(waitUntil([] { return realtimeClients() == 0; }, 30000)) << "closed at its cap";
    EXPECT_TRUE(stuck.waitEnd(30000));
    EXPECT_EQ(call("GET", QStringLiteral("/rest/v1/gw_items?select=id&id=eq.1")).status, 200);
}

QString replyStatus(RawWebSocket &ws)
{
    return ws.waitForEvent(QStringLiteral("phx_reply")).at(4).toObject()["status"].toString();
}

QJsonArray filtered(const QString &filter)
{
    return {QJsonObject{{"event", "*"}, {"schema", "public"}, {"table", "gw_items"}, {"filter", filter}}};
}

TEST_F(RealtimeLimitsTest, FiltersAreBounded)
{
    RawWebSocket ws;
    ASSERT_TRUE(ws.isOpen());
    auto inList = [](int n) {
        QStringList values;
        for (int i = 0; i < n; ++i)
            values.append(QString::number(i));
        return QStringLiteral("id=in.(") + values.join(QLatin1Char(',')) + QLatin1Char(')');
    };
    struct Case
    {
        const char *name;
        QString filter;
        const char *status;
    } cases[] = {
        {"100 values", inList(100), "ok"},
        {"101 values", inList(101), "error"},
        {"a value of 8 KB", QStringLiteral("name=eq.") + QString(8 * 1024, QLatin1Char('v')), "error"},
        {"930 KB of values", QStringLiteral("name=in.(") + QString(930 * 1024, QLatin1Char('v')) + ")", "error"},
        {"a plain filter", QStringLiteral("name=eq.tea"), "ok"},
    };
    int ref = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++ref;
        ws.sendText(joinFrame(QStringLiteral("realtime:f%1").arg(ref), {}, filtered(c.filter),
                              QString::number(ref)));
        EXPECT_EQ(replyStatus(ws), c.status);
    }
    EXPECT_EQ(call("GET", QStringLiteral("/rest/v1/gw_items?select=id&id=eq.1")).status, 200);
}

TEST_F(RealtimeLimitsTest, ChannelsAreCountedPerCallerOverAllSockets)
{
    auto &b = testsupport::Backend::instance();
    b.onGateway([](backend::Gateway &gw) {
        gw.adjustConfig([](backend::GatewayConfig &c) { c.realtimeMaxChannelsPerCaller = 5; });
    });
    // Two anonymous sockets from one address share the cap.
    RawWebSocket first, second;
    ASSERT_TRUE(first.isOpen() && second.isOpen());
    for (int i = 0; i < 3; ++i) {
        first.sendText(joinFrame(QStringLiteral("realtime:a%1").arg(i), {}, {}, QString::number(i)));
        ASSERT_EQ(replyStatus(first), "ok");
    }
    for (int i = 0; i < 2; ++i) {
        second.sendText(joinFrame(QStringLiteral("realtime:b%1").arg(i), {}, {}, QString::number(i)));
        ASSERT_EQ(replyStatus(second), "ok");
    }
    second.sendText(joinFrame(QStringLiteral("realtime:b2"), {}, {}, QStringLiteral("2")));
    const QJsonArray refused = second.waitForEvent(QStringLiteral("phx_reply"));
    EXPECT_EQ(refused.at(4).toObject()["status"].toString(), "error");
    EXPECT_EQ(refused.at(4).toObject()["response"].toObject()["reason"].toString(),
              "ChannelRateLimitReached: Too many channels");

    // A signed-in user is counted on its own.
    const testsupport::TestUser user = b.createUser(QStringLiteral("customer"));
    second.sendText(joinFrame(QStringLiteral("realtime:mine"), user.accessToken, {}, QStringLiteral("3")));
    EXPECT_EQ(replyStatus(second), "ok");

    // A channel left on one socket makes room on the other.
    first.sendText(R"(["0","9","realtime:a0","phx_leave",{}])");
    EXPECT_EQ(replyStatus(first), "ok");
    second.sendText(joinFrame(QStringLiteral("realtime:b2"), {}, {}, QStringLiteral("4")));
    EXPECT_EQ(replyStatus(second), "ok");
}

TEST_F(RealtimeLimitsTest, SilentSocketsAreClosed)
{
    testsupport::Backend::instance().onGateway([](backend::Gateway &gw) {
        gw.adjustConfig([](backend::GatewayConfig &c) { c.realtimeHeartbeatTimeout = 300ms; });
    });
    RawWebSocket silent;
    ASSERT_TRUE(silent.isOpen());
    EXPECT_TRUE(silent.waitClosed(20000));
    EXPECT_TRUE(waitUntil([] { return realtimeClients() == 0; }, 10000));
}

} // namespace

namespace {

QByteArray heartbeat(const QByteArray &ref, const QByteArray &pad = {})
{
    return R"([null,")" + ref + R"(","phoenix","heartbeat",{"pad":")" + pad + R"("}])";
}

TEST_F(RealtimeLimitsTest, UnmaskedClientFrameFailsTheConnection)
{
    RawWebSocket ws;
    ASSERT_TRUE(ws.isOpen());
    ws.sendText(heartbeat("1"));
    ASSERT_EQ(replyStatus(ws), "ok") << "a masked frame is served";
    ASSERT_EQ(realtimeClients(), 1);

    ws.sendText(heartbeat("2"), false);
    EXPECT_TRUE(ws.waitClosed());
    EXPECT_EQ(ws.closeCode(), QWebSocketProtocol::CloseCodeProtocolError);
    EXPECT_TRUE(ws.waitEnd()) << "the connection itself is closed";
    EXPECT_TRUE(waitUntil([] { return realtimeClients() == 0; }, 10000));
    EXPECT_EQ(call("GET", QStringLiteral("/rest/v1/gw_items?select=id&id=eq.1")).status, 200);
}

TEST_F(RealtimeLimitsTest, UnmaskedFrameAfterMaskedOnesInOneWriteFailsTheConnection)
{
    RawWebSocket ws;
    ASSERT_TRUE(ws.isOpen());
    // Half of a fragmented message, then an unmasked continuation behind it.
    ws.sendBytes(RawWebSocket::frame(0x1, heartbeat("1").left(10), true, false) +
                 RawWebSocket::frame(0x0, heartbeat("1").mid(10), false));
    EXPECT_TRUE(ws.waitClosed());
    EXPECT_EQ(ws.closeCode(), QWebSocketProtocol::CloseCodeProtocolError);
    EXPECT_TRUE(ws.waitEnd());
    EXPECT_TRUE(waitUntil([] { return realtimeClients() == 0; }, 10000));
}

TEST_F(RealtimeLimitsTest, MaskedFramesOfEveryShapeStillWork)
{
    RawWebSocket ws;
    ASSERT_TRUE(ws.isOpen());
    // A ping is answered with its payload.
    ws.sendBytes(RawWebSocket::frame(0x9, "are you there"));
    const auto [opcode, payload] = ws.readFrame();
    EXPECT_EQ(opcode, 0xA);
    EXPECT_EQ(payload, "are you there");

    // A message in three fragments, with a ping between them.
    const QByteArray message = heartbeat("2");
    ws.sendBytes(RawWebSocket::frame(0x1, message.left(5), true, false) +
                 RawWebSocket::frame(0x0, message.mid(5, 10), true, false) + RawWebSocket::frame(0x9, "p") +
                 RawWebSocket::frame(0x0, message.mid(15), true, true));
    const QJsonArray reply = ws.waitForEvent(QStringLiteral("phx_reply"));
    EXPECT_EQ(reply.at(1).toString(), "2");

    // Lengths in 16 and in 64 bits.
    ws.sendText(heartbeat("3", QByteArray(300, 'a')));
    EXPECT_EQ(ws.waitForEvent(QStringLiteral("phx_reply")).at(1).toString(), "3");
    ws.sendText(heartbeat("4", QByteArray(200 * 1024, 'b')));
    EXPECT_EQ(ws.waitForEvent(QStringLiteral("phx_reply")).at(1).toString(), "4");

    // A frame whose header arrives a byte at a time (the pauses only let each byte leave alone).
    const QByteArray bytes = RawWebSocket::frame(0x1, heartbeat("5", QByteArray(200, 'c')));
    ws.setNoDelay();
    for (int i = 0; i < 8; ++i) {
        ws.sendBytes(bytes.mid(i, 1));
        std::this_thread::sleep_for(2ms);
    }
    ws.sendBytes(bytes.mid(8));
    EXPECT_EQ(ws.waitForEvent(QStringLiteral("phx_reply")).at(1).toString(), "5");
    EXPECT_EQ(realtimeClients(), 1);

    // The client's close is answered and ends the connection.
    ws.sendBytes(RawWebSocket::frame(0x8, QByteArray("\x03\xe8", 2)));
    EXPECT_TRUE(ws.waitClosed());
    EXPECT_EQ(ws.closeCode(), QWebSocketProtocol::CloseCodeNormal);
    EXPECT_TRUE(ws.waitEnd());
    EXPECT_TRUE(waitUntil([] { return realtimeClients() == 0; }, 10000));
}

// A client that sends its last frames and half-closes still gets their answers, and the close
// it sent is answered: then the gateway ends the connection.
TEST_F(RealtimeLimitsTest, HalfClosedSocketIsStillAnswered)
{
    {
        SCOPED_TRACE("a heartbeat, then the end");
        RawWebSocket ws;
        ASSERT_TRUE(ws.isOpen());
        ws.sendText(heartbeat("1"));
        ws.halfClose();
        EXPECT_EQ(ws.waitForEvent(QStringLiteral("phx_reply")).at(1).toString(), "1");
        EXPECT_TRUE(ws.waitClosed());
        EXPECT_EQ(ws.closeCode(), QWebSocketProtocol::CloseCodeNormal);
        EXPECT_TRUE(ws.waitEnd());
    }
    {
        SCOPED_TRACE("a close, then the end");
        RawWebSocket ws;
        ASSERT_TRUE(ws.isOpen());
        ws.sendBytes(RawWebSocket::frame(0x8, QByteArray("\x03\xe8", 2)));
        ws.halfClose();
        EXPECT_TRUE(ws.waitClosed());
        EXPECT_EQ(ws.closeCode(), QWebSocketProtocol::CloseCodeNormal);
        EXPECT_TRUE(ws.waitEnd());
    }
    EXPECT_TRUE(waitUntil([] { return realtimeClients() == 0; }, 10000));
    EXPECT_EQ(call("GET", QStringLiteral("/rest/v1/gw_items?select=id&id=eq.1")).status, 200);
}

quint64 memoryTrims()
{
    quint64 n = 0;
    testsupport::Backend::instance().onGateway([&](backend::Gateway &gw) { n = gw.memoryTrims(); });
    return n;
}

// The allocator keeps what closed sockets freed unless it is told to give it back.
TEST_F(RealtimeLimitsTest, MemoryOfClosedSocketsIsGivenBack)
{
    testsupport::Backend::instance().onGateway([](backend::Gateway &gw) {
        gw.adjustConfig([](backend::GatewayConfig &c) { c.memoryTrimDelay = 10ms; });
    });
    std::vector<std::unique_ptr<RawWebSocket>> sockets;
    for (int i = 0; i < 20; ++i) {
        sockets.push_back(std::make_unique<RawWebSocket>());
        ASSERT_TRUE(sockets.back()->isOpen()) << i;
        sockets.back()->sendText(heartbeat(QByteArray::number(i), QByteArray(4096, 'p')));
    }
    for (auto &ws : sockets)
        ASSERT_EQ(ws->waitForEvent(QStringLiteral("phx_reply")).at(4).toObject()["status"].toString(), "ok");
    ASSERT_TRUE(waitUntil([] { return realtimeClients() == 20; }, 10000));
    const quint64 before = memoryTrims();
    sockets.clear();
    EXPECT_TRUE(waitUntil([] { return realtimeClients() == 0; }, 10000));
    EXPECT_TRUE(waitUntil([before] { return memoryTrims() > before; }, 10000));
}

TEST_F(RealtimeLimitsTest, SocketsPerAddressAreCapped)
{
    testsupport::Backend::instance().onGateway([](backend::Gateway &gw) {
        gw.adjustConfig([](backend::GatewayConfig &c) { c.realtimeMaxSocketsPerAddress = 2; });
    });
    auto first = std::make_unique<RawWebSocket>();
    RawWebSocket second;
    ASSERT_TRUE(first->isOpen() && second.isOpen());
    {
        RawWebSocket third;
        EXPECT_FALSE(third.isOpen());
        EXPECT_EQ(third.status(), 429);
    }
    RawWebSocket elsewhere(0, {}, "127.0.0.2");
    EXPECT_TRUE(elsewhere.isOpen()) << "another address has its own share";
    EXPECT_EQ(call("GET", QStringLiteral("/rest/v1/gw_items?select=id&id=eq.1")).status, 200);

    // A socket that closed makes room, once the gateway has seen it go.
    first.reset();
    ASSERT_TRUE(waitUntil([] { return realtimeClients() == 2; }, 10000));
    std::unique_ptr<RawWebSocket> again;
    for (int i = 0; i < 100 && !(again && again->isOpen()); ++i) {
        if (again)
            waitUntil([] { return false; }, 20);
        again = std::make_unique<RawWebSocket>();
    }
    EXPECT_TRUE(again->isOpen());
}

// Realtime never takes the descriptors kept for everything else: with none left to it, a
// socket is refused while REST and auth are still served.
TEST_F(RealtimeLimitsTest, RealtimeLeavesDescriptorsForEverythingElse)
{
    const testsupport::TestUser user = testsupport::Backend::instance().createUser(QStringLiteral("customer"));
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Every descriptor short of the reserve is kept from realtime.
    testsupport::Backend::instance().onGateway([&](backend::Gateway &gw) {
        gw.adjustConfig([&](backend::GatewayConfig &c) {
            c.descriptorsKeptFromRealtime = int(limit.rlim_cur) - c.descriptorReserve;
        });
    });
    RawWebSocket refused;
    EXPECT_FALSE(refused.isOpen());
    EXPECT_EQ(refused.status(), 503);
    EXPECT_EQ(call("GET", QStringLiteral("/rest/v1/gw_items?select=id&id=eq.1")).status, 200);
    const Reply me = call("GET", QStringLiteral("/auth/v1/user"), {}, user.accessToken);
    EXPECT_EQ(me.status, 200) << me.body.constData();
}

TEST_F(RealtimeLimitsTest, ManySocketsStayApart)
{
    std::vector<std::unique_ptr<RawWebSocket>> sockets;
    for (int i = 0; i < 50; ++i) {
        sockets.push_back(std::make_unique<RawWebSocket>());
        ASSERT_TRUE(sockets.back()->isOpen()) << i;
    }
    ASSERT_TRUE(waitUntil([] { return realtimeClients() == 50; }, 10000));
    for (int i = 0; i < 50; ++i)
        sockets[size_t(i)]->sendText(heartbeat(QByteArray::number(i)), i != 7);
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        if (i == 7) {
            EXPECT_TRUE(sockets[size_t(i)]->waitClosed());
            EXPECT_EQ(sockets[size_t(i)]->closeCode(), QWebSocketProtocol::CloseCodeProtocolError);
        } else {
            EXPECT_EQ(sockets[size_t(i)]->waitForEvent(QStringLiteral("phx_reply")).at(1).toString(),
                      QString::number(i));
        }
    }
    EXPECT_TRUE(waitUntil([] { return realtimeClients() == 49; }, 10000)) << "only the unmasked one went";
}

// `count` bindings on every table, each with the filter.
QJsonArray everyTable(int count, const QString &filter = {})
{
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        QJsonObject b{{"event", "*"}, {"schema", "public"}, {"table", "*"}};
        if (!filter.isEmpty())
            b.insert("filter", filter);
        out.append(b);
    }
    return out;
}

QJsonObject joinReply(RawWebSocket &ws)
{
    return ws.waitForEvent(QStringLiteral("phx_reply")).at(4).toObject();
}

void setBindingLimits(int perChannel, int perCaller, int perAddress)
{
    testsupport::Backend::instance().onGateway([=](backend::Gateway &gw) {
        gw.adjustConfig([=](backend::GatewayConfig &c) {
            c.realtimeMaxBindingsPerChannel = perChannel;
            c.realtimeMaxBindingsPerCaller = perCaller;
            c.realtimeMaxBindingsPerAddress = perAddress;
        });
    });
}

// Each change meets every binding on its table: a channel, a caller over all its sockets and an
// address over all its callers hold a bounded number, and a refusal is a join error the client
// reads (the app's channels hold one binding each).
TEST_F(RealtimeLimitsTest, BindingsAreBoundedPerChannelCallerAndAddress)
{
    auto &b = testsupport::Backend::instance();
    setBindingLimits(4, 6, 10);
    const testsupport::TestUser first = b.createUser(QStringLiteral("customer"));
    const testsupport::TestUser second = b.createUser(QStringLiteral("customer"));
    const testsupport::TestUser elsewhere = b.createUser(QStringLiteral("customer"));
    RawWebSocket a, a2, c;
    RawWebSocket far(0, {}, "127.0.0.2");
    ASSERT_TRUE(a.isOpen() && a2.isOpen() && c.isOpen() && far.isOpen());
    struct Case
    {
        const char *name;
        RawWebSocket *socket;
        const testsupport::TestUser *user;
        const char *topic;
        int bindings;
        const char *reason; // empty: joined
    } cases[] = {
        {"a channel past its bound", &a, &first, "realtime:x", 5,
         "TooManyBindings: Too many postgres_changes bindings on one channel"},
        {"a channel at its bound", &a, &first, "realtime:x", 4, ""},
        {"the caller's rest on another socket", &a2, &first, "realtime:y", 2, ""},
        {"the caller past its bound", &a2, &first, "realtime:z", 1,
         "TooManyBindings: Too many postgres_changes bindings"},
        {"a rejoin replaces what its channel held", &a, &first, "realtime:x", 3, ""},
        {"which makes room", &a2, &first, "realtime:z", 1, ""},
        {"another caller at the address", &c, &second, "realtime:x", 3, ""},
        {"the address past its bound", &c, &second, "realtime:w", 2,
         "TooManyBindings: Too many postgres_changes bindings from this address"},
        {"another address", &far, &elsewhere, "realtime:x", 4, ""},
    };
    int ref = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        k.socket->sendText(joinFrame(QString::fromLatin1(k.topic), k.user->accessToken, everyTable(k.bindings),
                                     QString::number(++ref)));
        const QJsonObject reply = joinReply(*k.socket);
        EXPECT_EQ(reply["status"].toString(), *k.reason ? "error" : "ok");
        EXPECT_EQ(reply["response"].toObject()["reason"].toString(), QString::fromLatin1(k.reason));
        if (!*k.reason)
            EXPECT_EQ(reply["response"].toObject()["postgres_changes"].toArray().size(), k.bindings);
    }
    // Refused joins left nothing behind: a change reaches the channels that were joined.
    b.sql(QStringLiteral("INSERT INTO gw_notes (owner, body) VALUES ($1::uuid, 'seen')"), {first.id});
    const QJsonArray change = a.waitForEvent(QStringLiteral("postgres_changes"));
    EXPECT_EQ(change.at(2).toString(), "realtime:x");
    EXPECT_EQ(change.at(4).toObject()["ids"].toArray().size(), 3);
}

// Realtime's limits per address count an IPv6 caller by its /64, as every other budget does:
// sockets handed over as if from two addresses of one /64 share the callers without a user.
TEST_F(RealtimeLimitsTest, RealtimeLimitsCountAnIpv6CallerByItsPrefix)
{
    testsupport::Backend::instance().onGateway([](backend::Gateway &gw) {
        gw.adjustConfig([](backend::GatewayConfig &c) {
            c.realtimeMaxChannelsPerCaller = 1;
            c.realtimeMaxBindingsPerAddress = 3;
        });
    });
    RawWebSocket first(RawWebSocket::Adopted{}, QStringLiteral("2001:db8:1:2::5"));
    RawWebSocket sameLine(RawWebSocket::Adopted{}, QStringLiteral("2001:db8:1:2:ffff::9"));
    RawWebSocket otherLine(RawWebSocket::Adopted{}, QStringLiteral("2001:db8:1:3::5"));
    ASSERT_TRUE(first.isOpen() && sameLine.isOpen() && otherLine.isOpen());
    first.sendText(joinFrame(QStringLiteral("realtime:a"), {}, everyTable(2), QStringLiteral("1")));
    EXPECT_EQ(joinReply(first)["status"].toString(), "ok");
    sameLine.sendText(joinFrame(QStringLiteral("realtime:b"), {}, everyTable(1), QStringLiteral("1")));
    EXPECT_EQ(joinReply(sameLine)["response"].toObject()["reason"].toString(),
              "ChannelRateLimitReached: Too many channels");
    otherLine.sendText(joinFrame(QStringLiteral("realtime:b"), {}, everyTable(3), QStringLiteral("1")));
    EXPECT_EQ(joinReply(otherLine)["status"].toString(), "ok");

    // Signed-in callers of the line share its bindings.
    auto &b = testsupport::Backend::instance();
    const testsupport::TestUser user = b.createUser(QStringLiteral("customer"));
    sameLine.sendText(joinFrame(QStringLiteral("realtime:c"), user.accessToken, everyTable(2), QStringLiteral("2")));
    EXPECT_EQ(joinReply(sameLine)["response"].toObject()["reason"].toString(),
              "TooManyBindings: Too many postgres_changes bindings from this address");
}

// How long the bystander's change to its own note takes to reach it, from its update; -1 when it
// never came.
qint64 bystanderDelay(RawWebSocket &bystander, int noteId, int round)
{
    auto &b = testsupport::Backend::instance();
    QElapsedTimer t;
    t.start();
    b.sql(QStringLiteral("UPDATE gw_notes SET body = $2 WHERE id = $1"), {noteId, QStringLiteral("r%1").arg(round)});
    for (;;) {
        const QJsonArray change = bystander.waitForEvent(QStringLiteral("postgres_changes"), 60000);
        if (change.isEmpty())
            return -1;
        const QJsonObject record = change.at(4).toObject()["data"].toObject()["record"].toObject();
        if (record["body"].toString() == QStringLiteral("r%1").arg(round))
            return t.elapsed();
    }
}

// One caller's many bindings on every table, each with a filter of 100 ids, then an update of
// 1,000 of its own rows: a bystander's change reaches it about as fast as when that caller had
// none. With the bounds the bindings are refused; with them lifted they are indexed, so a change
// meets only those its row's value names.
TEST_F(RealtimeLimitsTest, OneCallersBindingsDoNotDelayABystandersChanges)
{
    auto &b = testsupport::Backend::instance();
    const testsupport::TestUser heavy = b.createUser(QStringLiteral("customer"));
    const testsupport::TestUser bystanderUser = b.createUser(QStringLiteral("customer"));
    b.sql(QStringLiteral("INSERT INTO gw_notes (owner, body) SELECT $1::uuid, 'n' FROM generate_series(1, 1100)"),
          {heavy.id});
    const int noteId = b.sql(QStringLiteral("INSERT INTO gw_notes (owner, body) VALUES ($1::uuid, 'mine') "
                                            "RETURNING id"),
                             {bystanderUser.id})
                           .at(0)["id"]
                           .toInt();
    // The filters name its first 100 rows; the update is of the 1,000 others.
    QStringList ids;
    for (const QJsonValue &row :
         b.sql(QStringLiteral("SELECT id FROM gw_notes WHERE owner = $1::uuid ORDER BY id LIMIT 100"), {heavy.id}))
        ids.append(QString::number(row["id"].toInt()));
    const QString filter = QStringLiteral("id=in.(") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
    ASSERT_TRUE(waitUntil([&] { return b.sql(QStringLiteral("SELECT 1 FROM realtime.changes")).isEmpty(); }, 20000));

    RawWebSocket bystander;
    ASSERT_TRUE(bystander.isOpen());
    bystander.sendText(joinFrame(QStringLiteral("realtime:mine"), bystanderUser.accessToken,
                                 {QJsonObject{{"event", "UPDATE"},
                                              {"schema", "public"},
                                              {"table", "gw_notes"},
                                              {"filter", QStringLiteral("id=eq.%1").arg(noteId)}}}));
    ASSERT_EQ(joinReply(bystander)["status"].toString(), "ok");

    int round = 0;
    const auto underLoad = [&] {
        b.sql(QStringLiteral("UPDATE gw_notes SET body = body || '.' WHERE owner = $1::uuid AND id > $2"),
              {heavy.id, ids.last().toInt()});
        return bystanderDelay(bystander, noteId, ++round);
    };
    // The baseline: the same 1,000 changes with nobody bound to them (the slower of two rounds).
    const qint64 baseline = std::max(underLoad(), underLoad());
    ASSERT_GE(baseline, 0);

    const auto subscribe = [&](RawWebSocket &heavySocket, int channels, int perChannel) {
        int joined = 0;
        for (int i = 0; i < channels; ++i) {
            heavySocket.sendText(joinFrame(QStringLiteral("realtime:c%1").arg(i), heavy.accessToken,
                                           everyTable(perChannel, filter), QString::number(i + 1)));
            joined += joinReply(heavySocket)["status"].toString() == QLatin1String("ok") ? 1 : 0;
        }
        return joined;
    };
    {
        SCOPED_TRACE("with the bounds");
        RawWebSocket heavySocket;
        ASSERT_TRUE(heavySocket.isOpen());
        EXPECT_EQ(subscribe(heavySocket, 20, 250), 0) << "250 bindings on a channel are refused";
        const qint64 loaded = underLoad();
        ASSERT_GE(loaded, 0);
        EXPECT_LT(loaded, 3 * baseline) << "baseline " << baseline << " ms";
    }
    {
        // Fewer channels than above, so that the test stays quick: walked, their 1,000 bindings
        // would still cost each change 100,000 comparisons.
        SCOPED_TRACE("with the bounds lifted");
        setBindingLimits(1000, 100000, 100000);
        RawWebSocket heavySocket;
        ASSERT_TRUE(heavySocket.isOpen());
        ASSERT_EQ(subscribe(heavySocket, 4, 250), 4);
        const qint64 loaded = underLoad();
        ASSERT_GE(loaded, 0);
        EXPECT_LT(loaded, 3 * baseline) << "baseline " << baseline << " ms";
    }
}

} // namespace

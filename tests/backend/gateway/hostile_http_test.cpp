// Hostile clients on raw sockets: oversized or malformed requests, slow and idle connections,
// pipelining and half-close, oversized WebSocket frames and too many channels. Each case checks
// the answer and that the gateway still serves a normal request afterwards.
#include "backend_fixture.h"
#include "gateway_client.h"
#include "raw_client.h"
#include "test_schema.h"

#include "gateway/gateway.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

class HostileHttpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Backend::instance().resetDatabase();
        createTestSchema();
    }
    void TearDown() override
    {
        setTimeouts(10s, 60s);
        testsupport::Backend::instance().onGateway([](backend::Gateway &gw) {
            gw.adjustConfig([](backend::GatewayConfig &c) {
                const backend::GatewayConfig defaults;
                c.bodyMinBytesPerSecond = defaults.bodyMinBytesPerSecond;
                c.maxHeldBodyBytes = defaults.maxHeldBodyBytes;
                c.maxHeldBodyBytesPerAddress = defaults.maxHeldBodyBytesPerAddress;
                c.sendMinBytesPerSecond = defaults.sendMinBytesPerSecond;
            });
        });
    }
};

TEST_F(HostileHttpTest, RefusesOversizedAndAmbiguousRequests)
{
    QByteArray manyLines;
    for (int i = 0; i < 5000; ++i)
        manyLines += "X-Filler-" + QByteArray::number(i) + ": v\r\n";
    QByteArray chunks;
    for (int i = 0; i < 7; ++i)
        chunks += "100000\r\n" + QByteArray(1024 * 1024, 'c') + "\r\n";
    const QByteArray post = "Content-Type: application/json\r\n";
    struct Case
    {
        const char *name;
        QByteArray request;
        int status;
    } cases[] = {
        {"100 KB target", head("GET", "/rest/v1/gw_shops?select=" + QByteArray(100 * 1024, 'a')), 414},
        {"Content-Length 300 MB without a body",
         head("POST", "/rest/v1/gw_items", post + "Content-Length: 314572800\r\n"), 413},
        {"Content-Length with Transfer-Encoding",
         head("POST", "/rest/v1/gw_items", post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n") +
             "0\r\n\r\n",
         400},
        {"two different Content-Lengths",
         head("POST", "/rest/v1/gw_items", post + "Content-Length: 2\r\nContent-Length: 12\r\n") + "{}", 400},
        {"5,000 header lines", head("GET", "/rest/v1/gw_shops", manyLines), 431},
        {"1 MB header", head("GET", "/rest/v1/gw_shops", "X-Big: " + QByteArray(1024 * 1024, 'b') + "\r\n"),
         431},
        {"a chunk larger than the limit",
         head("POST", "/rest/v1/gw_items", post + "Transfer-Encoding: chunked\r\n") + "10000000\r\n", 413},
        {"chunks past the limit",
         head("POST", "/rest/v1/gw_items", post + "Transfer-Encoding: chunked\r\n") + chunks, 413},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection conn;
        ASSERT_TRUE(conn.isConnected());
        conn.send(c.request);
        const QList<RawAnswer> answers = conn.read(1);
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers[0].status, c.status) << answers[0].body.constData();
        EXPECT_EQ(answers[0].json()["code"].toString(), QStringLiteral("PGRST%1").arg(c.status));
        EXPECT_TRUE(answers[0].json().contains("message"));
        EXPECT_EQ(answers[0].header("Connection"), "close");
        EXPECT_TRUE(conn.waitClosed());
        expectServing();
    }
    EXPECT_TRUE(testsupport::Backend::instance().sql("SELECT 1 FROM gw_items WHERE id > 5").isEmpty());
}

TEST_F(HostileHttpTest, EdgesOfTheRequestLineAndHeadersFollowTheRfcs)
{
    const QByteArray key = "apikey: " + testsupport::Backend::instance().publishableKey().toUtf8() + "\r\n";
    struct Case
    {
        const char *name;
        QByteArray request;
        int status;
        QByteArray body; // compact, or empty to skip
    } cases[] = {
        {"a range to the largest count", head("GET", "/rest/v1/gw_shops?select=id&order=id",
                                              "Range: 0-9223372036854775807\r\n"),
         200, R"([{"id":1},{"id":2},{"id":3}])"},
        {"a range past the largest count", head("GET", "/rest/v1/gw_shops?select=id&order=id",
                                                "Range: 1-99999999999999999999\r\n"),
         200, R"([{"id":2},{"id":3}])"},
        {"a range that ends before it starts",
         head("GET", "/rest/v1/gw_shops?select=id", "Range: 5-2\r\n"), 416, {}},
        {"a filter value that is not UTF-8", head("GET", "/rest/v1/gw_shops?select=id&name=eq.%ff"), 400, {}},
        {"no Host", "GET /rest/v1/gw_shops?select=id HTTP/1.1\r\n" + key + "\r\n", 400, {}},
        {"two Hosts", "GET /rest/v1/gw_shops?select=id HTTP/1.1\r\nHost: a\r\nHost: b\r\n" + key + "\r\n", 400,
         {}},
        {"HTTP/1.0 without Host", "GET /rest/v1/gw_shops?select=id&id=eq.1 HTTP/1.0\r\n" + key + "\r\n", 200,
         R"([{"id":1}])"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection conn;
        conn.send(c.request);
        const QList<RawAnswer> answers = conn.read(1);
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers[0].status, c.status) << answers[0].body.constData();
        if (!c.body.isEmpty())
            EXPECT_EQ(compact(answers[0].body), c.body);
    }

    // A client that waits for leave to send its body gets it once the answers before are out.
    const QByteArray body = R"({"id":8,"name":"continued"})";
    RawConnection conn;
    conn.send(head("GET", "/rest/v1/gw_shops?select=id&id=eq.1") +
              head("POST", "/rest/v1/gw_items",
                   "Content-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: " +
                       QByteArray::number(body.size()) + "\r\n"));
    QList<RawAnswer> answers = conn.read(2);
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_EQ(answers[1].status, 100);
    conn.send(body);
    answers = conn.read(1);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].status, 401) << answers[0].body.constData(); // anon may not insert; read whole
    expectServing();
}

TEST_F(HostileHttpTest, PipelinedRequestsAreAnsweredInOrder)
{
    // REST calls run on worker threads, the others at once: the order must still hold.
    const QByteArray insert = R"({"id":9,"name":"pipelined","rank":1})";
    const QByteArray batch =
        head("GET", "/rest/v1/gw_shops?select=name&id=eq.1") +
        "GET /rest/v1/gw_shops HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + // no key: refused at once
        head("GET", "/rest/v1/gw_shops?select=name&id=eq.3") +
        head("HEAD", "/rest/v1/gw_shops?select=id", "Prefer: count=exact\r\n") +
        head("POST", "/rest/v1/gw_items",
             "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(insert.size()) +
                 "\r\n") +
        insert + head("GET", "/rest/v1/gw_shops?select=name&id=eq.2", "Connection: close\r\n");
    RawConnection conn;
    conn.send(batch);
    const QList<RawAnswer> answers = conn.read(6);
    ASSERT_EQ(answers.size(), 6);
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_EQ(compact(answers[0].body), R"([{"name":"Alpha"}])");
    EXPECT_EQ(answers[1].status, 401);
    EXPECT_EQ(compact(answers[2].body), R"([{"name":"Gamma"}])");
    EXPECT_EQ(answers[3].status, 200);
    EXPECT_TRUE(answers[3].body.isEmpty());
    EXPECT_EQ(answers[3].header("Content-Range"), "0-2/3");
    EXPECT_EQ(answers[4].status, 401) << answers[4].body.constData(); // anon may not insert
    EXPECT_EQ(compact(answers[5].body), R"([{"name":"Beta"}])");
    EXPECT_EQ(answers[5].header("Connection"), "close");
    EXPECT_TRUE(conn.waitClosed());
    expectServing();
}

TEST_F(HostileHttpTest, HalfClosedRequestIsStillAnswered)
{
    for (const QByteArray &target : {QByteArray("/rest/v1/gw_shops?select=name&id=eq.2"),
                                     QByteArray("/storage/v1/object/public/none/x")}) {
        SCOPED_TRACE(target.constData());
        RawConnection conn;
        conn.send(head("GET", target));
        conn.halfClose();
        const QList<RawAnswer> answers = conn.read(1);
        ASSERT_EQ(answers.size(), 1);
        if (target.startsWith("/rest"))
            EXPECT_EQ(compact(answers[0].body), R"([{"name":"Beta"}])");
        else
            EXPECT_EQ(answers[0].json()["message"].toString(), "Bucket not found");
        EXPECT_TRUE(conn.waitClosed());
    }
    expectServing();
}

TEST_F(HostileHttpTest, SlowAndIdleConnectionsAreClosed)
{
    // A second, not less: on a loaded machine a complete request can wait that long for its turn.
    setTimeouts(1000ms, 60s);
    const QByteArray realtimeStart =
        "GET /realtime/v1/websocket?apikey=" + testsupport::Backend::instance().publishableKey().toUtf8() +
        "&vsn=2.0.0 HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    struct Case
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"nothing sent", {}},
        {"a header that never ends", "GET /rest/v1/gw_shops HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: aaa"},
        {"a body that stops", head("POST", "/rest/v1/gw_items", "Content-Length: 10\r\n") + "{\"id\""},
        {"a WebSocket head that never ends", realtimeStart},
        {"too short to tell", "GET /re"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection conn;
        conn.send(c.bytes);
        EXPECT_TRUE(conn.read(1, 2000).isEmpty());
        EXPECT_TRUE(conn.waitClosed());
    }

    // Waiting between requests is not a slow request: only the idle time-out applies.
    RawConnection kept;
    kept.send(head("GET", "/rest/v1/gw_shops?select=id&id=eq.1"));
    ASSERT_EQ(kept.read(1).size(), 1);
    EXPECT_FALSE(kept.waitClosed(1500));
    kept.send(head("GET", "/rest/v1/gw_shops?select=id&id=eq.2"));
    ASSERT_EQ(kept.read(1).size(), 1);

    setTimeouts(10s, 300ms);
    RawConnection idle;
    idle.send(head("GET", "/rest/v1/gw_shops?select=id&id=eq.1"));
    ASSERT_EQ(idle.read(1).size(), 1);
    EXPECT_TRUE(idle.waitClosed());
    setTimeouts(10s, 60s);
    expectServing();
}

TEST_F(HostileHttpTest, RealtimeHandshakeRefusalsAreHttpAnswers)
{
    const QByteArray key = testsupport::Backend::instance().publishableKey().toUtf8();
    const QByteArray upgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    struct Case
    {
        const char *name;
        QByteArray request;
        int status;
        QByteArray body;
    } cases[] = {
        {"wrong key",
         "GET /realtime/v1/websocket?apikey=nope&vsn=2.0.0 HTTP/1.1\r\nHost: x\r\n" + upgrade + "\r\n", 401,
         R"({"error":"API key is missing"})"},
        {"unknown version",
         "GET /realtime/v1/websocket?apikey=" + key + "&vsn=9.0.0 HTTP/1.1\r\nHost: x\r\n" + upgrade + "\r\n",
         400, R"({"error":"unsupported vsn"})"},
        {"head over 16 KB",
         "GET /realtime/v1/websocket?apikey=" + key + " HTTP/1.1\r\nX-Pad: " + QByteArray(20000, 'p') +
             "\r\n\r\n",
         431,
         {}},
        // Not a WebSocket at all: answered as any request on a path nothing serves.
        {"plain request without a key",
         "GET /realtime/v1/websocket?apikey=" + key + " HTTP/1.1\r\nHost: x\r\n\r\n", 401,
         R"({"hint":"No `apikey` request header or url param was found.","message":"No API key found in request"})"},
        {"plain request", "GET /realtime/v1/websocket HTTP/1.1\r\nHost: x\r\napikey: " + key + "\r\n\r\n",
         404, R"({"message":"no Route matched with those values"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection conn;
        conn.send(c.request);
        const QList<RawAnswer> answers = conn.read(1);
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers[0].status, c.status);
        if (!c.body.isEmpty())
            EXPECT_EQ(answers[0].body, c.body);
        EXPECT_TRUE(conn.waitClosed());
    }
    QWebSocket ws;
    ws.open(realtimeUrl());
    EXPECT_TRUE(waitUntil([&] { return ws.state() == QAbstractSocket::ConnectedState; }));
}

TEST_F(HostileHttpTest, OversizedWebSocketMessagesCloseTheSocket)
{
    struct Case
    {
        const char *name;
        quint64 frameSize;
    } cases[] = {
        {"one 2 MB frame", 4 * 1024 * 1024},
        {"2 MB in 512 KB continuation frames", 512 * 1024},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWebSocket ws;
        bool closed = false;
        QObject::connect(&ws, &QWebSocket::disconnected, [&] { closed = true; });
        ws.open(realtimeUrl());
        ASSERT_TRUE(waitUntil([&] { return ws.state() == QAbstractSocket::ConnectedState; }));
        ws.setOutgoingFrameSize(c.frameSize);
        ws.sendTextMessage(QString(2 * 1024 * 1024, QLatin1Char('x')));
        EXPECT_TRUE(waitUntil([&] { return closed; }));
        EXPECT_EQ(ws.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
        expectServing();
    }
    // A message under the limit is still taken.
    QWebSocket ws;
    QStringList frames;
    QObject::connect(&ws, &QWebSocket::textMessageReceived, [&](const QString &t) { frames.append(t); });
    ws.open(realtimeUrl());
    ASSERT_TRUE(waitUntil([&] { return ws.state() == QAbstractSocket::ConnectedState; }));
    ws.sendTextMessage(QStringLiteral(R"([null,"7","phoenix","heartbeat",{"pad":"%1"}])")
                           .arg(QString(512 * 1024, QLatin1Char('p'))));
    ASSERT_TRUE(waitUntil([&] { return !frames.isEmpty(); }));
    EXPECT_EQ(QJsonDocument::fromJson(frames.first().toUtf8()).array().at(1).toString(), "7");
}

TEST_F(HostileHttpTest, ChannelsPerSocketAreCapped)
{
    QWebSocket ws;
    QHash<QString, QJsonObject> replies; // by ref
    QObject::connect(&ws, &QWebSocket::textMessageReceived, [&](const QString &t) {
        const QJsonArray a = QJsonDocument::fromJson(t.toUtf8()).array();
        if (a.at(3).toString() == QLatin1String("phx_reply"))
            replies.insert(a.at(1).toString(), a.at(4).toObject());
    });
    ws.open(realtimeUrl());
    ASSERT_TRUE(waitUntil([&] { return ws.state() == QAbstractSocket::ConnectedState; }));
    auto join = [&](const QString &ref, const QString &topic) {
        ws.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonArray{ref, ref, topic, "phx_join", QJsonObject{{"config", QJsonObject{}}}})
                .toJson(QJsonDocument::Compact)));
    };
    for (int i = 0; i < 100; ++i)
        join(QString::number(i), QStringLiteral("realtime:c%1").arg(i));
    ASSERT_TRUE(waitUntil([&] { return replies.size() == 100; }));
    for (const QJsonObject &r : std::as_const(replies))
        EXPECT_EQ(r["status"].toString(), "ok");

    join("101", "realtime:c100");
    join("102", "realtime:c5"); // joining a joined topic again replaces it
    ASSERT_TRUE(waitUntil([&] { return replies.contains("101") && replies.contains("102"); }));
    EXPECT_EQ(replies["101"]["status"].toString(), "error");
    EXPECT_EQ(replies["101"]["response"].toObject()["reason"].toString(),
              "ChannelRateLimitReached: Too many channels");
    EXPECT_EQ(replies["102"]["status"].toString(), "ok");

    ws.sendTextMessage(QStringLiteral(R"(["6","103","realtime:c6","phx_leave",{}])"));
    join("104", "realtime:c100");
    ASSERT_TRUE(waitUntil([&] { return replies.contains("104"); }));
    EXPECT_EQ(replies["104"]["status"].toString(), "ok");
    EXPECT_EQ(ws.state(), QAbstractSocket::ConnectedState);
    expectServing();
}

TEST_F(HostileHttpTest, ConnectionsStopShortOfTheDescriptorLimit)
{
    // The gateway shares this process: a lowered limit leaves room for 40 more descriptors past
    // its reserve, so of 60 connections (two descriptors each here) some must be refused.
    int reserve = 0;
    testsupport::Backend::instance().onGateway(
        [&](backend::Gateway &gw) { reserve = gw.config().descriptorReserve; });
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Earlier tests leave holes below the highest descriptor in use: they are filled first, so
    // that new descriptors come in order past it.
    int highest = 0;
    for (const QString &name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
        highest = std::max(highest, name.toInt());
    struct Fillers
    {
        std::vector<int> fds;
        ~Fillers()
        {
            for (int fd : fds)
                ::close(fd);
        }
    } fillers;
    for (int fd = ::dup(0); fd >= 0; fd = ::dup(0)) {
        if (fd > highest) {
            ::close(fd);
            break;
        }
        fillers.fds.push_back(fd);
    }
    rlimit lowered = saved;
    lowered.rlim_cur = rlim_t(highest + 1 + reserve + 40);
    ASSERT_LT(lowered.rlim_cur, saved.rlim_cur);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    struct Restore
    {
        rlimit limit;
        ~Restore() { ::setrlimit(RLIMIT_NOFILE, &limit); }
    } restore{saved};

    // Each connection is answered before the next opens: the test's own sockets share the
    // process's descriptors with the gateway, and a burst of them would take the numbers the
    // gateway's accepts get in whatever order a loaded machine schedules the two.
    std::vector<std::unique_ptr<RawConnection>> conns;
    int served = 0, refused = 0;
    for (int i = 0; i < 60; ++i) {
        conns.push_back(std::make_unique<RawConnection>());
        auto &conn = conns.back();
        ASSERT_TRUE(conn->isConnected()) << i;
        conn->send(head("GET", "/rest/v1/gw_shops?select=id&id=eq.1"));
        const QList<RawAnswer> answers = conn->read(1, 10000);
        ASSERT_EQ(answers.size(), 1);
        if (answers[0].status == 200) {
            ++served;
            EXPECT_EQ(compact(answers[0].body), R"([{"id":1}])");
        } else {
            ++refused;
            EXPECT_EQ(answers[0].status, 503);
            EXPECT_EQ(answers[0].header("Retry-After"), "1");
            EXPECT_EQ(answers[0].json()["code"].toString(), "PGRST503");
            EXPECT_TRUE(conn->waitClosed());
        }
    }
    EXPECT_GT(served, 5);
    EXPECT_GT(refused, 5);
    // Connections given back make room again, once the gateway has seen them close.
    conns.clear();
    int status = 0;
    for (int attempt = 0; attempt < 100 && status != 200; ++attempt) {
        RawConnection again;
        again.send(head("GET", "/rest/v1/gw_shops?select=id&id=eq.2"));
        const QList<RawAnswer> answers = again.read(1, 10000);
        status = answers.isEmpty() ? 0 : answers[0].status;
        if (status != 200)
            waitUntil([] { return false; }, 50);
    }
    EXPECT_EQ(status, 200);
}

TEST_F(HostileHttpTest, BodySentAByteAtATimeIsCutOff)
{
    // Each byte comes well within the header timeout, but far below the minimum rate.
    setTimeouts(300ms, 60s);
    testsupport::Backend::instance().onGateway([](backend::Gateway &gw) {
        gw.adjustConfig([](backend::GatewayConfig &c) { c.bodyMinBytesPerSecond = 10000; });
    });
    RawConnection slow;
    slow.send(head("POST", "/rest/v1/gw_items", "Content-Type: application/json\r\nContent-Length: 100000\r\n"));
    bool closed = false;
    for (int i = 0; i < 100 && !closed; ++i) {
        slow.send("x");
        closed = slow.waitClosed(50);
    }
    EXPECT_TRUE(closed);

    // A body that comes at once is taken as before.
    const QByteArray body = R"({"id":7,"name":"steady"})";
    RawConnection steady;
    steady.send(head("POST", "/rest/v1/gw_items",
                     "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                         "\r\n") +
                body);
    const QList<RawAnswer> answers = steady.read(1);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].status, 401); // anon may not insert, but the request was read whole
    expectServing();
}

TEST_F(HostileHttpTest, MemoryForUnfinishedBodiesIsCapped)
{
    testsupport::Backend::instance().onGateway([](backend::Gateway &gw) {
        gw.adjustConfig([](backend::GatewayConfig &c) { c.maxHeldBodyBytes = 1024 * 1024; });
    });
    // Two bodies of 700 KB so far, of 1 MB declared: together past the cap, so one is refused.
    const QByteArray start = head("POST", "/rest/v1/gw_items",
                                  "Content-Type: application/json\r\nContent-Length: 1048576\r\n") +
                             QByteArray(700 * 1024, ' ');
    RawConnection first, second;
    first.send(start);
    second.send(start);
    QList<RawAnswer> early;
    RawConnection *refused = nullptr, *kept = nullptr;
    for (int i = 0; i < 100 && !refused; ++i) {
        for (RawConnection *c : {&first, &second}) {
            early = c->read(1, 50);
            if (!early.isEmpty()) {
                refused = c;
                kept = c == &first ? &second : &first;
                break;
            }
        }
    }
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(early[0].status, 503);
    EXPECT_EQ(early[0].header("Retry-After"), "1");
    EXPECT_TRUE(refused->waitClosed());
    // The other body goes on and is answered.
    kept->send(QByteArray(1048576 - 700 * 1024 - 2, ' ') + "{}");
    const QList<RawAnswer> answers = kept->read(1);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].status, 401) << answers[0].body.constData();
    expectServing();
}

qint64 heldBodyBytes()
{
    qint64 n = 0;
    testsupport::Backend::instance().onGateway([&](backend::Gateway &gw) { n = gw.heldBodyBytes(); });
    return n;
}

QByteArray bodyStart(qint64 declared, qint64 sent)
{
    return head("POST", "/rest/v1/gw_items",
                "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(declared) + "\r\n") +
           QByteArray(sent, ' ');
}

// Most of a body at once, then nothing: the rate is judged over each header timeout, not over the
// body's whole course, which the first burst would pay for long after.
TEST_F(HostileHttpTest, BodyRateIsJudgedOverTheLastInterval)
{
    setTimeouts(200ms, 60s);
    testsupport::Backend::instance().onGateway([](backend::Gateway &gw) {
        gw.adjustConfig([](backend::GatewayConfig &c) { c.bodyMinBytesPerSecond = 1000; });
    });
    RawConnection stalled;
    stalled.send(bodyStart(100000, 60000));
    EXPECT_TRUE(stalled.waitClosed(5000));
    expectServing();
}

// One address may hold only its share of the memory for bodies, and a small body is never the
// one refused when large ones fill the rest.
TEST_F(HostileHttpTest, BodyBudgetIsSharedByAddressAndLeavesSmallBodiesAlone)
{
    testsupport::Backend::instance().onGateway([](backend::Gateway &gw) {
        gw.adjustConfig([](backend::GatewayConfig &c) {
            c.maxHeldBodyBytes = 420 * 1024;
            c.maxHeldBodyBytesPerAddress = 300 * 1024;
            c.bodyMinBytesPerSecond = 1; // bodies left waiting here are not slow clients
        });
    });
    const qint64 declared = 400 * 1024;
    RawConnection first;
    first.send(bodyStart(declared, 200 * 1024));
    ASSERT_TRUE(waitUntil([] { return heldBodyBytes() >= 200 * 1024; }, 10000));

    // The same address past its share: refused, though the whole budget has room.
    RawConnection second;
    second.send(bodyStart(declared, 120 * 1024));
    const QList<RawAnswer> refused = second.read(1, 10000);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0].status, 503);
    EXPECT_TRUE(second.waitClosed());

    // Another address has a share of its own.
    RawConnection elsewhere(QHostAddress(QStringLiteral("127.0.0.2")));
    elsewhere.send(bodyStart(declared, 200 * 1024));
    ASSERT_TRUE(waitUntil([] { return heldBodyBytes() >= 400 * 1024; }, 10000));

    // A small body takes the budget past its end and is still read whole.
    const qint64 small = 40 * 1024;
    RawConnection sale;
    sale.send(bodyStart(small, 30 * 1024));
    ASSERT_TRUE(waitUntil([] { return heldBodyBytes() >= 430 * 1024; }, 10000));
    sale.send(QByteArray(small - 30 * 1024 - 2, ' ') + "{}");
    QList<RawAnswer> answers = sale.read(1);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].status, 401) << answers[0].body.constData(); // read whole; anon may not insert

    // Everyone else is still served while the large bodies are held. Whether their rest then
    // fits depends on how the system splits it into reads, so it is not asserted.
    expectServing();
}

// Storage takes a PNG only when its bytes start as one.
QByteArray pictureBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7919) % 251);
    const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    bytes.replace(0, signature.size(), signature);
    return bytes;
}

// A public picture of pictureBytes(size); answers its path.
QByteArray publicPicture(qsizetype size)
{
    auto &b = testsupport::Backend::instance();
    b.sql(R"(INSERT INTO storage.buckets (id, name, public) VALUES ('pics', 'pics', true);
             CREATE POLICY pics_all ON storage.objects FOR ALL TO authenticated
                 USING (bucket_id = 'pics') WITH CHECK (bucket_id = 'pics');)");
    const testsupport::TestUser user = b.createUser(QStringLiteral("shop"));
    const Reply r = call("POST", QStringLiteral("/storage/v1/object/pics/big.png"), pictureBytes(size), user.accessToken,
                         {{"Content-Type", "image/png"}});
    EXPECT_EQ(r.status, 200) << r.body.constData();
    return "/storage/v1/object/public/pics/big.png";
}

// A plain socket from `source` that reads only when told: Qt's would read everything into its
// own buffer whenever the event loop runs. Its receive window is kept small.
class SilentReader
{
public:
    explicit SilentReader(const char *source = "127.0.0.1")
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int window = 4096;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &from.sin_addr);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&from), sizeof from);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(testsupport::Backend::instance().url().port()));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0;
    }
    ~SilentReader() { ::close(m_fd); }
    bool isConnected() const { return m_connected; }
    void send(const QByteArray &bytes) { ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL); }
    // Takes at most `max` bytes of what has arrived; false once the gateway closed.
    bool take(int max)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            return true;
        char chunk[65536];
        return ::recv(m_fd, chunk, size_t(std::min<int>(max, sizeof chunk)), 0) > 0;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

qint64 heldBy(const QString &address)
{
    qint64 n = 0;
    testsupport::Backend::instance().onGateway([&](backend::Gateway &gw) { n = gw.heldBodyBytes(address); });
    return n;
}

// One address opens connections that each ask a large picture many times over and never read:
// the gateway stops starting their requests, streams the picture from its file rather than
// holding it whole, counts what waits against the address's budget and keeps to it, and the
// process grows by a fraction of what was asked. Another address is served the picture whole.
TEST_F(HostileHttpTest, AnswersNobodyReadsHoldOnlyTheAddressBudget)
{
    const qsizetype size = 5 * 1024 * 1024;
    const QByteArray path = publicPicture(size);
    const qint64 budget = 4 * 1024 * 1024;
    testsupport::Backend::instance().onGateway([&](backend::Gateway &gw) {
        gw.adjustConfig([&](backend::GatewayConfig &c) { c.maxHeldBodyBytesPerAddress = budget; });
    });
    QByteArray pipeline;
    for (int i = 0; i < 8; ++i)
        pipeline += head("GET", path);

    const qint64 before = residentBytes();
    std::vector<std::unique_ptr<SilentReader>> readers;
    for (int i = 0; i < 6; ++i) {
        readers.push_back(std::make_unique<SilentReader>());
        ASSERT_TRUE(readers.back()->isConnected());
        readers.back()->send(pipeline);
    }
    // Held whole, the 48 answers asked would take 240 MB. Until the address holds its budget,
    // or the process has grown by a quarter of that.
    const qint64 asked = 48 * qint64(size);
    const QString address = QStringLiteral("127.0.0.1");
    waitUntil([&] { return heldBy(address) >= budget || residentBytes() - before > asked / 4; }, 10000);
    EXPECT_LT(residentBytes() - before, asked / 4) << "grew by " << (residentBytes() - before) / 1024 / 1024 << " MB";
    EXPECT_GE(heldBy(address), budget) << "what waits for the readers is counted";
    // Past its budget, a connection holds a slice at a time.
    EXPECT_LE(heldBy(address), budget + 2 * 1024 * 1024);

    RawConnection elsewhere(QHostAddress(QStringLiteral("127.0.0.2")));
    elsewhere.send(head("GET", path));
    const QList<RawAnswer> answers = elsewhere.read(1, 20000);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_TRUE(answers[0].body == pictureBytes(size));
    expectServing();
}

// A client that takes its answers a few bytes at a time, below the minimum rate: closed within a
// few header time-outs though it never stops reading (more is asked than the kernel buffers),
// and what it held is given back.
TEST_F(HostileHttpTest, ReaderThatTricklesIsCutOff)
{
    setTimeouts(300ms, 60s);
    testsupport::Backend::instance().onGateway([](backend::Gateway &gw) {
        gw.adjustConfig([](backend::GatewayConfig &c) { c.sendMinBytesPerSecond = 64 * 1024; });
    });
    const qsizetype size = 5 * 1024 * 1024;
    const QByteArray path = publicPicture(size);
    SilentReader trickle("127.0.0.3");
    ASSERT_TRUE(trickle.isConnected());
    trickle.send(head("GET", path) + head("GET", path) + head("GET", path));
    // About 6 KB a second: each look takes 64 bytes. What the gateway holds for it shows the
    // connection (the client itself still reads what the kernel had queued long after).
    const QString address = QStringLiteral("127.0.0.3");
    bool held = false;
    EXPECT_TRUE(waitUntil(
        [&] {
            trickle.take(64);
            const qint64 now = heldBy(address);
            held = held || now > 0;
            return held && now == 0;
        },
        5000))
        << (held ? "still open" : "nothing was held for it");

    // A client that reads is given the picture whole.
    RawConnection reader;
    reader.send(head("GET", path));
    const QList<RawAnswer> answers = reader.read(1, 20000);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_TRUE(answers[0].body == pictureBytes(size));
    expectServing();
}

} // namespace

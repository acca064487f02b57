// The gateway across a database restart, and realtime's row-rule checks under many subscribers:
// the change feed reconnects by itself and delivers what arrived meanwhile, stale connections are
// replaced before a request is lost, and one user's many tokens cost one check per change, run
// away from the thread that serves connections.
#include "backend_fixture.h"
#include "gateway_client.h"
#include "test_schema.h"
#include "wait.h"

#include "gateway/gateway.h"
#include "gateway/jwt.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A realtime client that keeps every frame it gets; every wait ends within its time-out.
class Subscriber
{
public:
    Subscriber()
    {
        auto &b = testsupport::Backend::instance();
        QUrl url = b.url();
        url.setScheme(QStringLiteral("ws"));
        url.setPath(QStringLiteral("/realtime/v1/websocket"));
        url.setQuery(QStringLiteral("apikey=%1&vsn=2.0.0").arg(b.publishableKey()));
        QObject::connect(&m_ws, &QWebSocket::textMessageReceived, [this](const QString &text) {
            m_frames.append(QJsonDocument::fromJson(text.toUtf8()).array());
        });
        QEventLoop loop;
        QObject::connect(&m_ws, &QWebSocket::connected, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        m_ws.open(url);
        loop.exec();
    }
    bool isOpen() const { return m_ws.state() == QAbstractSocket::ConnectedState; }
    void join(const QString &topic, const QString &token)
    {
        const QJsonArray changes{QJsonObject{{"event", "*"}, {"schema", "public"}, {"table", "gw_notes"}}};
        m_ws.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonArray{"1", "1", topic, "phx_join",
                                     QJsonObject{{"config", QJsonObject{{"postgres_changes", changes}}},
                                                 {"access_token", token}}})
                .toJson(QJsonDocument::Compact)));
    }
    QList<QJsonArray> framesOf(const QString &event) const
    {
        QList<QJsonArray> out;
        for (const QJsonArray &f : m_frames)
            if (f.at(3).toString() == event)
                out.append(f);
        return out;
    }

private:
    QWebSocket m_ws;
    QList<QJsonArray> m_frames;
};

// Runs the event loop until `done` holds or the time is up.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs * testsupport::waitScale())
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QStringList bodiesOf(const QList<QJsonArray> &changes)
{
    QStringList out;
    for (const QJsonArray &c : changes)
        out.append(c.at(4)[QLatin1String("data")][QLatin1String("record")][QLatin1String("body")].toString());
    return out;
}

// Sends the same GET on `count` connections at once, so that each pooled database connection
// takes one; answers their statuses.
QList<int> getAtOnce(const QString &pathAndQuery, const QString &token, int count)
{
    auto &b = testsupport::Backend::instance();
    QNetworkAccessManager nam;
    QList<QNetworkReply *> replies;
    for (int i = 0; i < count; ++i) {
        QNetworkRequest req(QUrl(b.url().toString() + pathAndQuery));
        req.setRawHeader("apikey", b.publishableKey().toUtf8());
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        replies.append(nam.get(req));
    }
    waitUntil(
        [&] {
            return std::all_of(replies.begin(), replies.end(),
                               [](QNetworkReply *r) { return r->isFinished(); });
        },
        20000);
    QList<int> statuses;
    for (QNetworkReply *r : replies) {
        statuses.append(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
        r->deleteLater();
    }
    return statuses;
}

class RecoveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Backend::instance().resetDatabase();
        createTestSchema();
    }
};

TEST_F(RecoveryTest, EverythingCarriesOnAfterTheDatabaseRestarts)
{
    auto &b = testsupport::Backend::instance();
    const auto owner = b.createUser("customer");
    Subscriber subscribed;
    ASSERT_TRUE(subscribed.isOpen());
    subscribed.join(QStringLiteral("realtime:notes"), owner.accessToken);
    ASSERT_TRUE(waitUntil([&] { return !subscribed.framesOf("system").isEmpty(); }, 5000));
    // Every pooled connection and the platform's own have been used before the restart.
    EXPECT_EQ(getAtOnce(QStringLiteral("/rest/v1/gw_notes?select=body"), owner.accessToken, 6),
              QList<int>(6, 200));
    EXPECT_EQ(call("GET", QStringLiteral("/auth/v1/user"), {}, owner.accessToken).status, 200);

    b.restartDatabase();

    // The first requests on the stale connections succeed: REST on each pooled one, auth.
    EXPECT_EQ(getAtOnce(QStringLiteral("/rest/v1/gw_notes?select=body"), owner.accessToken, 6),
              QList<int>(6, 200));
    const Reply user = call("GET", QStringLiteral("/auth/v1/user"), {}, owner.accessToken);
    EXPECT_EQ(user.status, 200) << user.body.constData();
    EXPECT_EQ(user.json()["id"].toString(), owner.id);

    // Changes made while the feed may still be reconnecting, and a socket that arrives meanwhile:
    // all of them reach the subscriber on its old socket, in order.
    b.sql("INSERT INTO gw_notes (owner, body) VALUES ($1, 'first')", {owner.id});
    Subscriber late;
    EXPECT_TRUE(late.isOpen());
    b.sql("INSERT INTO gw_notes (owner, body) VALUES ($1, 'second')", {owner.id});
    ASSERT_TRUE(waitUntil([&] { return subscribed.framesOf("postgres_changes").size() >= 2; }, 20000));
    b.sql("INSERT INTO gw_notes (owner, body) VALUES ($1, 'third')", {owner.id});
    ASSERT_TRUE(waitUntil([&] { return subscribed.framesOf("postgres_changes").size() >= 3; }, 20000));
    EXPECT_EQ(bodiesOf(subscribed.framesOf("postgres_changes")), (QStringList{"first", "second", "third"}));
    // Delivered changes leave the log; nothing waits there for someone else.
    EXPECT_TRUE(waitUntil([&] { return b.sql("SELECT 1 AS x FROM realtime.changes").isEmpty(); }, 5000));
}

// While the database cannot be reached (here: its login role may not log in, as when it is
// restarting), every service asks the client to come back shortly; then all carry on.
TEST_F(RecoveryTest, UnreachableDatabaseAnswers503WithRetryAfter)
{
    auto &b = testsupport::Backend::instance();
    const auto user = b.createUser("customer");
    b.sql("CREATE FUNCTION functions.gw_ping(body jsonb) RETURNS jsonb LANGUAGE sql AS "
          "'SELECT ''{\"pong\": true}''::jsonb'");
    const QByteArray refreshBody = QStringLiteral(R"({"refresh_token":"%1"})").arg(user.refreshToken).toUtf8();
    struct Case
    {
        const char *name;
        QByteArray method;
        QString target;
        QByteArray body;
    } cases[] = {
        {"rest", "GET", QStringLiteral("/rest/v1/gw_notes?select=body"), {}},
        {"auth", "POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"), refreshBody},
        {"functions", "POST", QStringLiteral("/functions/v1/gw-ping"), "{}"},
    };
    struct LoginAgain
    {
        ~LoginAgain() { testsupport::Backend::instance().sql("ALTER ROLE authenticator LOGIN"); }
    } loginAgain;
    b.sql("ALTER ROLE authenticator NOLOGIN");
    // A connection that had passed its login check when the role lost it (the change feed
    // reconnects all the time) shows up only after a first sweep: sweep until none is left.
    ASSERT_TRUE(waitUntil(
        [&] {
            b.sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'authenticator'");
            return b.sql("SELECT count(*)::int AS n FROM pg_stat_activity WHERE usename = 'authenticator'")
                       .at(0)["n"]
                       .toInt() == 0;
        },
        10000));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = call(c.method, c.target, c.body, c.method == "GET" ? user.accessToken : QString());
        EXPECT_EQ(r.status, 503) << r.body.constData();
        EXPECT_EQ(r.header("Retry-After"), "1");
    }

    b.sql("ALTER ROLE authenticator LOGIN");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = call(c.method, c.target, c.body, c.method == "GET" ? user.accessToken : QString());
        EXPECT_EQ(r.status, 200) << r.body.constData();
    }
}

// Nobody has subscribed since the gateway (re)started: the change log is emptied all the same.
TEST_F(RecoveryTest, ChangeLogDrainsWithoutAnySubscriber)
{
    auto &b = testsupport::Backend::instance();
    const auto owner = b.createUser("customer");
    for (int i = 0; i < 3; ++i)
        b.sql("INSERT INTO gw_notes (owner, body) VALUES ($1, 'unheard')", {owner.id});
    EXPECT_TRUE(waitUntil([&] { return b.sql("SELECT 1 AS x FROM realtime.changes").isEmpty(); }, 5000));
}

TEST_F(RecoveryTest, OneUsersManyTokensCostOneCheckOffTheServingThread)
{
    auto &b = testsupport::Backend::instance();
    const auto user = b.createUser("customer");
    // The joins are what is measured here, not the bounds on bindings: lifted for this test alone.
    const auto bindings = [&](int perCaller, int perAddress) {
        b.onGateway([=](backend::Gateway &gw) {
            gw.adjustConfig([=](backend::GatewayConfig &c) {
                c.realtimeMaxBindingsPerCaller = perCaller;
                c.realtimeMaxBindingsPerAddress = perAddress;
            });
        });
    };
    const backend::GatewayConfig defaults;
    bindings(2000, 2000);
    const auto restore = qScopeGuard(
        [&] { bindings(defaults.realtimeMaxBindingsPerCaller, defaults.realtimeMaxBindingsPerAddress); });
    // 1,000 distinct valid tokens of one user, as a client that refreshed again and again has.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QStringList tokens;
    for (int i = 0; i < 1000; ++i)
        tokens.append(QString::fromLatin1(
            backend::signJwt(QJsonObject{{"sub", user.id},
                                         {"role", "authenticated"},
                                         {"aud", "authenticated"},
                                         {"iat", now - i},
                                         {"exp", now + 3600 + i},
                                         {"session_id", QUuid::createUuid().toString(QUuid::WithoutBraces)}},
                             b.jwtSecret())));
    // Every socket is open before any join goes out: a socket opening while the server works
    // through the joins before it would wait on that work, not on its own connection.
    std::vector<std::unique_ptr<Subscriber>> sockets;
    for (int s = 0; s < 10; ++s) {
        sockets.push_back(std::make_unique<Subscriber>());
        ASSERT_TRUE(sockets.back()->isOpen());
    }
    for (int s = 0; s < 10; ++s)
        for (int t = 0; t < 100; ++t)
            sockets.at(s)->join(QStringLiteral("realtime:notes-%1").arg(t), tokens.at(s * 100 + t));
    const auto count = [&](const char *event) {
        qsizetype n = 0;
        for (const auto &s : sockets)
            n += s->framesOf(QLatin1String(event)).size();
        return n;
    };
    ASSERT_TRUE(waitUntil([&] { return count("phx_reply") >= 1000; }, 30000));

    backend::RealtimeFeed::Stats before, after;
    Qt::HANDLE servingThread = nullptr;
    b.onGateway([&](backend::Gateway &gw) {
        before = gw.realtime().checkStats();
        servingThread = QThread::currentThreadId();
    });
    b.sql("INSERT INTO gw_notes (owner, body) VALUES ($1, 'seen by all')", {user.id});
    ASSERT_TRUE(waitUntil([&] { return count("postgres_changes") >= 1000; }, 30000));
    // The gateway answers others as usual meanwhile.
    EXPECT_EQ(call("GET", QStringLiteral("/auth/v1/user"), {}, user.accessToken).status, 200);
    b.onGateway([&](backend::Gateway &gw) { after = gw.realtime().checkStats(); });

    EXPECT_EQ(after.checks - before.checks, 1u);
    EXPECT_EQ(after.sharedVerdicts - before.sharedVerdicts, 999u);
    EXPECT_NE(after.checkThread, nullptr);
    EXPECT_NE(after.checkThread, servingThread);
}

} // namespace

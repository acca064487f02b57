// Slow queries through the real gateway: a request held by a row lock keeps its connection, a
// stuck platform query stops neither REST nor anything else, and heavy requests leave room for
// short ones. Locks are held on a connection of the test's own, so nothing here waits on a clock
// except to show that a bound was not applied.
#include "backend_fixture.h"
#include "gateway_client.h"
#include "held_locks.h"
#include "raw_client.h"
#include "test_schema.h"

#include "gateway/database.h"
#include "gateway/gateway.h"
#include "gateway/pg.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class SlowRequestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Backend::instance().resetDatabase();
        createTestSchema();
        // Requests here wait on locks for seconds on purpose, longer than the roles' own limits
        // allow on a loaded machine; those limits are tried in shared_pools_test.
        setRoleTimeouts(QStringLiteral("60s"), QStringLiteral("60s"));
    }
    void TearDown() override
    {
        setRoleTimeouts({}, {});
        setTimeouts(10s, 60s);
        testsupport::Backend::instance().onGateway(
            [](backend::Gateway &gw) { gw.setStatementTimeout(30s); });
    }
};

QByteArray bearer(const testsupport::TestUser &user)
{
    return "Authorization: Bearer " + user.accessToken.toUtf8() + "\r\n";
}

// A server function that reads the table the test locks.
void createLockedFunction()
{
    testsupport::Backend::instance().sql(QStringLiteral(R"(
        CREATE FUNCTION functions.gw_count_shops(body jsonb) RETURNS jsonb LANGUAGE sql AS
            'SELECT jsonb_build_object(''shops'', count(*)) FROM public.gw_shops';)"));
}

TEST_F(SlowRequestsTest, RequestWaitingOnALockOutlivesTheHeaderTimeout)
{
    auto &b = testsupport::Backend::instance();
    const testsupport::TestUser user = b.createUser(QStringLiteral("customer"));
    setTimeouts(200ms, 60s);
    LockHolder lock("SELECT 1 FROM public.gw_items WHERE id = 1 FOR UPDATE");

    const QByteArray body = R"({"price":42})";
    RawConnection conn;
    conn.send(head("PATCH", "/rest/v1/gw_items?id=eq.1",
                   "Authorization: Bearer " + user.accessToken.toUtf8() +
                       "\r\nContent-Type: application/json\r\nPrefer: return=representation\r\n"
                       "Content-Length: " +
                       QByteArray::number(body.size()) + "\r\n") +
              body);
    ASSERT_TRUE(waitForLockWaiters(1));
    // Many header time-outs pass while the update waits: the connection must stay.
    EXPECT_FALSE(conn.waitClosed(1500));
    lock.release();
    const QList<RawAnswer> answers = conn.read(1, 10000);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].status, 200) << answers[0].body.constData();
    const QJsonArray rows = QJsonDocument::fromJson(answers[0].body).array();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][QStringLiteral("price")].toInt(), 42);
    expectServing();
}

// A write sent behind others on one connection runs after them, and what follows it after it,
// even while the first waits on a lock (held here by the test).
TEST_F(SlowRequestsTest, PipelinedWritesRunOneAfterAnother)
{
    auto &b = testsupport::Backend::instance();
    const testsupport::TestUser user = b.createUser(QStringLiteral("customer"));
    const auto request = [&](const QByteArray &method, const QByteArray &target, const QByteArray &body) {
        return head(method, target,
                    bearer(user) + "Content-Type: application/json\r\nPrefer: return=representation\r\n"
                                   "Content-Length: " + QByteArray::number(body.size()) + "\r\n") +
               body;
    };
    // The insert's reference check waits on the shop the test holds.
    LockHolder lock("SELECT 1 FROM public.gw_shops WHERE id = 1 FOR UPDATE");
    RawConnection conn;
    conn.send(request("POST", "/rest/v1/gw_items?select=price", R"({"id":9,"shop_id":1,"price":1})") +
              request("PATCH", "/rest/v1/gw_items?id=eq.9&select=price", R"({"price":2})") +
              head("GET", "/rest/v1/gw_items?id=eq.9&select=price", bearer(user)));
    ASSERT_TRUE(waitForLockWaiters(1));
    lock.release();
    QList<RawAnswer> answers = conn.read(3, 10000);
    ASSERT_EQ(answers.size(), 3);
    EXPECT_EQ(answers[0].status, 201) << answers[0].body.constData();
    EXPECT_EQ(compact(answers[0].body), R"([{"price":1}])");
    EXPECT_EQ(answers[1].status, 200) << answers[1].body.constData();
    EXPECT_EQ(compact(answers[1].body), R"([{"price":2}])");
    EXPECT_EQ(compact(answers[2].body), R"([{"price":2}])");

    // Sixteen updates of one row, back to back: the last one sent is the one that stays.
    QByteArray updates;
    for (int price = 1; price <= 16; ++price)
        updates += request("PATCH", "/rest/v1/gw_items?id=eq.1&select=price",
                           QByteArray(R"({"price":)") + QByteArray::number(price) + '}');
    conn.send(updates);
    answers = conn.read(16, 10000);
    ASSERT_EQ(answers.size(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(compact(answers[i].body), QByteArray(R"([{"price":)") + QByteArray::number(i + 1) + "}]");
    EXPECT_EQ(b.sql(QStringLiteral("SELECT price::int AS p FROM gw_items WHERE id = 1")).at(0)["p"].toInt(), 16);
}

TEST_F(SlowRequestsTest, StuckPlatformWorkDoesNotHoldUpRest)
{
    auto &b = testsupport::Backend::instance();
    const testsupport::TestUser user = b.createUser(QStringLiteral("customer"));
    createLockedFunction();
    LockHolder sessions("LOCK TABLE auth.sessions IN ACCESS EXCLUSIVE MODE");
    LockHolder shops("LOCK TABLE public.gw_shops IN ACCESS EXCLUSIVE MODE");

    RawConnection auth;
    auth.send(head("GET", "/auth/v1/user", bearer(user)));
    RawConnection function;
    function.send(head("POST", "/functions/v1/gw-count-shops",
                       bearer(user) + "Content-Type: application/json\r\nContent-Length: 2\r\n") +
                  "{}");
    ASSERT_TRUE(waitForLockWaiters(2));

    // Both wait on their locks; REST on a table nobody locked answers meanwhile.
    RawConnection rest;
    rest.send(head("GET", "/rest/v1/gw_items?select=id&id=eq.1"));
    const QList<RawAnswer> answered = rest.read(1, 10000);
    ASSERT_EQ(answered.size(), 1);
    EXPECT_EQ(compact(answered[0].body), R"([{"id":1}])");
    EXPECT_TRUE(auth.read(1, 100).isEmpty());

    sessions.release();
    shops.release();
    const QList<RawAnswer> user_ = auth.read(1, 10000);
    ASSERT_EQ(user_.size(), 1);
    EXPECT_EQ(user_[0].status, 200) << user_[0].body.constData();
    EXPECT_EQ(user_[0].json()["id"].toString(), user.id);
    const QList<RawAnswer> counted = function.read(1, 10000);
    ASSERT_EQ(counted.size(), 1);
    EXPECT_EQ(counted[0].json()["shops"].toInt(), 3);
}

TEST_F(SlowRequestsTest, EveryStatementHasATimeLimit)
{
    auto &b = testsupport::Backend::instance();
    const testsupport::TestUser user = b.createUser(QStringLiteral("customer"));
    createLockedFunction();
    b.onGateway([](backend::Gateway &gw) { gw.setStatementTimeout(300ms); });
    // REST runs as the API roles, whose own limits apply in their transactions.
    setRoleTimeouts(QStringLiteral("300ms"), QStringLiteral("300ms"));
    LockHolder sessions("LOCK TABLE auth.sessions IN ACCESS EXCLUSIVE MODE");
    LockHolder shops("LOCK TABLE public.gw_shops IN ACCESS EXCLUSIVE MODE");
    struct Case
    {
        const char *name;
        QByteArray request;
        int status;
    } cases[] = {
        {"auth", head("GET", "/auth/v1/user", bearer(user)), 500},
        {"server function",
         head("POST", "/functions/v1/gw-count-shops",
              bearer(user) + "Content-Type: application/json\r\nContent-Length: 2\r\n") +
             "{}",
         500},
        {"rest", head("GET", "/rest/v1/gw_shops?select=id"), 500},
    };
    // The locks stay held: only the gateway's own bound can end these.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection conn;
        conn.send(c.request);
        const QList<RawAnswer> answers = conn.read(1, 20000);
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers[0].status, c.status) << answers[0].body.constData();
    }
    sessions.release();
    shops.release();
    expectServing();
}

TEST_F(SlowRequestsTest, QueriesAreNeverJitCompiled)
{
    auto &b = testsupport::Backend::instance();
    b.sql(QStringLiteral(R"(
        CREATE FUNCTION public.gw_setting(p_name text) RETURNS text LANGUAGE sql STABLE
            AS 'SELECT current_setting(p_name)';
        GRANT EXECUTE ON FUNCTION public.gw_setting(text) TO anon;
        CREATE FUNCTION functions.gw_setting(body jsonb) RETURNS jsonb LANGUAGE sql AS
            'SELECT jsonb_build_object(''value'', current_setting(body->>''name''))';)"));
    // Several calls, so that every pooled connection is asked.
    for (int i = 0; i < 8; ++i) {
        const Reply r = call("GET", QStringLiteral("/rest/v1/rpc/gw_setting?p_name=jit"));
        ASSERT_EQ(r.status, 200) << r.body.constData();
        EXPECT_EQ(r.body, R"("off")");
    }
    const Reply f = call("POST", QStringLiteral("/functions/v1/gw-setting"), R"({"name":"jit"})");
    EXPECT_EQ(f.json()["value"].toString(), "off") << f.body.constData();
}

TEST_F(SlowRequestsTest, HeavyEmbedsLeaveAConnectionForShortRequests)
{
    LockHolder orders("LOCK TABLE public.gw_orders IN ACCESS EXCLUSIVE MODE");
    // More heavy requests than the gateway has connections, all stuck on the lock.
    const QByteArray heavy = "/rest/v1/gw_orders?select=id,a:gw_shops!seller(id),b:gw_shops!courier(id),"
                             "c:gw_shops!seller(name),d:gw_shops!courier(name)&order=id";
    std::vector<std::unique_ptr<RawConnection>> stuck;
    for (int i = 0; i < 6; ++i) {
        stuck.push_back(std::make_unique<RawConnection>());
        stuck.back()->send(head("GET", heavy));
    }
    ASSERT_TRUE(waitForLockWaiters(3));

    RawConnection shortOne;
    shortOne.send(head("GET", "/rest/v1/gw_items?select=id&id=eq.2"));
    const QList<RawAnswer> answered = shortOne.read(1, 10000);
    ASSERT_EQ(answered.size(), 1);
    EXPECT_EQ(compact(answered[0].body), R"([{"id":2}])");

    orders.release();
    for (auto &conn : stuck) {
        const QList<RawAnswer> answers = conn->read(1, 10000);
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers[0].status, 200) << answers[0].body.constData();
        EXPECT_EQ(QJsonDocument::fromJson(answers[0].body).array().size(), 2);
    }
}

TEST_F(SlowRequestsTest, UnknownNamesDoNotReloadTheCatalog)
{
    // Every pooled connection reads its catalog once.
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(call("GET", QStringLiteral("/rest/v1/gw_items?select=id&id=eq.1")).status, 200);
    const quint64 loaded = backend::Database::catalogLoads();
    for (int i = 0; i < 20; ++i) {
        const Reply r = call("GET", QStringLiteral("/rest/v1/gw_items?select=nosuchcolumn%1").arg(i));
        ASSERT_EQ(r.status, 400) << r.body.constData();
        const Reply t = call("GET", QStringLiteral("/rest/v1/gw_nosuchtable%1").arg(i));
        ASSERT_EQ(t.status, 404) << t.body.constData();
        const Reply f = call("POST", QStringLiteral("/rest/v1/rpc/gw_nosuchfunction%1").arg(i), "{}");
        ASSERT_EQ(f.status, 404) << f.body.constData();
        EXPECT_EQ(f.json()["code"].toString(), "PGRST202");
    }
    EXPECT_EQ(backend::Database::catalogLoads(), loaded);

    // A real change is seen at once by the next request that names it.
    testsupport::Backend::instance().sql(QStringLiteral(
        "ALTER TABLE public.gw_items ADD COLUMN colour text DEFAULT 'red'"));
    const Reply r = call("GET", QStringLiteral("/rest/v1/gw_items?select=id,colour&id=eq.1"));
    EXPECT_EQ(r.status, 200) << r.body.constData();
    EXPECT_EQ(compact(r.body), R"([{"colour":"red","id":1}])");
    EXPECT_GT(backend::Database::catalogLoads(), loaded);
}

} // namespace

namespace {

// One user's requests stuck on a lock hold only that user's share of the connections: another
// user's read is answered while they wait, the first user's further requests wait their turn
// (past a bound: 429 with a retry hint), and all of them are answered once the lock goes.
TEST_F(SlowRequestsTest, OneUsersSlowRequestsLeaveConnectionsForOthers)
{
    auto &b = testsupport::Backend::instance();
    const testsupport::TestUser heavy = b.createUser(QStringLiteral("shop"));
    const testsupport::TestUser other = b.createUser(QStringLiteral("customer"));
    b.onGateway([](backend::Gateway &gw) {
        gw.adjustConfig([](backend::GatewayConfig &c) {
            c.restConnectionsPerUser = 2;
            c.restWaitingPerUser = 4;
        });
    });
    struct Restore
    {
        ~Restore()
        {
            testsupport::Backend::instance().onGateway([](backend::Gateway &gw) {
                gw.adjustConfig([](backend::GatewayConfig &c) {
                    c.restConnectionsPerUser = c.restConnections;
                    c.restWaitingPerUser = 100;
                });
            });
        }
    } restore;
    LockHolder orders("LOCK TABLE public.gw_orders IN ACCESS EXCLUSIVE MODE");

    // More of the user's requests than the gateway has connections.
    std::vector<std::unique_ptr<RawConnection>> stuck;
    for (int i = 0; i < 6; ++i) {
        stuck.push_back(std::make_unique<RawConnection>());
        stuck.back()->send(head("GET", "/rest/v1/gw_orders?select=id&order=id", bearer(heavy)));
    }
    ASSERT_TRUE(waitForLockWaiters(2));
    // The rest wait their turn in the gateway.
    const auto waitingTurn = [&b, &heavy] {
        qsizetype n = 0;
        b.onGateway([&](backend::Gateway &gw) { n = gw.userRequestsWaiting(heavy.id); });
        return n;
    };
    ASSERT_TRUE(testsupport::waitFor([&] { return waitingTurn() == 4; }));

    // Another user's read is answered while every one of them still waits.
    for (int i = 0; i < 3; ++i) {
        RawConnection read;
        read.send(head("GET", "/rest/v1/gw_items?select=id&id=eq.2", bearer(other)));
        const QList<RawAnswer> answered = read.read(1, 10000);
        ASSERT_EQ(answered.size(), 1);
        EXPECT_EQ(compact(answered[0].body), R"([{"id":2}])");
    }
    EXPECT_EQ(lockWaiters(), 2);
    for (auto &conn : stuck)
        EXPECT_TRUE(conn->read(1, 50).isEmpty());

    // Past its waiting ones, the user is told to come back.
    RawConnection excess;
    excess.send(head("GET", "/rest/v1/gw_items?select=id&id=eq.1", bearer(heavy)));
    const QList<RawAnswer> refused = excess.read(1, 10000);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0].status, 429) << refused[0].body.constData();
    EXPECT_EQ(refused[0].header("Retry-After"), "1");
    EXPECT_EQ(refused[0].json()["code"].toString(), "PGRST429");

    orders.release();
    for (auto &conn : stuck) {
        const QList<RawAnswer> answers = conn->read(1, 20000);
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers[0].status, 200) << answers[0].body.constData();
        EXPECT_EQ(compact(answers[0].body), R"([{"id":1},{"id":2}])");
    }
    // Its share is whole again.
    const Reply again = call("GET", QStringLiteral("/rest/v1/gw_items?select=id&id=eq.1"), {}, heavy.accessToken);
    EXPECT_EQ(again.status, 200) << again.body.constData();
}

// The same for server functions (and storage), on their own connections: one user's calls stuck
// on a lock hold one of them, and another user's call is answered meanwhile.
TEST_F(SlowRequestsTest, OneUsersSlowFunctionCallsLeaveConnectionsForOthers)
{
    auto &b = testsupport::Backend::instance();
    const testsupport::TestUser heavy = b.createUser(QStringLiteral("shop"));
    const testsupport::TestUser other = b.createUser(QStringLiteral("customer"));
    createLockedFunction();
    b.sql(QStringLiteral("CREATE FUNCTION functions.gw_hello(body jsonb) RETURNS jsonb LANGUAGE sql AS "
                         "'SELECT jsonb_build_object(''hello'', 1)'"));
    b.onGateway([](backend::Gateway &gw) {
        gw.adjustConfig([](backend::GatewayConfig &c) { c.platformConnectionsPerUser = 1; });
    });
    struct Restore
    {
        ~Restore()
        {
            testsupport::Backend::instance().onGateway([](backend::Gateway &gw) {
                gw.adjustConfig([](backend::GatewayConfig &c) { c.platformConnectionsPerUser = c.platformConnections; });
            });
        }
    } restore;
    LockHolder shops("LOCK TABLE public.gw_shops IN ACCESS EXCLUSIVE MODE");
    const auto function = [](const testsupport::TestUser &user, const QByteArray &name) {
        return head("POST", "/functions/v1/" + name,
                    bearer(user) + "Content-Type: application/json\r\nContent-Length: 2\r\n") +
               "{}";
    };
    std::vector<std::unique_ptr<RawConnection>> stuck;
    for (int i = 0; i < 3; ++i) {
        stuck.push_back(std::make_unique<RawConnection>());
        stuck.back()->send(function(heavy, "gw-count-shops"));
    }
    ASSERT_TRUE(waitForLockWaiters(1));
    ASSERT_TRUE(testsupport::waitFor([&] {
        qsizetype n = 0;
        b.onGateway([&](backend::Gateway &gw) {
            n = gw.userRequestsWaiting(heavy.id, backend::Gateway::Pool::Platform);
        });
        return n == 2;
    }));

    RawConnection read;
    read.send(function(other, "gw-hello"));
    const QList<RawAnswer> answered = read.read(1, 10000);
    ASSERT_EQ(answered.size(), 1);
    EXPECT_EQ(answered[0].json()["hello"].toInt(), 1) << answered[0].body.constData();
    EXPECT_EQ(lockWaiters(), 1);
    for (auto &conn : stuck)
        EXPECT_TRUE(conn->read(1, 50).isEmpty());

    shops.release();
    for (auto &conn : stuck) {
        const QList<RawAnswer> answers = conn->read(1, 20000);
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers[0].json()["shops"].toInt(), 3) << answers[0].body.constData();
    }
}

} // namespace

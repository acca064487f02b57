// Who may hold the gateway's connections: statements bounded by the limits of the role they run
// as, callers not signed in sharing each pool by address, two busy accounts leaving a connection
// for a third, and the bodies of waiting requests counted against the address's budget. Slow
// requests are held on locks of the test's own, and each case checks that a bystander is served
// while they are still held, never how long anything took.
#include "backend_fixture.h"
#include "gateway_client.h"
#include "held_locks.h"
#include "raw_client.h"
#include "test_schema.h"

#include "gateway/caller_shares.h"
#include "gateway/gateway.h"
#include "gateway/http_connection.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using Connections = std::vector<std::unique_ptr<RawConnection>>;

class SharedPoolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto &b = testsupport::Backend::instance();
        b.resetDatabase();
        createTestSchema();
        // The shipped shares (the fixture lets one caller use every connection).
        b.onGateway([](backend::Gateway &gw) {
            gw.adjustConfig([](backend::GatewayConfig &c) {
                c.restConnectionsPerUser = 2;
                c.platformConnectionsPerUser = 1;
                c.restWaitingPerUser = 4;
                c.connectionsKeptForUsers = 1;
            });
        });
    }
    void TearDown() override
    {
        setRoleTimeouts({}, {});
        testsupport::Backend::instance().onGateway([](backend::Gateway &gw) {
            gw.adjustConfig([](backend::GatewayConfig &c) {
                const backend::GatewayConfig defaults;
                c.restConnectionsPerUser = c.restConnections;
                c.platformConnectionsPerUser = c.platformConnections;
                c.restWaitingPerUser = defaults.restWaitingPerUser;
                c.connectionsKeptForUsers = 0;
                c.maxHeldBodyBytes = defaults.maxHeldBodyBytes;
                c.maxHeldBodyBytesPerAddress = defaults.maxHeldBodyBytesPerAddress;
            });
        });
    }
    // Held requests must outlive the checks made while they are held, on a loaded machine too.
    static void holdLong() { setRoleTimeouts(QStringLiteral("60s"), QStringLiteral("60s")); }
};

QByteArray bearer(const testsupport::TestUser &user)
{
    return "Authorization: Bearer " + user.accessToken.toUtf8() + "\r\n";
}

// Opens one connection from `from` per request and sends it.
Connections sendEach(const char *from, const QList<QByteArray> &requests)
{
    Connections out;
    for (const QByteArray &request : requests) {
        out.push_back(std::make_unique<RawConnection>(QHostAddress(QLatin1String(from))));
        out.back()->send(request);
    }
    return out;
}

// Reads what the connections have been answered until `count` answers came or the time is up;
// those still held give nothing.
QList<RawAnswer> answersOf(Connections &conns, int count, int timeoutMs = 20000)
{
    QList<RawAnswer> answers;
    std::vector<bool> answered(conns.size(), false);
    testsupport::waitFor(
        [&] {
            for (size_t i = 0; i < conns.size(); ++i) {
                if (answered[i])
                    continue;
                const QList<RawAnswer> got = conns[i]->read(1, 1);
                if (!got.isEmpty()) {
                    answered[i] = true;
                    answers.append(got.first());
                }
            }
            return answers.size() >= count;
        },
        timeoutMs);
    return answers;
}

// A signed-in user's one-row read, answered while the others are held.
void expectBystanderServed(const testsupport::TestUser &user)
{
    RawConnection read(QHostAddress(QStringLiteral("127.0.0.99")));
    read.send(head("GET", "/rest/v1/gw_items?select=id&id=eq.2", bearer(user)));
    const QList<RawAnswer> answered = read.read(1, 10000);
    ASSERT_EQ(answered.size(), 1);
    EXPECT_EQ(compact(answered[0].body), R"([{"id":2}])");
}

qsizetype addressWaiting(const QString &address, backend::Gateway::Pool pool = backend::Gateway::Pool::Rest)
{
    qsizetype n = 0;
    testsupport::Backend::instance().onGateway(
        [&](backend::Gateway &gw) { n = gw.addressRequestsWaiting(address, pool); });
    return n;
}

// The limits a hosted project sets: 3 s a statement for callers not signed in, 8 s for signed-in
// users, and the gateway's own bound for the service role, which has none. Each request's
// transaction takes its role's, and a lowered one ends the role's statements while another
// role's wait on the same lock.
TEST_F(SharedPoolsTest, StatementsRunUnderTheLimitOfTheirRole)
{
    auto &b = testsupport::Backend::instance();
    const testsupport::TestUser user = b.createUser(QStringLiteral("customer"));
    b.sql(QStringLiteral(R"(
        CREATE FUNCTION public.gw_setting(p_name text) RETURNS text LANGUAGE sql STABLE
            AS 'SELECT current_setting(p_name)';
        GRANT EXECUTE ON FUNCTION public.gw_setting(text) TO anon, authenticated, service_role;)"));
    const QString target = QStringLiteral("/rest/v1/rpc/gw_setting?p_name=statement_timeout");
    struct Case
    {
        const char *name;
        QString token;
        QByteArray limit;
    } cases[] = {
        {"not signed in", {}, R"("3s")"},
        {"signed in", user.accessToken, R"("8s")"},
        {"service key", b.serviceKey(), R"("30s")"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = call("GET", target, {}, c.token,
                             c.token == b.serviceKey()
                                 ? QList<QPair<QByteArray, QByteArray>>{{"apikey", c.token.toUtf8()}}
                                 : QList<QPair<QByteArray, QByteArray>>{});
        EXPECT_EQ(r.status, 200) << r.body.constData();
        EXPECT_EQ(r.body, c.limit);
    }

    setRoleTimeouts(QStringLiteral("200ms"), QStringLiteral("60s"));
    LockHolder shops("LOCK TABLE public.gw_shops IN ACCESS EXCLUSIVE MODE");
    RawConnection signedIn;
    signedIn.send(head("GET", "/rest/v1/gw_shops?select=id", bearer(user)));
    ASSERT_TRUE(waitForLockWaiters(1));
    RawConnection anonymous;
    anonymous.send(head("GET", "/rest/v1/gw_shops?select=id"));
    const QList<RawAnswer> ended = anonymous.read(1, 10000);
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended[0].status, 500) << ended[0].body.constData();
    EXPECT_EQ(ended[0].json()["code"].toString(), "57014");
    EXPECT_EQ(ended[0].json()["message"].toString(), "canceling statement due to statement timeout");
    EXPECT_TRUE(signedIn.read(1, 1).isEmpty());
    EXPECT_EQ(lockWaiters(), 1);
    shops.release();
    const QList<RawAnswer> read = signedIn.read(1, 10000);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].status, 200) << read[0].body.constData();
}

// Four small requests with the publishable key alone held every REST connection until the
// statement timeout. Callers not signed in now share the connections by address: one address's
// requests run on its share and wait their turn past it (past those, 429), while another
// address, and a signed-in user, are served.
TEST_F(SharedPoolsTest, CallersNotSignedInShareTheConnectionsByAddress)
{
    auto &b = testsupport::Backend::instance();
    const testsupport::TestUser bystander = b.createUser(QStringLiteral("customer"));
    holdLong();
    LockHolder orders("LOCK TABLE public.gw_orders IN ACCESS EXCLUSIVE MODE");
    QList<QByteArray> requests;
    for (int i = 0; i < 8; ++i)
        requests.append(head("GET", "/rest/v1/gw_orders?select=id&order=id"));
    Connections held = sendEach("127.0.0.41", requests);
    ASSERT_TRUE(waitForLockWaiters(2));
    // Two run, four wait in the gateway, two are told to come back.
    const QList<RawAnswer> refused = answersOf(held, 2);
    ASSERT_EQ(refused.size(), 2);
    for (const RawAnswer &r : refused) {
        EXPECT_EQ(r.status, 429) << r.body.constData();
        EXPECT_EQ(r.json()["code"].toString(), "PGRST429");
        EXPECT_EQ(r.json()["message"].toString(), "Too many requests at once from this address");
        EXPECT_EQ(r.header("Retry-After"), "1");
    }
    ASSERT_TRUE(testsupport::waitFor([] { return addressWaiting(QStringLiteral("127.0.0.41")) == 4; }));

    expectBystanderServed(bystander);
    RawConnection elsewhere(QHostAddress(QStringLiteral("127.0.0.42")));
    elsewhere.send(head("GET", "/rest/v1/gw_items?select=id&id=eq.1"));
    const QList<RawAnswer> other = elsewhere.read(1, 10000);
    ASSERT_EQ(other.size(), 1);
    EXPECT_EQ(compact(other[0].body), R"([{"id":1}])");
    EXPECT_EQ(lockWaiters(), 2);
    EXPECT_TRUE(answersOf(held, 1, 200).isEmpty());

    orders.release();
    const QList<RawAnswer> answers = answersOf(held, 6);
    ASSERT_EQ(answers.size(), 6);
    for (const RawAnswer &r : answers)
        EXPECT_EQ(compact(r.body), R"([{"id":1},{"id":2}])");
}

// Two accounts with two slow requests each filled the four connections. A user's requests past
// its first leave the last connection to a user with nothing running.
TEST_F(SharedPoolsTest, TwoBusyAccountsLeaveAConnectionForAThird)
{
    auto &b = testsupport::Backend::instance();
    const testsupport::TestUser first = b.createUser(QStringLiteral("shop"));
    const testsupport::TestUser second = b.createUser(QStringLiteral("shop"));
    const testsupport::TestUser bystander = b.createUser(QStringLiteral("customer"));
    holdLong();
    LockHolder orders("LOCK TABLE public.gw_orders IN ACCESS EXCLUSIVE MODE");
    const QByteArray slow = "/rest/v1/gw_orders?select=id&order=id";
    Connections held =
        sendEach("127.0.0.43", {head("GET", slow, bearer(first)), head("GET", slow, bearer(first))});
    Connections more =
        sendEach("127.0.0.44", {head("GET", slow, bearer(second)), head("GET", slow, bearer(second))});
    for (auto &conn : more)
        held.push_back(std::move(conn));
    ASSERT_TRUE(waitForLockWaiters(3));
    const auto waiting = [&] {
        qsizetype n = 0;
        b.onGateway([&](backend::Gateway &gw) {
            n = gw.userRequestsWaiting(first.id) + gw.userRequestsWaiting(second.id);
        });
        return n;
    };
    ASSERT_TRUE(testsupport::waitFor([&] { return waiting() == 1; }));

    expectBystanderServed(bystander);
    EXPECT_EQ(lockWaiters(), 3);
    EXPECT_TRUE(answersOf(held, 1, 200).isEmpty());

    orders.release();
    const QList<RawAnswer> answers = answersOf(held, 4);
    ASSERT_EQ(answers.size(), 4);
    for (const RawAnswer &r : answers)
        EXPECT_EQ(r.status, 200) << r.body.constData();
}

// One address past its sign-in limit kept its sign-ins in flight on both auth connections, and a
// signed-in user's GET /auth/v1/user waited for them. Auth, functions and storage are shared by
// address too: that address's calls hold its one connection, and the user gets the other.
TEST_F(SharedPoolsTest, SignInsFromOneAddressLeaveAuthToOthers)
{
    auto &b = testsupport::Backend::instance();
    const testsupport::TestUser user = b.createUser(QStringLiteral("customer"));
    b.sql(QStringLiteral("CREATE FUNCTION functions.gw_sign_in(body jsonb) RETURNS jsonb LANGUAGE sql AS "
                         "'SELECT jsonb_build_object(''shops'', count(*)) FROM public.gw_shops'"));
    LockHolder shops("LOCK TABLE public.gw_shops IN ACCESS EXCLUSIVE MODE");
    QList<QByteArray> requests;
    for (int i = 0; i < 6; ++i)
        requests.append(head("POST", "/functions/v1/gw-sign-in",
                             "Content-Type: application/json\r\nContent-Length: 2\r\n") +
                        "{}");
    Connections held = sendEach("127.0.0.51", requests);
    ASSERT_TRUE(waitForLockWaiters(1));
    const QList<RawAnswer> refused = answersOf(held, 1);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0].status, 429) << refused[0].body.constData();
    ASSERT_TRUE(testsupport::waitFor(
        [] { return addressWaiting(QStringLiteral("127.0.0.51"), backend::Gateway::Pool::Platform) == 4; }));

    RawConnection current(QHostAddress(QStringLiteral("127.0.0.52")));
    current.send(head("GET", "/auth/v1/user", bearer(user)));
    const QList<RawAnswer> answered = current.read(1, 10000);
    ASSERT_EQ(answered.size(), 1);
    EXPECT_EQ(answered[0].status, 200) << answered[0].body.constData();
    EXPECT_EQ(answered[0].json()["id"].toString(), user.id);
    EXPECT_EQ(lockWaiters(), 1);
    EXPECT_TRUE(answersOf(held, 1, 200).isEmpty());

    shops.release();
    const QList<RawAnswer> answers = answersOf(held, 5);
    ASSERT_EQ(answers.size(), 5);
    for (const RawAnswer &r : answers)
        EXPECT_EQ(r.json()["shops"].toInt(), 3) << r.body.constData();
}

// While the REST connections were busy, one address sent a hundred 6 MB bodies that were read
// whole and waited with nothing counting them. A body waiting for its turn now counts against the
// address's budget as one arriving does: past it the next is refused (503), and the memory held
// stays within the budget. Each body is sent once the gateway has dealt with the one before.
TEST_F(SharedPoolsTest, BodiesWaitingTheirTurnCountAgainstTheBudget)
{
    auto &b = testsupport::Backend::instance();
    const testsupport::TestUser bystander = b.createUser(QStringLiteral("customer"));
    constexpr qint64 budget = 1024 * 1024;
    b.onGateway([](backend::Gateway &gw) {
        gw.adjustConfig([](backend::GatewayConfig &c) {
            c.maxHeldBodyBytesPerAddress = budget;
            c.maxHeldBodyBytes = 8 * budget;
        });
    });
    b.sql(QStringLiteral(R"(
        CREATE FUNCTION public.gw_hold(payload text) RETURNS int LANGUAGE sql
            AS 'SELECT count(*)::int FROM public.gw_orders';
        GRANT EXECUTE ON FUNCTION public.gw_hold(text) TO anon;)"));
    holdLong();
    LockHolder orders("LOCK TABLE public.gw_orders IN ACCESS EXCLUSIVE MODE");
    const QByteArray body = R"({"payload":")" + QByteArray(300 * 1024, 'p') + R"("})";
    const QByteArray post =
        head("POST", "/rest/v1/rpc/gw_hold",
             "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                 "\r\n") +
        body;
    const QString address = QStringLiteral("127.0.0.61");
    const auto heldBytes = [&b, &address] {
        qint64 n = 0;
        b.onGateway([&](backend::Gateway &gw) { n = gw.heldBodyBytes(address); });
        return n;
    };
    Connections conns;
    int held = 0, refused = 0;
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        conns.push_back(std::make_unique<RawConnection>(QHostAddress(address)));
        RawConnection &conn = *conns.back();
        conn.send(post);
        QList<RawAnswer> answer;
        ASSERT_TRUE(testsupport::waitFor([&] {
            answer = conn.read(1, 1);
            return !answer.isEmpty() || heldBytes() == (held + 1) * body.size();
        }));
        if (answer.isEmpty()) {
            ++held;
            continue;
        }
        ++refused;
        EXPECT_EQ(answer[0].status, 503) << answer[0].body.constData();
        EXPECT_EQ(answer[0].json()["code"].toString(), "PGRST503");
        EXPECT_EQ(answer[0].header("Retry-After"), "1");
    }
    // Two run, one waits; the rest were refused.
    EXPECT_EQ(held, 3);
    EXPECT_EQ(refused, 7);
    EXPECT_LE(heldBytes(), budget);
    EXPECT_EQ(lockWaiters(), 2);
    EXPECT_EQ(addressWaiting(address), 1);
    expectBystanderServed(bystander);

    orders.release();
    const QList<RawAnswer> answers = answersOf(conns, 3);
    ASSERT_EQ(answers.size(), 3);
    for (const RawAnswer &r : answers)
        EXPECT_EQ(r.body, "2");
    EXPECT_TRUE(testsupport::waitFor([&] { return heldBytes() == 0; }));
}

// The rule of each pool on its own: a caller runs at most its share, a user's first request may
// take the last connection and nothing else may, the service key has no share but leaves that
// one too, and callers with requests waiting take turns, however many one of them sent first.
TEST(CallerSharesTest, SharesKeptConnectionsAndTurns)
{
    using Shares = backend::CallerShares;
    const Shares::Caller address{Shares::Kind::Address, QStringLiteral("10.0.0.1")};
    const Shares::Caller other{Shares::Kind::Address, QStringLiteral("10.0.0.2")};
    const Shares::Caller service{Shares::Kind::Service, {}};
    const Shares::Caller user{Shares::Kind::User, QStringLiteral("u")};
    QStringList started;
    const auto submitTo = [&started](Shares &shares, const Shares::Limits &limits, const Shares::Caller &c,
                                     const QString &name) {
        return shares.submit(c, false, limits, [&started, name] { started.append(name); });
    };

    // Four connections, two a caller, the last kept.
    const Shares::Limits kept{/*size*/ 4, /*perCaller*/ 2, /*waitingPerCaller*/ 3, /*kept*/ 1, /*heavy*/ 4};
    Shares shares;
    for (const char *name : {"a1", "a2", "a3"})
        ASSERT_TRUE(submitTo(shares, kept, address, QLatin1String(name)));
    ASSERT_TRUE(submitTo(shares, kept, service, QStringLiteral("s1")));
    ASSERT_TRUE(submitTo(shares, kept, other, QStringLiteral("o1")));
    ASSERT_TRUE(submitTo(shares, kept, user, QStringLiteral("u1")));
    ASSERT_TRUE(submitTo(shares, kept, user, QStringLiteral("u2")));
    EXPECT_EQ(started.join(' '), "a1 a2 s1 u1");
    EXPECT_EQ(shares.running(), 4);
    EXPECT_EQ(shares.waiting(address), 1);
    EXPECT_EQ(shares.waiting(other), 1);
    // The kept connection, once free, goes to a user with nothing running only.
    shares.finished(user, false, kept);
    EXPECT_EQ(started.join(' '), "a1 a2 s1 u1 u2");
    shares.finished(service, false, kept);
    EXPECT_EQ(started.join(' '), "a1 a2 s1 u1 u2");
    shares.finished(address, false, kept);
    EXPECT_EQ(started.join(' '), "a1 a2 s1 u1 u2 a3");
    // Past its waiting bound a caller is refused; the service key has none.
    for (const char *name : {"a4", "a5", "a6"})
        ASSERT_TRUE(submitTo(shares, kept, address, QLatin1String(name)));
    EXPECT_FALSE(submitTo(shares, kept, address, QStringLiteral("a7")));
    EXPECT_TRUE(submitTo(shares, kept, service, QStringLiteral("s2")));
    EXPECT_EQ(shares.waiting(address), 3);

    // Two connections, nothing kept: the other address's one request goes before the first
    // address's third, which came before it.
    const Shares::Limits turns{2, 2, 10, 0, 2};
    Shares fair;
    started.clear();
    for (const char *name : {"a1", "a2", "a3", "a4"})
        ASSERT_TRUE(submitTo(fair, turns, address, QLatin1String(name)));
    ASSERT_TRUE(submitTo(fair, turns, other, QStringLiteral("o1")));
    fair.finished(address, false, turns);
    fair.finished(address, false, turns);
    EXPECT_EQ(started.join(' '), "a1 a2 a3 o1");
}

// Budgets and shares count an address as the procedures do: IPv6 by its /64.
TEST(ClientGroupTest, IPv6AddressesAreCountedByTheirSlash64)
{
    const std::pair<const char *, const char *> cases[] = {
        {"192.0.2.7", "192.0.2.7"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
    };
    for (const auto &[peer, group] : cases)
        EXPECT_EQ(backend::clientGroup(QLatin1String(peer)).toStdString(), group) << peer;
}

} // namespace

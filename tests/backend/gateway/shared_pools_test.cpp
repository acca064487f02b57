// Who may hold the gateway's connections: statements bounded by the limits of the role they run
// as, callers not signed in sharing each pool by address, two busy accounts leaving a connection
// for a third, accounts behind one address sharing its part, a connection kept for sign-in, and
// the bodies of waiting requests counted against the address's budget. Slow requests are held on
// locks of the test's own, and each case checks that a bystander is served while they are still
// held; where the bystander is timed, against its own time before the load.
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
                const backend::GatewayConfig shipped;
                c.restConnectionsPerUser = 2;
                c.platformConnectionsPerUser = 1;
                c.restWaitingPerUser = 4;
                c.connectionsKeptForUsers = 1;
                c.restConnectionsPerAddress = shipped.restConnectionsPerAddress;
                c.platformConnectionsPerAddress = shipped.platformConnectionsPerAddress;
                c.edgeWorkersPerAddress = shipped.edgeWorkersPerAddress;
                c.connectionsKeptForSignIn = shipped.connectionsKeptForSignIn;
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
                c.restConnectionsPerAddress = c.restConnections;
                c.platformConnectionsPerAddress = c.platformConnections;
                c.edgeWorkersPerAddress = c.edgeWorkers;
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
    // The two running may still be starting on fresh connections.
    EXPECT_TRUE(waitForLockWaiters(2));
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

// A bystander's call from an address of its own, and how long its answer took (-1: none within
// the bound). The best of three: one slow turn of a busy machine is not the gateway's doing.
struct Timed
{
    qint64 ms = -1;
    RawAnswer answer;
};

Timed timedCall(const QByteArray &request, int limitMs = 2000)
{
    Timed best;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        RawConnection conn(QHostAddress(QStringLiteral("127.0.0.99")));
        conn.send(request);
        const QList<RawAnswer> answered = conn.read(1, limitMs);
        if (answered.isEmpty())
            continue;
        const qint64 ms = clock.elapsed();
        if (best.ms < 0 || ms < best.ms)
            best = Timed{ms, answered[0]};
    }
    return best;
}

// What every sign-in starts with: a server function called with the publishable key alone.
void createSignInFunction()
{
    testsupport::Backend::instance().sql(
        QStringLiteral("CREATE FUNCTION functions.gw_check_username(body jsonb) RETURNS jsonb LANGUAGE sql AS "
                       "'SELECT jsonb_build_object(''taken'', false)'"));
}

QByteArray signInCall()
{
    return head("POST", "/functions/v1/gw-check-username", "Content-Type: application/json\r\nContent-Length: 2\r\n") +
           "{}";
}

// A signed-in bystander's one-row read and a sign-in, timed before the load (`baseline`) and
// while it holds its connections: each answered within a second of its own time before.
class Bystander
{
public:
    explicit Bystander(const testsupport::TestUser &user)
        : m_read(head("GET", "/rest/v1/gw_items?select=id&id=eq.2", bearer(user)))
    {
        m_readBefore = timedCall(m_read).ms;
        m_signInBefore = timedCall(signInCall()).ms;
    }
    void expectServedInTime() const
    {
        ASSERT_GE(m_readBefore, 0);
        ASSERT_GE(m_signInBefore, 0);
        const Timed read = timedCall(m_read);
        ASSERT_GE(read.ms, 0) << "the one-row read was not answered";
        EXPECT_EQ(compact(read.answer.body), R"([{"id":2}])");
        EXPECT_LT(read.ms, m_readBefore + 1000) << "before the load: " << m_readBefore << " ms";
        ::testing::Test::RecordProperty("read_ms", QStringLiteral("%1 before, %2 loaded").arg(m_readBefore).arg(read.ms).toStdString());
        const Timed signIn = timedCall(signInCall());
        ::testing::Test::RecordProperty("sign_in_ms", QStringLiteral("%1 before, %2 loaded").arg(m_signInBefore).arg(signIn.ms).toStdString());
        ASSERT_GE(signIn.ms, 0) << "the sign-in was not answered";
        EXPECT_EQ(signIn.answer.json()["taken"].toBool(true), false) << signIn.answer.body.constData();
        EXPECT_LT(signIn.ms, m_signInBefore + 1000) << "before the load: " << m_signInBefore << " ms";
    }

private:
    QByteArray m_read;
    qint64 m_readBefore = -1;
    qint64 m_signInBefore = -1;
};

// A products read with 700 `like` patterns ran to its statement limit; here it waits on the
// test's lock instead, for as long as the test needs.
QByteArray likeRead(const testsupport::TestUser &user)
{
    QByteArray patterns;
    for (int i = 0; i < 700; ++i)
        patterns += (i ? "," : "") + QByteArray("note.like.*p") + QByteArray::number(i) + '*';
    return head("GET", "/rest/v1/gw_orders?select=id&or=(" + patterns + ")", bearer(user));
}

// Four accounts opened from one address each sent one slow read: each account's first request
// could take the last connection, so together they held every one, and a bystander waited out
// their statement limit. Accounts behind one address now share that address's part, and the last
// connection kept for users goes only to one whose address has nothing running: neither four
// accounts at one address nor a second account behind a busy one takes it.
TEST_F(SharedPoolsTest, FewAccountsLeaveConnectionsToEveryoneElse)
{
    auto &b = testsupport::Backend::instance();
    createSignInFunction();
    const testsupport::TestUser bystander = b.createUser(QStringLiteral("customer"));
    struct Slow
    {
        const char *from;
        int account;
    };
    struct Case
    {
        const char *name;
        QList<Slow> slow;
        int running;
    } cases[] = {
        {"four accounts at one address", {{"127.0.0.71", 0}, {"127.0.0.71", 1}, {"127.0.0.71", 2}, {"127.0.0.71", 3}}, 2},
        {"a second account behind a busy address",
         {{"127.0.0.72", 0}, {"127.0.0.72", 0}, {"127.0.0.73", 1}, {"127.0.0.73", 2}},
         3},
    };
    QList<testsupport::TestUser> accounts;
    for (int i = 0; i < 4; ++i)
        accounts.append(b.createUser(QStringLiteral("shop")));
    holdLong();
    const Bystander before(bystander);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LockHolder orders("LOCK TABLE public.gw_orders IN ACCESS EXCLUSIVE MODE");
        Connections held;
        for (const Slow &slow : c.slow) {
            held.push_back(std::make_unique<RawConnection>(QHostAddress(QLatin1String(slow.from))));
            held.back()->send(likeRead(accounts[slow.account]));
            // In the order they came, so that which of them waits is known.
            ASSERT_TRUE(testsupport::waitFor([&] {
                int n = 0;
                b.onGateway([&](backend::Gateway &gw) {
                    n = gw.requestsRunning(backend::Gateway::Pool::Rest) +
                        int(gw.requestsWaitingFrom(QLatin1String(slow.from)));
                });
                return n >= int(held.size());
            }));
        }
        ASSERT_TRUE(waitForLockWaiters(c.running));
        qsizetype waiting = 0;
        b.onGateway([&](backend::Gateway &gw) {
            for (const char *from : {"127.0.0.71", "127.0.0.72", "127.0.0.73"})
                waiting += gw.requestsWaitingFrom(QLatin1String(from));
        });
        EXPECT_EQ(waiting, 4 - c.running);

        before.expectServedInTime();
        EXPECT_EQ(lockWaiters(), c.running);
        EXPECT_TRUE(answersOf(held, 1, 200).isEmpty());

        orders.release();
        const QList<RawAnswer> answers = answersOf(held, 4);
        ASSERT_EQ(answers.size(), 4);
        for (const RawAnswer &r : answers)
            EXPECT_EQ(compact(r.body), "[]") << r.status;
    }
}

// Two accounts from one address kept storage removals in flight on both connections of auth,
// functions and storage, and every sign-in from elsewhere waited behind them: a caller not signed
// in could only start when one was idle. The address's accounts now share one part, and callers
// not signed in keep a connection signed-in users never take.
TEST_F(SharedPoolsTest, StorageRemovalsLeaveSignInsToOthers)
{
    auto &b = testsupport::Backend::instance();
    createSignInFunction();
    b.sql(QStringLiteral(R"(
        INSERT INTO storage.buckets (id, name, public) VALUES ('pics', 'pics', false);
        CREATE POLICY own_folder_delete ON storage.objects FOR DELETE TO authenticated
            USING (bucket_id = 'pics' AND (storage.foldername(name))[1] = auth.uid()::text);)"));
    const testsupport::TestUser bystander = b.createUser(QStringLiteral("customer"));
    QList<testsupport::TestUser> accounts;
    for (int i = 0; i < 2; ++i)
        accounts.append(b.createUser(QStringLiteral("shop")));
    holdLong();
    const Bystander before(bystander);
    // The removals wait on the test's lock rather than on 60,000 names each.
    LockHolder objects("LOCK TABLE storage.objects IN ACCESS EXCLUSIVE MODE");
    Connections held;
    for (int round = 0; round < 2; ++round) {
        for (const testsupport::TestUser &account : accounts) {
            QByteArray names;
            for (int i = 0; i < 1000; ++i)
                names += (i ? ",\"" : "\"") + account.id.toUtf8() + "/p" + QByteArray::number(i) + ".png\"";
            const QByteArray body = "{\"prefixes\":[" + names + "]}";
            held.push_back(std::make_unique<RawConnection>(QHostAddress(QStringLiteral("127.0.0.74"))));
            held.back()->send(head("DELETE", "/storage/v1/object/pics",
                                   bearer(account) + "Content-Type: application/json\r\nContent-Length: " +
                                       QByteArray::number(body.size()) + "\r\n") +
                              body);
        }
    }
    ASSERT_TRUE(waitForLockWaiters(1));
    const auto platform = backend::Gateway::Pool::Platform;
    ASSERT_TRUE(testsupport::waitFor([&] {
        qsizetype n = 0;
        b.onGateway([&](backend::Gateway &gw) { n = gw.requestsWaitingFrom(QStringLiteral("127.0.0.74"), platform); });
        return n == 3;
    }));

    before.expectServedInTime();
    // A signed-in user at an address of its own gets the connection kept for users.
    RawConnection current(QHostAddress(QStringLiteral("127.0.0.75")));
    current.send(head("GET", "/auth/v1/user", bearer(bystander)));
    const QList<RawAnswer> answered = current.read(1, 10000);
    ASSERT_EQ(answered.size(), 1);
    EXPECT_EQ(answered[0].json()["id"].toString(), bystander.id) << answered[0].body.constData();
    EXPECT_EQ(lockWaiters(), 1);
    EXPECT_TRUE(answersOf(held, 1, 200).isEmpty());

    objects.release();
    const QList<RawAnswer> answers = answersOf(held, 4);
    ASSERT_EQ(answers.size(), 4);
    for (const RawAnswer &r : answers)
        EXPECT_EQ(compact(r.body), "[]") << r.status;
}

// An IPv6 caller is one address by its /64: accounts coming from two addresses of one /64 share
// one part, and one from the next /64 has its own.
TEST_F(SharedPoolsTest, AccountsInOneSlash64ShareOnePart)
{
    auto &b = testsupport::Backend::instance();
    QList<testsupport::TestUser> accounts;
    for (int i = 0; i < 4; ++i)
        accounts.append(b.createUser(QStringLiteral("shop")));
    holdLong();
    LockHolder orders("LOCK TABLE public.gw_orders IN ACCESS EXCLUSIVE MODE");
    const char *peers[] = {"2001:db8:1:2::1", "2001:db8:1:2:ffff::2", "2001:db8:1:2::3", "2001:db8:1:3::1"};
    auto answered = std::make_shared<int>(0);
    for (int i = 0; i < 4; ++i) {
        backend::HttpRequest request;
        request.method = "GET";
        request.path = QStringLiteral("/rest/v1/gw_orders");
        request.query = {{QStringLiteral("select"), QStringLiteral("id")}};
        request.headers = {{"apikey", b.publishableKey().toUtf8()},
                           {"authorization", "Bearer " + accounts[i].accessToken.toUtf8()}};
        request.peer = QLatin1String(peers[i]);
        b.onGateway([&](backend::Gateway &gw) {
            gw.serve(request, [answered](const backend::HttpResponse &) { ++*answered; });
        });
    }
    ASSERT_TRUE(waitForLockWaiters(3));
    int running = 0, otherRunning = 0;
    qsizetype waiting = 0;
    b.onGateway([&](backend::Gateway &gw) {
        running = gw.requestsRunningFrom(QStringLiteral("2001:db8:1:2::9"));
        waiting = gw.requestsWaitingFrom(QStringLiteral("2001:db8:1:2::9"));
        otherRunning = gw.requestsRunningFrom(QStringLiteral("2001:db8:1:3::9"));
    });
    EXPECT_EQ(running, 2);
    EXPECT_EQ(waiting, 1);
    EXPECT_EQ(otherRunning, 1);

    orders.release();
    EXPECT_TRUE(testsupport::waitFor([&] {
        int n = 0;
        b.onGateway([&](backend::Gateway &) { n = *answered; });
        return n == 4;
    }));
}

// The rule of each pool on its own: a caller runs at most its share, a user with nothing running
// from an address with nothing running may take the last connection and nothing else may, the
// service key has no share but leaves that one too, and callers with requests waiting take turns,
// however many one of them sent first.
TEST(CallerSharesTest, SharesKeptConnectionsAndTurns)
{
    using Shares = backend::CallerShares;
    const Shares::Caller address{Shares::Kind::Address, QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.1")};
    const Shares::Caller other{Shares::Kind::Address, QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.2")};
    const Shares::Caller service{Shares::Kind::Service, {}, {}};
    const Shares::Caller user{Shares::Kind::User, QStringLiteral("u"), QStringLiteral("10.0.0.3")};
    QStringList started;
    const auto submitTo = [&started](Shares &shares, const Shares::Limits &limits, const Shares::Caller &c,
                                     const QString &name) {
        return shares.submit(c, false, limits, [&started, name] { started.append(name); });
    };

    // Four connections, two a caller, the last kept.
    const Shares::Limits kept{
        .size = 4, .perCaller = 2, .perAddress = 4, .waitingPerCaller = 3, .kept = 1, .keptForSignIn = 0, .heavy = 4};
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
    const Shares::Limits turns{
        .size = 2, .perCaller = 2, .perAddress = 2, .waitingPerCaller = 10, .kept = 0, .keptForSignIn = 0, .heavy = 2};
    Shares fair;
    started.clear();
    for (const char *name : {"a1", "a2", "a3", "a4"})
        ASSERT_TRUE(submitTo(fair, turns, address, QLatin1String(name)));
    ASSERT_TRUE(submitTo(fair, turns, other, QStringLiteral("o1")));
    fair.finished(address, false, turns);
    fair.finished(address, false, turns);
    EXPECT_EQ(started.join(' '), "a1 a2 a3 o1");
}

// Accounts behind one address share its part and its bound of waiting requests; the connection
// kept for users goes to a user at an address with nothing running only; the one kept for sign-in
// is never a signed-in user's, and callers not signed in and the service key take it in turn.
TEST(CallerSharesTest, AddressesShareAPartAndSignInKeepsItsOwn)
{
    using Shares = backend::CallerShares;
    const auto user = [](const char *id, const char *from) {
        return Shares::Caller{Shares::Kind::User, QLatin1String(id), QLatin1String(from)};
    };
    const Shares::Caller anonymous{Shares::Kind::Address, QStringLiteral("10.0.0.9"), QStringLiteral("10.0.0.9")};
    const Shares::Caller service{Shares::Kind::Service, {}, {}};
    QStringList started;
    const auto submitTo = [&started](Shares &shares, const Shares::Limits &limits, const Shares::Caller &c,
                                     const QString &name) {
        return shares.submit(c, false, limits, [&started, name] { started.append(name); });
    };

    // Four connections for users, one kept for them, one more for sign-in; two an address.
    const Shares::Limits limits{
        .size = 5, .perCaller = 2, .perAddress = 2, .waitingPerCaller = 2, .kept = 1, .keptForSignIn = 1, .heavy = 5};
    Shares shares;
    for (const char *id : {"a", "b", "c", "d"})
        ASSERT_TRUE(submitTo(shares, limits, user(id, "10.0.0.1"), QLatin1String(id)));
    EXPECT_EQ(started.join(' '), "a b");
    EXPECT_EQ(shares.addressRunning(QStringLiteral("10.0.0.1")), 2);
    EXPECT_EQ(shares.addressWaiting(QStringLiteral("10.0.0.1")), 2);
    // Past the address's waiting bound, a fifth account is refused though it has none waiting.
    EXPECT_FALSE(submitTo(shares, limits, user("e", "10.0.0.1"), QStringLiteral("e")));
    // Another address's first account, then a second one behind it: the second may not take the
    // connection kept for users, which a third address's account then does.
    ASSERT_TRUE(submitTo(shares, limits, user("f", "10.0.0.2"), QStringLiteral("f")));
    ASSERT_TRUE(submitTo(shares, limits, user("g", "10.0.0.2"), QStringLiteral("g")));
    ASSERT_TRUE(submitTo(shares, limits, user("h", "10.0.0.3"), QStringLiteral("h")));
    EXPECT_EQ(started.join(' '), "a b f h");
    // Users hold all four of theirs: one at an address of its own waits, as the one kept for
    // sign-in is not its; a caller not signed in takes that one.
    ASSERT_TRUE(submitTo(shares, limits, user("i", "10.0.0.4"), QStringLiteral("i")));
    EXPECT_EQ(started.join(' '), "a b f h");
    ASSERT_TRUE(submitTo(shares, limits, anonymous, QStringLiteral("n1")));
    ASSERT_TRUE(submitTo(shares, limits, service, QStringLiteral("s1")));
    EXPECT_EQ(started.join(' '), "a b f h n1");
    // Once free it goes to the service key's call that waited for it, not to the users who
    // waited longer.
    shares.finished(anonymous, false, limits);
    EXPECT_EQ(started.join(' '), "a b f h n1 s1");
    // A user's connection freed is the one kept for users: not for the accounts behind busy
    // addresses that waited longer, but for the one at an address of its own.
    shares.finished(user("a", "10.0.0.1"), false, limits);
    EXPECT_EQ(started.join(' '), "a b f h n1 s1 i");
    // Past the one kept, the next freed goes in turn to the first of those that may now start.
    shares.finished(user("h", "10.0.0.3"), false, limits);
    EXPECT_EQ(started.join(' '), "a b f h n1 s1 i");
    shares.finished(user("i", "10.0.0.4"), false, limits);
    EXPECT_EQ(started.join(' '), "a b f h n1 s1 i c");
    EXPECT_EQ(shares.addressWaiting(QStringLiteral("10.0.0.1")), 1);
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

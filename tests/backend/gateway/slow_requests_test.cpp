// Slow queries through the real gateway: a request held by a row lock keeps its connection, a
// stuck platform query stops neither REST nor anything else, and heavy requests leave room for
// short ones. Locks are held on a connection of the test's own, so nothing here waits on a clock
// except to show that a bound was not applied.
#include "backend_fixture.h"
#include "gateway_client.h"
#include "raw_client.h"
#include "test_schema.h"

#include "gateway/gateway.h"
#include "gateway/pg.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A transaction of the test's own that holds row or table locks until released.
class LockHolder
{
public:
    explicit LockHolder(const QByteArray &lockSql)
        : m_conn(testsupport::Backend::instance().databaseConninfo())
    {
        m_conn.command("BEGIN");
        m_conn.command(lockSql);
    }
    ~LockHolder() { release(); }
    void release()
    {
        if (!m_released)
            m_conn.rollbackQuietly();
        m_released = true;
    }

private:
    backend::PgConnection m_conn;
    bool m_released = false;
};

// How many statements of the gateway's roles wait on a lock now.
int lockWaiters()
{
    const QJsonArray r = testsupport::Backend::instance().sql(
        QStringLiteral("SELECT count(*)::int AS n FROM pg_stat_activity "
                       "WHERE wait_event_type = 'Lock' AND usename = 'authenticator'"));
    return r.at(0)[QStringLiteral("n")].toInt();
}

bool waitForLockWaiters(int n)
{
    return waitUntil([n] { return lockWaiters() >= n; }, 20000);
}

class SlowRequestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Backend::instance().resetDatabase();
        createTestSchema();
    }
    void TearDown() override { setTimeouts(10s, 60s); }
};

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

} // namespace

#pragma once
// Locks a gateway test holds on a connection of its own, so that requests wait on them for as
// long as the test needs, and how many of the gateway's statements wait on a lock now.
#include "backend_fixture.h"
#include "raw_client.h"

#include "gateway/pg.h"

#include <QJsonArray>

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
inline int lockWaiters()
{
    const QJsonArray r = testsupport::Backend::instance().sql(
        QStringLiteral("SELECT count(*)::int AS n FROM pg_stat_activity "
                       "WHERE wait_event_type = 'Lock' AND usename = 'authenticator'"));
    return r.at(0)[QStringLiteral("n")].toInt();
}

inline bool waitForLockWaiters(int n)
{
    return ::waitUntil([n] { return lockWaiters() >= n; }, 20000);
}

// The statement limits of the API roles in the test database (as "60s"; empty: the platform's
// own again). The gateway's connections read them afresh.
inline void setRoleTimeouts(const QString &anon, const QString &authenticated)
{
    auto &b = testsupport::Backend::instance();
    for (const auto &[role, value] : {std::pair{"anon", anon}, std::pair{"authenticated", authenticated}}) {
        b.sql(QStringLiteral(
                  "DO $$ BEGIN EXECUTE format('ALTER ROLE %1 IN DATABASE %I %2', current_database()); END $$")
                  .arg(QLatin1String(role),
                       value.isEmpty() ? QStringLiteral("RESET statement_timeout")
                                       : QStringLiteral("SET statement_timeout = ''%1''").arg(value)));
    }
    b.onGateway([](backend::Gateway &gw) { gw.resetConnections(); });
}

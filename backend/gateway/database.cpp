#include "gateway/database.h"

#include <QJsonDocument>
#include <algorithm>

namespace backend {

Database::Database(QByteArray conninfo) : m_conn(std::move(conninfo)) {}

const Catalog &Database::catalog()
{
    if (!m_catalog)
        reloadCatalog();
    return *m_catalog;
}

void Database::reloadCatalog()
{
    auto fresh = std::make_unique<Catalog>();
    fresh->load(m_conn);
    m_catalog = std::move(fresh);
    ++m_generation;
}

void Database::reset()
{
    m_conn.close();
    m_catalog.reset();
    ++m_generation;
}

namespace {

void checkRole(const Caller &caller)
{
    // Only the three API roles are ever assumed, whatever a token claims.
    static const QList<QString> allowed = {QStringLiteral("anon"), QStringLiteral("authenticated"),
                                           QStringLiteral("service_role")};
    if (!allowed.contains(caller.role))
        throw PgError(QStringLiteral("42501"), QStringLiteral("role not allowed"));
}

} // namespace

QByteArray claimsScript(PgConnection &conn, const QJsonObject &claims)
{
    const QByteArray all = conn.escapeLiteral(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    const QByteArray sub = conn.escapeLiteral(claims.value(QStringLiteral("sub")).toString().toUtf8());
    return "SELECT set_config('request.jwt.claims', " + all +
           ", true), set_config('request.jwt.claim.sub', " + sub + ", true);";
}

QList<PgResult> Database::runAs(const Caller &caller, QList<PgStatement> statements, bool commit)
{
    checkRole(caller);
    m_conn.rollbackQuietly();
    statements.prepend(
        PgStatement{"SELECT set_config('statement_timeout', '30s', true), set_config('role', $1, "
                    "true), set_config('request.jwt.claims', $2, true), "
                    "set_config('request.jwt.claim.sub', $3, true)",
                    {caller.role, QJsonDocument(caller.claims).toJson(QJsonDocument::Compact),
                     caller.claims.value(QStringLiteral("sub")).toString()},
                    true});
    statements.prepend(PgStatement{"BEGIN", {}, false});
    if (commit)
        statements.append(PgStatement{"COMMIT", {}, false});
    QList<PgResult> results = m_conn.pipeline(statements);
    results.removeFirst();
    results.removeFirst();
    if (commit)
        results.removeLast();
    return results;
}

void Database::beginAs(const Caller &caller)
{
    checkRole(caller);
    m_conn.rollbackQuietly();
    m_conn.script("BEGIN; SET LOCAL statement_timeout = '30s'; SET LOCAL ROLE " + caller.role.toLatin1() +
                  "; " + claimsScript(m_conn, caller.claims));
}

void Database::commit()
{
    m_conn.command("COMMIT");
}

DatabasePool::DatabasePool(const QByteArray &conninfo, int size)
{
    for (int i = 0; i < std::max(1, size); ++i) {
        m_all.push_back(Slot{std::make_unique<Database>(conninfo), 0});
        m_free.append(i);
    }
}

DatabasePool::~DatabasePool() = default;

Database *DatabasePool::acquire()
{
    QMutexLocker lock(&m_mutex);
    while (m_free.isEmpty())
        m_freed.wait(&m_mutex);
    Slot &slot = m_all[size_t(m_free.takeLast())];
    if (slot.epoch != m_epoch) {
        slot.db->reset();
        slot.epoch = m_epoch;
    }
    return slot.db.get();
}

void DatabasePool::release(Database *db)
{
    QMutexLocker lock(&m_mutex);
    for (size_t i = 0; i < m_all.size(); ++i) {
        if (m_all[i].db.get() == db) {
            m_free.append(int(i));
            m_freed.wakeOne();
            return;
        }
    }
}

void DatabasePool::reset()
{
    QMutexLocker lock(&m_mutex);
    ++m_epoch;
    // Idle connections are closed now so that nothing holds the old database open.
    for (int i : std::as_const(m_free)) {
        m_all[size_t(i)].db->reset();
        m_all[size_t(i)].epoch = m_epoch;
    }
}

} // namespace backend

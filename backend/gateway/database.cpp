/*
 * Runs SQL for the gateway's callers over one PostgreSQL connection per Database, which
 * DatabasePool lends to one thread at a time. runAs() puts a request's statements in a transaction
 * that first takes on the caller's role, claims and time limit; beginAs() leaves such a
 * transaction open. Catalog, type names and role timeouts are cached per connection, and filling
 * those caches rolls back any open transaction, so look-ups belong before beginAs(), not between
 * it and commit().
 */
#include "gateway/database.h"

#include "gateway/caller.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>

namespace backend {

PgStatement callerSettings(const Caller &caller, const QByteArray &headersJson,
                           const QByteArray &statementTimeout)
{
    if (!isApiRole(caller.role))
        throw PgError(QStringLiteral("42501"), QStringLiteral("role not allowed"));
    // The last argument, true, makes each setting local to the transaction, so a commit or
    // rollback takes role and claims off the connection before the next caller uses it. The values
    // travel as bound parameters and never become SQL text. Claims without a sub give an empty
    // string; missing headers become {}, which still parses as JSON.
    return PgStatement{"SELECT set_config('statement_timeout', $5, true), set_config('role', $1, true), "
                       "set_config('request.jwt.claims', $2, true), "
                       "set_config('request.jwt.claim.sub', $3, true), "
                       "set_config('request.headers', $4, true)",
                       {caller.role, QJsonDocument(caller.claims).toJson(QJsonDocument::Compact),
                        caller.claims.value(QStringLiteral("sub")).toString(),
                        headersJson.isEmpty() ? QByteArray("{}") : headersJson, statementTimeout},
                       true};
}

QByteArray Database::sessionSetup(Use use, std::chrono::milliseconds statementTimeout)
{
    // JIT compiling the large statements of deep embeds took minutes and gigabytes that no
    // statement timeout could stop; the gateway's statements are short and gain nothing from it.
    QByteArray setup = "SET jit = off; SET statement_timeout = " +
                       QByteArray::number(qint64(statementTimeout.count())) + ";";
    // This is the session's own role: when a caller's transaction ends, its local role falls back
    // to service_role here, but to the login role on a Requests connection.
    if (use == Use::Platform)
        setup += " SET ROLE service_role;";
    return setup;
}

Database::Database(QByteArray conninfo, Use use, std::chrono::milliseconds statementTimeout)
    : m_use(use), m_statementTimeout(statementTimeout),
      m_conn(std::move(conninfo), sessionSetup(use, statementTimeout))
{}

void Database::setStatementTimeout(std::chrono::milliseconds timeout)
{
    m_statementTimeout = timeout;
    m_conn.setSessionSetup(sessionSetup(m_use, timeout));
}

const Catalog &Database::catalog()
{
    if (!m_catalog)
        reloadCatalog();
    return *m_catalog;
}

namespace {

std::atomic<quint64> s_catalogLoads{0};

// Unknown names on a database without the counter reload no more often than this.
constexpr qint64 kUncountedReloadMs = 1000;

} // namespace

quint64 Database::catalogLoads()
{
    return s_catalogLoads.load();
}

QByteArray Database::readSchemaVersion()
{
    m_conn.rollbackQuietly();
    try {
        const PgResult r = m_conn.execPrepared("SELECT version::text FROM platform.schema_version");
        return r.rows() == 1 ? r.value(0, 0) : QByteArray();
    } catch (const PgError &e) {
        // A lost connection must not pass for a missing counter, or the catalog would be recorded
        // as having no version.
        if (e.connectionLost())
            throw;
        return {}; // no counter here (an older platform)
    }
}

void Database::reloadCatalog()
{
    // The counter first: a change committed while the catalog loads only costs one more load.
    const QByteArray version = readSchemaVersion();
    // Loading goes into a new object, so if load() throws, the old catalog stays in place with its
    // matching version.
    auto fresh = std::make_unique<Catalog>();
    fresh->load(m_conn);
    m_catalog = std::move(fresh);
    m_catalogVersion = version;
    m_catalogAge.start();
    m_types.clear();
    ++m_generation;
    ++s_catalogLoads;
}

bool Database::refreshCatalog()
{
    if (!m_catalog) {
        reloadCatalog();
        return true;
    }
    const QByteArray version = readSchemaVersion();
    // With a counter, any difference counts. Without one, age decides: an unknown name 400 ms
    // after the last load gets false, one at 1000 ms or later reloads.
    const bool changed = version.isNull() ? m_catalogAge.elapsed() >= kUncountedReloadMs
                                          : version != m_catalogVersion;
    if (changed)
        reloadCatalog();
    return changed;
}

void Database::reset()
{
    m_conn.close();
    m_catalog.reset();
    m_types.clear();
    m_roleTimeouts.clear();
    m_roleTimeoutsRead = false;
    ++m_generation;
}

QByteArray Database::roleStatementTimeout(const QString &role)
{
    if (!m_roleTimeoutsRead) {
        m_conn.rollbackQuietly();
        // A setting for this database has a nonzero setdatabase and sorts before the 0 that stands
        // for all databases, so DISTINCT ON keeps it: with 3s for every database and 5s for this
        // one, the role gets 5s. The prefix has 18 characters, so substr starts at 19.
        const PgResult r = m_conn.execPrepared(
            "SELECT DISTINCT ON (r.rolname) r.rolname, substr(c, length('statement_timeout=') + 1) "
            "FROM pg_catalog.pg_db_role_setting s "
            "JOIN pg_catalog.pg_roles r ON r.oid = s.setrole "
            "CROSS JOIN LATERAL unnest(s.setconfig) AS c "
            "WHERE s.setdatabase IN (0, (SELECT d.oid FROM pg_catalog.pg_database d "
            "                            WHERE d.datname = pg_catalog.current_database())) "
            "AND r.rolname IN ('anon', 'authenticated', 'service_role') "
            "AND c LIKE 'statement\\_timeout=%' "
            "ORDER BY r.rolname, s.setdatabase DESC");
        QHash<QString, QByteArray> timeouts;
        for (int i = 0; i < r.rows(); ++i)
            timeouts.insert(r.text(i, 0), r.value(i, 1));
        m_roleTimeouts = std::move(timeouts);
        m_roleTimeoutsRead = true;
    }
    return m_roleTimeouts.value(role);
}

QByteArray Database::typeName(const QString &text)
{
    auto it = m_types.constFind(text);
    if (it != m_types.constEnd())
        return *it;
    // Only names reach the server; it decides whether they name a type.
    static const QRegularExpression shape(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?(\\[\\])?$"));
    // Text such as double precision or varchar(10) does not fit and gives an empty name without a
    // query. For int4[] the server finds the array type, itself named _int4, so the result holds
    // no brackets.
    if (!shape.match(text).hasMatch())
        return {};
    PgResult r;
    try {
        m_conn.rollbackQuietly();
        r = m_conn.exec("SELECT n.nspname, t.typname FROM pg_catalog.pg_type t "
                        "JOIN pg_catalog.pg_namespace n ON n.oid = t.typnamespace "
                        "WHERE t.oid = pg_catalog.to_regtype($1)",
                        {text});
    } catch (const PgError &e) {
        if (e.connectionLost())
            throw;
        return {}; // not even a type name
    }
    if (r.rows() != 1)
        return {};
    const QByteArray name = quoteIdent(r.text(0, 0)) + '.' + quoteIdent(r.text(0, 1));
    // Hits only: names that resolve are few, unknown ones could be anything.
    if (m_types.size() >= 256)
        m_types.clear();
    m_types.insert(text, name);
    return name;
}

QList<PgResult> Database::runAs(const Caller &caller, QList<PgStatement> statements, bool commit,
                                const QByteArray &headersJson)
{
    // Asked before the transaction is put together, since the first call on a connection rolls
    // back and runs a query of its own.
    QByteArray timeout = roleStatementTimeout(caller.role);
    if (timeout.isEmpty())
        timeout = QByteArray::number(qint64(m_statementTimeout.count())) + "ms";
    statements.prepend(callerSettings(caller, headersJson, timeout));
    m_conn.rollbackQuietly();
    statements.prepend(PgStatement{"BEGIN", {}, false});
    if (commit)
        statements.append(PgStatement{"COMMIT", {}, false});
    QList<PgResult> results = m_conn.pipeline(statements);
    // Drops the answers to BEGIN and the settings, and below the one to COMMIT: one statement with
    // commit gives four results, of which the caller gets one.
    results.removeFirst();
    results.removeFirst();
    if (commit)
        results.removeLast();
    return results;
}

void Database::beginAs(const Caller &caller)
{
    runAs(caller, {}, false);
}

void Database::commit()
{
    m_conn.command("COMMIT");
}

DatabasePool::DatabasePool(const QByteArray &conninfo, int size, Database::Use use,
                           std::chrono::milliseconds statementTimeout)
    : m_statementTimeout(statementTimeout)
{
    // At least one slot is made, as acquire() on an empty pool would wait forever.
    for (int i = 0; i < std::max(1, size); ++i) {
        m_all.push_back(Slot{std::make_unique<Database>(conninfo, use, statementTimeout), 0});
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
    // A slot that was in use during reset() still has its old epoch, so it is dropped here, by the
    // thread about to use it.
    if (slot.epoch != m_epoch) {
        slot.db->reset();
        slot.db->setStatementTimeout(m_statementTimeout);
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
    // Connections in use are left alone because another thread works on them: their slots stay at
    // epoch 0, say, while the pool moves to 1.
    ++m_epoch;
    // Idle connections are closed now so that nothing holds the old database open.
    for (int i : std::as_const(m_free)) {
        m_all[size_t(i)].db->reset();
        m_all[size_t(i)].db->setStatementTimeout(m_statementTimeout);
        m_all[size_t(i)].epoch = m_epoch;
    }
}

void DatabasePool::setStatementTimeout(std::chrono::milliseconds timeout)
{
    {
        // The lock ends with this block because reset() takes the same mutex, which is not
        // recursive.
        QMutexLocker lock(&m_mutex);
        m_statementTimeout = timeout;
    }
    reset();
}

} // namespace backend

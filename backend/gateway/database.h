#pragma once
// The gateway's link to PostgreSQL: one connection for requests, the schema catalog, and the
// per-request transaction that runs as the caller.
#include "gateway/catalog.h"
#include "gateway/pg.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QMutex>
#include <QWaitCondition>
#include <chrono>
#include <memory>
#include <vector>

namespace backend {

// Who is calling: the PostgreSQL role to switch to and the JWT claims row rules read.
struct Caller
{
    QString role; // anon | authenticated | service_role
    QJsonObject claims;
    QString userId;
    QString sessionId;
    QByteArray accessToken; // empty when only a key was sent
};

// The transaction-scoped settings a statement runs under as `caller`: its role and claims (the
// whole set, and the caller's id alone), a bound on statement time (as PostgreSQL reads it:
// "3s", "30000ms") and, for REST, the request's headers as JSON (PostgREST's request.headers).
// Only the API roles are ever assumed.
PgStatement callerSettings(const Caller &caller, const QByteArray &headersJson,
                           const QByteArray &statementTimeout);
inline PgStatement callerSettings(const Caller &caller, const QByteArray &headersJson = {},
                                  std::chrono::milliseconds statementTimeout = std::chrono::seconds(30))
{
    return callerSettings(caller, headersJson, QByteArray::number(qint64(statementTimeout.count())) + "ms");
}

class Database
{
public:
    // The gateway logs in as a role that can do nothing but switch to the API roles. Platform
    // work (sessions, bucket settings, server functions' look-ups) holds service_role outside
    // the caller's transactions; connections that serve only callers hold nothing.
    enum class Use { Platform, Requests };
    explicit Database(QByteArray conninfo, Use use = Use::Platform,
                      std::chrono::milliseconds statementTimeout = std::chrono::seconds(30));
    // Applies from the next connection on (and to each request transaction at once).
    void setStatementTimeout(std::chrono::milliseconds timeout);
    PgConnection &conn() { return m_conn; }
    const Catalog &catalog();
    void reloadCatalog();
    // A request named something the catalog lacks: reloads it when the schema changed since it
    // was read (or, on a database without the change counter, at most once a second). Answers
    // whether it reloaded.
    bool refreshCatalog();
    // Catalog loads by every connection of the process, for tests.
    static quint64 catalogLoads();
    // Bumped whenever the catalog is reloaded or dropped; caches derived from the schema compare it.
    quint64 catalogGeneration() const { return m_generation; }
    // Drops the connection and the catalog (the database was replaced).
    void reset();

    // A type named in a request (a cast), as PostgreSQL resolves it (to_regtype), written as the
    // catalog's quoted schema and name; empty when it names no type. Each name is asked once.
    QByteArray typeName(const QString &text);

    // The statement_timeout the role's own settings give it (those for this database, else for
    // every database), as a hosted project sets anon's and authenticated's; empty when it has
    // none. SET ROLE does not apply them, so, as PostgREST does, each of the role's transactions
    // sets it; a role without one keeps the gateway's bound. Read once per connection.
    QByteArray roleStatementTimeout(const QString &role);

    // BEGIN, switch to the caller's role and claims, bound the statement time.
    void beginAs(const Caller &caller);
    void commit();
    // The whole request in one round trip: BEGIN, the caller's settings, the statements, and
    // COMMIT when `commit` (otherwise the transaction stays open for commit() or rollback()).
    QList<PgResult> runAs(const Caller &caller, QList<PgStatement> statements, bool commit,
                          const QByteArray &headersJson = {});
    void rollback() { m_conn.rollbackQuietly(); }

private:
    static QByteArray sessionSetup(Use use, std::chrono::milliseconds statementTimeout);

    Use m_use;
    std::chrono::milliseconds m_statementTimeout;
    PgConnection m_conn;
    // The schema change counter when the catalog was read; null when the database has none.
    QByteArray readSchemaVersion();

    std::unique_ptr<Catalog> m_catalog;
    QByteArray m_catalogVersion;
    QElapsedTimer m_catalogAge;
    quint64 m_generation = 0;
    QHash<QString, QByteArray> m_types;
    QHash<QString, QByteArray> m_roleTimeouts;
    bool m_roleTimeoutsRead = false;
};

// A fixed set of connections shared by worker threads; each is used by one thread at a time,
// with its own statement cache and catalog.
class DatabasePool
{
public:
    DatabasePool(const QByteArray &conninfo, int size, Database::Use use = Database::Use::Requests,
                 std::chrono::milliseconds statementTimeout = std::chrono::seconds(30));
    ~DatabasePool();
    int size() const { return int(m_all.size()); }
    // Blocks until a connection is free. A connection handed out after reset() starts afresh.
    Database *acquire();
    void release(Database *db);
    // The database was replaced: every connection is dropped before its next use.
    void reset();
    // Connections take the new bound from their next start on.
    void setStatementTimeout(std::chrono::milliseconds timeout);

private:
    struct Slot
    {
        std::unique_ptr<Database> db;
        quint64 epoch = 0;
    };
    std::vector<Slot> m_all;
    QList<int> m_free;
    quint64 m_epoch = 0;
    std::chrono::milliseconds m_statementTimeout;
    QMutex m_mutex;
    QWaitCondition m_freed;
};

} // namespace backend

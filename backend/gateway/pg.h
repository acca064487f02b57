#pragma once
// Thin libpq wrapper: one connection, parameterised statements, results as JSON-friendly text.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

struct pg_conn;
struct pg_result;

namespace backend {

// A failed statement, with PostgreSQL's own fields. `fromServer` tells an error the server
// reported from one made here (a lost link, a refused value): only the former is the client's
// business.
struct PgError : std::runtime_error
{
    PgError(QString sqlState, QString message, QString detail = {}, QString hint = {},
            bool fromServer = false);
    QString sqlState, message, detail, hint;
    bool fromServer = false;
    bool connectionLost() const { return sqlState.startsWith(QLatin1String("08")) && !fromServer; }
    // The database cannot be reached now (down, restarting, out of connections): worth trying
    // again shortly, which a client is told with 503 and Retry-After.
    bool unavailable() const
    {
        return sqlState.startsWith(QLatin1String("08")) || sqlState.startsWith(QLatin1String("53")) ||
               sqlState == QLatin1String("57P01") || sqlState == QLatin1String("57P02") ||
               sqlState == QLatin1String("57P03");
    }
};

class PgResult
{
public:
    PgResult() = default;
    explicit PgResult(pg_result *res);
    int rows() const;
    int columns() const;
    QString columnName(int col) const;
    bool isNull(int row, int col) const;
    QByteArray value(int row, int col) const;
    QString text(int row, int col) const { return QString::fromUtf8(value(row, col)); }
    qint64 affected() const;

private:
    std::shared_ptr<pg_result> m_res;
};

// A bound parameter: absent means SQL NULL.
struct PgParam
{
    PgParam() = default;
    PgParam(const QByteArray &v) : value(v), isNull(false) {}
    PgParam(const QString &v) : value(v.toUtf8()), isNull(false) {}
    PgParam(const char *v) : value(v), isNull(false) {}
    QByteArray value;
    bool isNull = true;
};

// One statement of a pipeline; `prepared` ones go through the connection's statement cache.
struct PgStatement
{
    QByteArray sql;
    QList<PgParam> params;
    bool prepared = false;
};

class PgConnection
{
public:
    // `sessionSetup` runs after every (re)connect, before anything else.
    explicit PgConnection(QByteArray conninfo, QByteArray sessionSetup = {});
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // Connects on first use and again after the server dropped the link. A link found dropped
    // in the middle of a transaction is reported instead (08006), until rollbackQuietly() or
    // close() says the transaction is given up: later statements must not run outside it.
    void ensureOpen();
    void close();
    // The connection carries session state (LISTEN): once lost it is not replaced behind the
    // caller's back; statements fail until close() and a new start.
    void setKeepsSessionState(bool keeps) { m_keepsSessionState = keeps; }
    // Takes effect at the next connect.
    void setSessionSetup(QByteArray setup) { m_sessionSetup = std::move(setup); }
    bool isOpen() const;
    bool inTransaction() const;
    pg_conn *raw() const { return m_conn; }

    PgResult exec(const QByteArray &sql, const QList<PgParam> &params = {});
    // Same as exec, for statements that recur with the same text: parsed and planned once per
    // connection, then only bound and run.
    PgResult execPrepared(const QByteArray &sql, const QList<PgParam> &params = {});
    // Sends all statements at once and waits once (libpq pipeline). Returns one result per
    // statement; the first failure is thrown after the pipeline is drained, with later statements
    // skipped by the server, so an explicit transaction in it is left aborted for the caller to roll back.
    QList<PgResult> pipeline(const QList<PgStatement> &statements);
    // Runs a statement; failures are thrown as PgError.
    void command(const QByteArray &sql) { exec(sql); }
    // Runs a script of literal statements (no parameters) in one round trip.
    void script(const QByteArray &sql);
    QByteArray escapeLiteral(const QByteArray &text);
    // Rolls back a transaction left open by a failure; safe to call at any time.
    void rollbackQuietly();

private:
    // Whether the server closed an idle link (a restart, an administrator): it says so on the
    // socket before anything is sent, so the next statement can go to a fresh connection.
    bool droppedWhileIdle();
    // Closes the link; `lostInTransaction` keeps reporting it until the transaction is given up.
    void drop(bool lostInTransaction);
    PgResult checked(pg_result *res, bool wasInTransaction);
    pg_result *lastResult();
    QList<PgResult> pipelineOnce(const QList<PgStatement> &statements, bool *notSent);
    QByteArray prepare(const QByteArray &sql, int paramCount);
    void bindParams(const QList<PgParam> &params, std::vector<const char *> *values,
                    std::vector<int> *lengths);

    QByteArray m_conninfo;
    QByteArray m_sessionSetup;
    pg_conn *m_conn = nullptr;
    bool m_lostInTransaction = false;
    bool m_keepsSessionState = false;
    bool m_lostSession = false;
    QHash<QByteArray, QByteArray> m_prepared; // statement text -> server-side name
    quint64 m_nextPrepared = 0;
};

// Double-quoted identifier with embedded quotes doubled.
QByteArray quoteIdent(const QString &name);

} // namespace backend

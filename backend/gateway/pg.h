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

// A failed statement, with PostgreSQL's own fields.
struct PgError : std::runtime_error
{
    PgError(QString sqlState, QString message, QString detail = {}, QString hint = {});
    QString sqlState, message, detail, hint;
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
    explicit PgConnection(QByteArray conninfo);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // Connects on first use and again after the server dropped the link.
    void ensureOpen();
    void close();
    bool isOpen() const;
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
    PgResult checked(pg_result *res);
    QByteArray prepare(const QByteArray &sql, int paramCount);
    void bindParams(const QList<PgParam> &params, std::vector<const char *> *values,
                    std::vector<int> *lengths);

    QByteArray m_conninfo;
    pg_conn *m_conn = nullptr;
    QHash<QByteArray, QByteArray> m_prepared; // statement text -> server-side name
    quint64 m_nextPrepared = 0;
};

// Double-quoted identifier with embedded quotes doubled.
QByteArray quoteIdent(const QString &name);

} // namespace backend

#include "gateway/pg.h"

#include <libpq-fe.h>

namespace backend {

PgError::PgError(QString state, QString msg, QString det, QString hnt)
    : std::runtime_error(msg.toStdString()), sqlState(std::move(state)), message(std::move(msg)),
      detail(std::move(det)), hint(std::move(hnt))
{}

PgResult::PgResult(pg_result *res) : m_res(res, PQclear) {}

int PgResult::rows() const
{
    return m_res ? PQntuples(m_res.get()) : 0;
}
int PgResult::columns() const
{
    return m_res ? PQnfields(m_res.get()) : 0;
}
QString PgResult::columnName(int col) const
{
    return QString::fromUtf8(PQfname(m_res.get(), col));
}
bool PgResult::isNull(int row, int col) const
{
    return PQgetisnull(m_res.get(), row, col);
}

QByteArray PgResult::value(int row, int col) const
{
    return QByteArray(PQgetvalue(m_res.get(), row, col), PQgetlength(m_res.get(), row, col));
}

qint64 PgResult::affected() const
{
    return m_res ? QByteArray(PQcmdTuples(m_res.get())).toLongLong() : 0;
}

PgConnection::PgConnection(QByteArray conninfo) : m_conninfo(std::move(conninfo)) {}

PgConnection::~PgConnection()
{
    close();
}

bool PgConnection::isOpen() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

void PgConnection::ensureOpen()
{
    if (isOpen())
        return;
    close();
    m_conn = PQconnectdb(m_conninfo.constData());
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString why = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        close();
        throw PgError(QStringLiteral("08006"), QStringLiteral("database connection failed: ") + why);
    }
    PQsetNoticeProcessor(
        m_conn, [](void *, const char *) {}, nullptr);
}

void PgConnection::close()
{
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    m_prepared.clear();
}

void PgConnection::bindParams(const QList<PgParam> &params, std::vector<const char *> *values,
                              std::vector<int> *lengths)
{
    values->reserve(params.size());
    lengths->reserve(params.size());
    for (const PgParam &p : params) {
        // Text parameters end at a NUL byte; refuse rather than silently cut the value.
        if (!p.isNull && p.value.contains('\0'))
            throw PgError(QStringLiteral("22021"), QStringLiteral("null character not permitted"));
        values->push_back(p.isNull ? nullptr : p.value.constData());
        lengths->push_back(int(p.value.size()));
    }
}

PgResult PgConnection::checked(pg_result *res)
{
    PgResult result(res);
    const ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
        return result;
    if (!res || PQstatus(m_conn) != CONNECTION_OK) {
        const QString why = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        close();
        throw PgError(QStringLiteral("08006"), QStringLiteral("database connection lost: ") + why);
    }
    auto field = [res](int code) { return QString::fromUtf8(PQresultErrorField(res, code)); };
    throw PgError(field(PG_DIAG_SQLSTATE), field(PG_DIAG_MESSAGE_PRIMARY), field(PG_DIAG_MESSAGE_DETAIL),
                  field(PG_DIAG_MESSAGE_HINT));
}

PgResult PgConnection::exec(const QByteArray &sql, const QList<PgParam> &params)
{
    ensureOpen();
    std::vector<const char *> values;
    std::vector<int> lengths;
    bindParams(params, &values, &lengths);
    return checked(PQexecParams(m_conn, sql.constData(), int(params.size()), nullptr, values.data(),
                                lengths.data(), nullptr, 0));
}

QByteArray PgConnection::prepare(const QByteArray &sql, int paramCount)
{
    QByteArray name = m_prepared.value(sql);
    if (!name.isEmpty())
        return name;
    // Requests differ in shape without bound: keep the set small by starting over when full.
    if (m_prepared.size() >= 512) {
        checked(PQexec(m_conn, "DEALLOCATE ALL"));
        m_prepared.clear();
    }
    name = "korvani_" + QByteArray::number(++m_nextPrepared);
    checked(PQprepare(m_conn, name.constData(), sql.constData(), paramCount, nullptr));
    m_prepared.insert(sql, name);
    return name;
}

PgResult PgConnection::execPrepared(const QByteArray &sql, const QList<PgParam> &params)
{
    ensureOpen();
    std::vector<const char *> values;
    std::vector<int> lengths;
    bindParams(params, &values, &lengths);
    const QByteArray name = prepare(sql, int(params.size()));
    try {
        return checked(PQexecPrepared(m_conn, name.constData(), int(params.size()), values.data(),
                                      lengths.data(), nullptr, 0));
    } catch (const PgError &) {
        // A schema change can leave the saved statement unusable (e.g. its result type changed):
        // prepare it afresh next time; the stale one goes with the next DEALLOCATE ALL.
        m_prepared.remove(sql);
        throw;
    }
}

QList<PgResult> PgConnection::pipeline(const QList<PgStatement> &statements)
{
    ensureOpen();
    // Bound before anything is sent, so a refused value fails like it does in exec.
    std::vector<std::vector<const char *>> values(statements.size());
    std::vector<std::vector<int>> lengths(statements.size());
    for (int i = 0; i < statements.size(); ++i)
        bindParams(statements.at(i).params, &values[i], &lengths[i]);
    if (m_prepared.size() >= 512) {
        checked(PQexec(m_conn, "DEALLOCATE ALL"));
        m_prepared.clear();
    }
    // New statements are prepared in the pipeline itself, in place: after the role switch that
    // precedes them, so they are planned as the caller.
    struct Step
    {
        int statement;
        bool prepare;
    };
    QList<Step> steps;
    QList<QByteArray> names;
    for (int i = 0; i < statements.size(); ++i) {
        const PgStatement &st = statements.at(i);
        QByteArray name;
        if (st.prepared) {
            name = m_prepared.value(st.sql);
            if (name.isEmpty()) {
                name = "korvani_" + QByteArray::number(++m_nextPrepared);
                steps.append({i, true});
            }
        }
        names.append(name);
        steps.append({i, false});
    }
    if (!PQenterPipelineMode(m_conn))
        throw PgError(QStringLiteral("XX000"), QStringLiteral("cannot start a pipeline"));
    bool sent = true;
    for (const Step &step : steps) {
        const PgStatement &st = statements.at(step.statement);
        const int n = int(st.params.size());
        const QByteArray &name = names.at(step.statement);
        if (step.prepare)
            sent = PQsendPrepare(m_conn, name.constData(), st.sql.constData(), n, nullptr);
        else if (st.prepared)
            sent = PQsendQueryPrepared(m_conn, name.constData(), n, values[step.statement].data(),
                                       lengths[step.statement].data(), nullptr, 0);
        else
            sent = PQsendQueryParams(m_conn, st.sql.constData(), n, nullptr, values[step.statement].data(),
                                     lengths[step.statement].data(), nullptr, 0);
        if (!sent)
            break;
    }
    if (!sent || !PQpipelineSync(m_conn)) {
        close(); // the protocol state is unknown now; start over on the next request
        throw PgError(QStringLiteral("08006"), QStringLiteral("database connection lost"));
    }
    QList<pg_result *> raw;
    for (int i = 0; i < steps.size(); ++i) {
        pg_result *res = PQgetResult(m_conn);
        raw.append(res);
        if (!res)
            break;
        while (pg_result *extra = PQgetResult(m_conn))
            PQclear(extra);
    }
    // The sync point: after it the connection is ready for ordinary statements again.
    for (;;) {
        pg_result *res = PQgetResult(m_conn);
        if (!res)
            break;
        const bool sync = PQresultStatus(res) == PGRES_PIPELINE_SYNC;
        PQclear(res);
        if (sync)
            break;
    }
    const bool exited = PQexitPipelineMode(m_conn);
    QList<PgResult> results;
    std::exception_ptr failure;
    for (int i = 0; i < raw.size(); ++i) {
        const Step &step = steps.at(i);
        const PgStatement &st = statements.at(step.statement);
        if (failure || !raw.at(i) || PQresultStatus(raw.at(i)) == PGRES_PIPELINE_ABORTED) {
            PQclear(raw.at(i));
            continue;
        }
        try {
            PgResult r = checked(raw.at(i));
            if (step.prepare)
                m_prepared.insert(st.sql, names.at(step.statement));
            else
                results.append(r);
        } catch (...) {
            failure = std::current_exception();
            if (st.prepared)
                m_prepared.remove(st.sql);
        }
    }
    if (!exited || !isOpen()) {
        close();
        throw PgError(QStringLiteral("08006"), QStringLiteral("database connection lost"));
    }
    if (failure)
        std::rethrow_exception(failure);
    if (results.size() != statements.size())
        throw PgError(QStringLiteral("XX000"), QStringLiteral("incomplete pipeline"));
    return results;
}

void PgConnection::script(const QByteArray &sql)
{
    ensureOpen();
    // PQexec stops at the first failing statement and answers with its error, also outside a
    // transaction, where nothing is left aborted to tell.
    checked(PQexec(m_conn, sql.constData()));
    if (PQtransactionStatus(m_conn) == PQTRANS_INERROR)
        throw PgError(QStringLiteral("XX000"), QStringLiteral("could not start the request transaction"));
}

QByteArray PgConnection::escapeLiteral(const QByteArray &text)
{
    ensureOpen();
    char *out = PQescapeLiteral(m_conn, text.constData(), size_t(text.size()));
    if (!out)
        throw PgError(QStringLiteral("22021"), QStringLiteral("invalid text"));
    QByteArray result(out);
    PQfreemem(out);
    return result;
}

void PgConnection::rollbackQuietly()
{
    if (!isOpen())
        return;
    if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        PQclear(PQexec(m_conn, "ROLLBACK"));
}

QByteArray quoteIdent(const QString &name)
{
    QByteArray out = name.toUtf8();
    out.replace('"', "\"\"");
    return '"' + out + '"';
}

} // namespace backend

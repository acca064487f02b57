/*
 * Wraps one libpq connection that opens on first use and reopens when it was lost between units of
 * work. Statements go through ensureOpen(), then a libpq call, then checked(), which takes over
 * the result and turns failures into PgError. The transaction state is noted before each
 * statement, because after a loss it decides whether a new connection may take over: work lost
 * inside a transaction blocks reopening until rollbackQuietly() or close(). Prepared statement
 * names are cached by SQL text and live only as long as the server session.
 */
#include "gateway/pg.h"

#include <libpq-fe.h>
#include <poll.h>

namespace backend {

namespace {

PgError connectionLost()
{
    return PgError(QStringLiteral("08006"), QStringLiteral("database connection lost"));
}

} // namespace

// The base class is built first, so msg is still whole when it is copied there and is moved from
// only afterwards.
PgError::PgError(QString state, QString msg, QString det, QString hnt, bool server)
    : std::runtime_error(msg.toStdString()), sqlState(std::move(state)), message(std::move(msg)),
      detail(std::move(det)), hint(std::move(hnt)), fromServer(server)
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

// Takes the length from libpq, so bytes are not cut at a NUL. An SQL NULL also comes out empty;
// isNull() tells the two apart.
QByteArray PgResult::value(int row, int col) const
{
    return QByteArray(PQgetvalue(m_res.get(), row, col), PQgetlength(m_res.get(), row, col));
}

// For commands that report no row count libpq gives an empty text, which converts to 0.
qint64 PgResult::affected() const
{
    return m_res ? QByteArray(PQcmdTuples(m_res.get())).toLongLong() : 0;
}

PgConnection::PgConnection(QByteArray conninfo, QByteArray sessionSetup)
    : m_conninfo(std::move(conninfo)), m_sessionSetup(std::move(sessionSetup))
{}

PgConnection::~PgConnection()
{
    close();
}

bool PgConnection::isOpen() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

bool PgConnection::inTransaction() const
{
    // Any state but idle counts, including a failed transaction and the unknown state libpq
    // reports for a broken link.
    return m_conn && PQtransactionStatus(m_conn) != PQTRANS_IDLE;
}

bool PgConnection::droppedWhileIdle()
{
    if (!isOpen())
        return true;
    // A server going away sends its reason and then the end of the stream: reading until
    // nothing more is waiting turns both into a bad link status.
    for (int i = 0; i < 4; ++i) {
        // The zero timeout makes this a look at what has already arrived, never a wait. A healthy
        // idle link has nothing to read and leaves at the first pass.
        pollfd fd{PQsocket(m_conn), POLLIN, 0};
        if (::poll(&fd, 1, 0) <= 0 || !PQconsumeInput(m_conn))
            break;
    }
    return PQstatus(m_conn) != CONNECTION_OK;
}

void PgConnection::ensureOpen()
{
    if (m_conn) {
        // Asked before the probe: once the link is found broken its state reads as unknown, and an
        // idle loss would look like lost work.
        const bool wasInTransaction = inTransaction();
        if (!droppedWhileIdle())
            return;
        drop(wasInTransaction);
    }
    // A new connection would lack the earlier statements of the transaction, or the session's own
    // state such as LISTEN. Later statements would then run without them, so the caller has to
    // give up the old work first.
    if (m_lostInTransaction || m_lostSession)
        throw connectionLost();
    m_conn = PQconnectdb(m_conninfo.constData());
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // libpq's text names hosts and sockets: it goes to the log, never to a client.
        qWarning("database: cannot connect: %s", PQerrorMessage(m_conn));
        drop(false);
        throw PgError(QStringLiteral("08006"), QStringLiteral("database connection failed"));
    }
    // By default libpq prints server notices to stderr; this discards them.
    PQsetNoticeProcessor(
        m_conn, [](void *, const char *) {}, nullptr);
    // Runs on each new connection, before any caller's statement. If it fails the connection is
    // dropped, so no statement runs in a session that is only half set up.
    if (!m_sessionSetup.isEmpty()) {
        pg_result *res = PQexec(m_conn, m_sessionSetup.constData());
        const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK || PQresultStatus(res) == PGRES_TUPLES_OK;
        PQclear(res);
        if (!ok) {
            qWarning("database: cannot set up the session: %s", PQerrorMessage(m_conn));
            drop(false);
            throw PgError(QStringLiteral("08006"), QStringLiteral("database connection failed"));
        }
    }
}

void PgConnection::drop(bool lostInTransaction)
{
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    // The server forgets prepared statements with the session, so names kept here would point to
    // nothing on the next one.
    m_prepared.clear();
    m_lostInTransaction = lostInTransaction;
    m_lostSession = m_keepsSessionState;
}

void PgConnection::close()
{
    // drop() marks the session as lost when it keeps state. A deliberate close takes that mark
    // back, which lets the next ensureOpen() connect.
    drop(false);
    m_lostSession = false;
}

// Stores pointers into the parameters' own bytes, not copies, so the list must stay alive and
// unchanged until the statement has been sent.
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

// Owns res from here on, also when it throws, so callers must not clear it. The flag has to be
// read before the statement ran, since a broken link can no longer tell.
PgResult PgConnection::checked(pg_result *res, bool wasInTransaction)
{
    PgResult result(res);
    const ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
        return result;
    // A broken link is told apart from a refused statement: the first drops the connection, the
    // second leaves it open and passes on the server's own error fields.
    if (!res || PQstatus(m_conn) != CONNECTION_OK) {
        qWarning("database: connection lost: %s", PQerrorMessage(m_conn));
        drop(wasInTransaction);
        throw connectionLost();
    }
    auto field = [res](int code) { return QString::fromUtf8(PQresultErrorField(res, code)); };
    throw PgError(field(PG_DIAG_SQLSTATE), field(PG_DIAG_MESSAGE_PRIMARY), field(PG_DIAG_MESSAGE_DETAIL),
                  field(PG_DIAG_MESSAGE_HINT), true);
}

pg_result *PgConnection::lastResult()
{
    pg_result *last = nullptr;
    // libpq refuses the next statement until a null result has been read, so the loop runs to the
    // end and keeps only the last result.
    while (pg_result *res = PQgetResult(m_conn)) {
        PQclear(last);
        last = res;
    }
    return last;
}

PgResult PgConnection::exec(const QByteArray &sql, const QList<PgParam> &params)
{
    std::vector<const char *> values;
    std::vector<int> lengths;
    bindParams(params, &values, &lengths);
    for (int attempt = 0;; ++attempt) {
        ensureOpen();
        const bool wasInTransaction = inTransaction();
        // No parameter types are given, so the server infers them; the final 0 asks for results as
        // text.
        if (!PQsendQueryParams(m_conn, sql.constData(), int(params.size()), nullptr, values.data(),
                               lengths.data(), nullptr, 0)) {
            // Nothing reached the server: a statement that begins a unit of work may go again
            // on a fresh connection.
            drop(wasInTransaction);
            if (attempt == 0 && !wasInTransaction)
                continue;
            throw connectionLost();
        }
        // A failure from here on is not repeated, because the server may already have carried out
        // the statement.
        return checked(lastResult(), wasInTransaction);
    }
}

// Needs an open connection, which execPrepared() sees to. The name is cached only after the server
// has accepted the statement.
QByteArray PgConnection::prepare(const QByteArray &sql, int paramCount)
{
    QByteArray name = m_prepared.value(sql);
    if (!name.isEmpty())
        return name;
    const bool wasInTransaction = inTransaction();
    // Requests differ in shape without bound: keep the set small by starting over when full.
    if (m_prepared.size() >= 512) {
        checked(PQexec(m_conn, "DEALLOCATE ALL"), wasInTransaction);
        m_prepared.clear();
    }
    // The counter goes on across reconnects and clearing, so a new name cannot meet a stale one
    // still on the server.
    name = "korvani_" + QByteArray::number(++m_nextPrepared);
    checked(PQprepare(m_conn, name.constData(), sql.constData(), paramCount, nullptr), wasInTransaction);
    m_prepared.insert(sql, name);
    return name;
}

// Unlike exec(), a failed send is not tried again here.
PgResult PgConnection::execPrepared(const QByteArray &sql, const QList<PgParam> &params)
{
    ensureOpen();
    std::vector<const char *> values;
    std::vector<int> lengths;
    bindParams(params, &values, &lengths);
    const bool wasInTransaction = inTransaction();
    const QByteArray name = prepare(sql, int(params.size()));
    try {
        return checked(PQexecPrepared(m_conn, name.constData(), int(params.size()), values.data(),
                                      lengths.data(), nullptr, 0),
                       wasInTransaction);
    } catch (const PgError &) {
        // A schema change can leave the saved statement unusable (e.g. its result type changed):
        // prepare it afresh next time; the stale one goes with the next DEALLOCATE ALL.
        m_prepared.remove(sql);
        // Any error lands here, a constraint violation too, so such a statement costs one more
        // prepare at its next use.
        throw;
    }
}

QList<PgResult> PgConnection::pipeline(const QList<PgStatement> &statements)
{
    for (int attempt = 0;; ++attempt) {
        bool notSent = false;
        try {
            return pipelineOnce(statements, &notSent);
        } catch (const PgError &) {
            // Sending failed on a link that was idle: nothing ran, so it may go again once.
            if (!notSent || attempt > 0)
                throw;
        }
    }
}

// Sends all statements before reading any answer and returns one result for each, in order. The
// answers to added prepare steps are checked but not returned.
QList<PgResult> PgConnection::pipelineOnce(const QList<PgStatement> &statements, bool *notSent)
{
    ensureOpen();
    const bool wasInTransaction = inTransaction();
    // Bound before anything is sent, so a refused value fails like it does in exec.
    std::vector<std::vector<const char *>> values(statements.size());
    std::vector<std::vector<int>> lengths(statements.size());
    for (int i = 0; i < statements.size(); ++i)
        bindParams(statements.at(i).params, &values[i], &lengths[i]);
    // Has to come before the names are looked up, or steps could use statements just deallocated.
    // The size is tested once per call: at 511 entries, three new statements bring it to 514, and
    // the next call clears them.
    if (m_prepared.size() >= 512) {
        checked(PQexec(m_conn, "DEALLOCATE ALL"), wasInTransaction);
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
                // Not cached until the server confirms it, so a new text that occurs twice in one
                // pipeline is prepared under two names, and the later one is kept.
                name = "korvani_" + QByteArray::number(++m_nextPrepared);
                steps.append({i, true});
            }
        }
        // Names are indexed by statement, steps by what is sent. Two statements of which the
        // second needs preparing give two names and three steps: run 0, prepare 1, run 1.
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
        // The protocol state is unknown now; start over on the next request.
        drop(wasInTransaction);
        *notSent = !wasInTransaction;
        throw connectionLost();
    }
    QList<pg_result *> raw;
    for (int i = 0; i < steps.size(); ++i) {
        pg_result *res = PQgetResult(m_conn);
        raw.append(res);
        if (!res)
            break;
        // In a pipeline each step's results end with a null. Reading up to it lines the next read
        // up with the next step.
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
    // libpq leaves pipeline mode only when all results have been read, hence after the sync point.
    // The outcome is judged further down, once the collected results have been freed.
    const bool exited = PQexitPipelineMode(m_conn);
    QList<PgResult> results;
    std::exception_ptr failure;
    for (int i = 0; i < raw.size(); ++i) {
        const Step &step = steps.at(i);
        const PgStatement &st = statements.at(step.statement);
        // After the first error the server skips the remaining steps and marks them aborted. They
        // carry no cause of their own and are only freed.
        if (failure || !raw.at(i) || PQresultStatus(raw.at(i)) == PGRES_PIPELINE_ABORTED) {
            PQclear(raw.at(i));
            continue;
        }
        try {
            PgResult r = checked(raw.at(i), wasInTransaction);
            if (step.prepare)
                m_prepared.insert(st.sql, names.at(step.statement));
            else
                results.append(r);
        } catch (...) {
            // Held back rather than thrown at once, so the loop still reaches and frees the
            // results behind it.
            failure = std::current_exception();
            if (st.prepared)
                m_prepared.remove(st.sql);
        }
    }
    // A lost connection outranks a statement's error, because the caller's transaction is gone
    // with it.
    if (!exited || !isOpen()) {
        drop(wasInTransaction);
        throw connectionLost();
    }
    if (failure)
        std::rethrow_exception(failure);
    // Reached when an answer was missing although no error was seen; callers can therefore match
    // results to statements by index.
    if (results.size() != statements.size())
        throw PgError(QStringLiteral("XX000"), QStringLiteral("incomplete pipeline"));
    return results;
}

void PgConnection::script(const QByteArray &sql)
{
    ensureOpen();
    const bool wasInTransaction = inTransaction();
    // PQexec stops at the first failing statement and answers with its error, also outside a
    // transaction, where nothing is left aborted to tell.
    checked(PQexec(m_conn, sql.constData()), wasInTransaction);
    // A transaction left in the failed state would refuse later statements until a rollback, so it
    // is reported here.
    if (PQtransactionStatus(m_conn) == PQTRANS_INERROR)
        throw PgError(QStringLiteral("XX000"), QStringLiteral("could not start the request transaction"));
}

// Needs a connection because the escaping follows its character encoding. The answer already
// includes the surrounding quotes.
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

// Ends the unit of work whatever its state and lets ensureOpen() connect again after a loss inside
// it. A lost session that keeps state still needs close(). Errors from the ROLLBACK are ignored.
void PgConnection::rollbackQuietly()
{
    m_lostInTransaction = false;
    if (!isOpen())
        return;
    if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        PQclear(PQexec(m_conn, "ROLLBACK"));
}

// A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier early.
QByteArray quoteIdent(const QString &name)
{
    QByteArray out = name.toUtf8();
    out.replace('"', "\"\"");
    return '"' + out + '"';
}

} // namespace backend

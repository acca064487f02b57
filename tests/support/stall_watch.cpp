/*
 * Runs a background thread that looks at the server's sessions at a steady interval and reports
 * statements older than the limit. Each look first asks for stalled statements; when one of them
 * is new, it also reads the sessions and locks and joins the three results into one text for the
 * sink or stderr. The mutex guards just the stop flag, and the destructor sets it, wakes the
 * thread and joins it.
 */
#include "stall_watch.h"

#include "gateway/pg.h"

#include <QSet>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <optional>

namespace testsupport {

namespace {

// Statements of the watched database running past the limit, with whom they wait for. A
// statement is told apart from the next one of the same session by its start.
constexpr auto kStalled = R"SQL(
select a.pid::text, a.query_start::text,
       extract(epoch from clock_timestamp() - a.query_start)::int::text,
       coalesce(a.wait_event_type || ':' || a.wait_event, 'running'),
       pg_blocking_pids(a.pid)::text, left(a.query, 400)
from pg_stat_activity a
where a.datname = current_database() and a.state = 'active' and a.pid <> pg_backend_pid()
  and clock_timestamp() - a.query_start > make_interval(secs => $1::double precision)
order by a.query_start
)SQL";

// Every other session of the database, so the report shows what held the stalled ones.
constexpr auto kSessions = R"SQL(
select a.pid::text, coalesce(a.usename::text, a.backend_type), a.state,
       coalesce(a.wait_event_type || ':' || a.wait_event, '-'),
       coalesce(extract(epoch from clock_timestamp() - a.xact_start)::int::text, '-'),
       left(a.query, 200)
from pg_stat_activity a
where a.datname = current_database() and a.pid <> pg_backend_pid()
order by a.pid
)SQL";

// The locks the stalled sessions wait for, and every lock granted on the same objects.
constexpr auto kLocks = R"SQL(
with waiting as (select * from pg_locks where not granted and pid = any($1::int[]))
select l.pid::text, l.locktype, coalesce(l.relation::regclass::text, l.transactionid::text,
       l.virtualxid, l.objid::text, '-'), l.mode, case when l.granted then 'held' else 'waits' end
from pg_locks l
where l.pid = any($1::int[]) and not l.granted
   or exists (select 1 from waiting w where w.locktype = l.locktype
              and w.database is not distinct from l.database and w.relation is not distinct from l.relation
              and w.transactionid is not distinct from l.transactionid
              and w.virtualxid is not distinct from l.virtualxid and w.objid is not distinct from l.objid
              and l.granted)
order by 5 desc, 1
)SQL";

// simplified() folds line breaks and runs of spaces, so a multi-line query still takes one line of
// the report.
QString table(const backend::PgResult &r)
{
    QStringList lines;
    for (int row = 0; row < r.rows(); ++row) {
        QStringList cells;
        for (int col = 0; col < r.columns(); ++col)
            cells << r.text(row, col).simplified();
        lines << QStringLiteral("    ") + cells.join(QStringLiteral(" | "));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// m_thread is declared last in the class, so it is initialised last and run() finds the other
// members ready. Keep that order.
StallWatch::StallWatch(QByteArray conninfo, std::chrono::milliseconds limit, Sink sink)
    : m_conninfo(std::move(conninfo)), m_limit(limit), m_sink(std::move(sink)), m_thread([this] { run(); })
{}

// Waits for a look in progress, including its sink call, so whatever the sink uses must live until
// this returns.
StallWatch::~StallWatch()
{
    {
        // Set under the mutex, so the change cannot fall between the thread's check of the flag
        // and its going to sleep, which would lose the wake-up.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_stopped.notify_all();
    m_thread.join();
}

std::chrono::milliseconds StallWatch::limitFromEnvironment()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("KORVANI_TEST_STALL_SECONDS", &ok);
    // Unset, non-numeric, zero and negative values fall back to 20.
    return std::chrono::seconds(ok && seconds > 0 ? seconds : 20);
}

void StallWatch::run()
{
    backend::PgConnection db(m_conninfo);
    QSet<QString> reported;
    // The fixture drops and makes the database again at times: a look that fails is said only
    // once it has kept failing for the limit.
    std::optional<std::chrono::steady_clock::time_point> failingSince;
    bool failureSaid = false;
    // A quarter of the limit, held between 100 ms and 1 s: 300 ms gives 75 and so 100, 2 s gives
    // 500, 20 s gives 1000.
    const auto poll =
        std::max(std::chrono::milliseconds(100), std::min(m_limit / 4, std::chrono::milliseconds(1000)));
    std::unique_lock lock(m_mutex);
    // Returns false when the interval has passed, which starts a look, and true once stop is set,
    // which ends the loop without waiting out the interval.
    while (!m_stopped.wait_for(lock, poll, [this] { return m_stop; })) {
        // Released during the queries and the sink call, so the destructor can set the flag
        // meanwhile.
        lock.unlock();
        QString report;
        try {
            // The query takes seconds, so 300 ms is passed as 0.3.
            const QByteArray seconds = QByteArray::number(double(m_limit.count()) / 1000.0);
            const backend::PgResult stalled = db.exec(kStalled, {seconds});
            QStringList pids;
            QStringList fresh;
            for (int row = 0; row < stalled.rows(); ++row) {
                pids << stalled.text(row, 0);
                // Session and start time together, as in 4711@start: the same statement is found
                // again at later polls, while the session's next one has a new start and so a new
                // key.
                const QString key = stalled.text(row, 0) + QLatin1Char('@') + stalled.text(row, 1);
                if (!reported.contains(key)) {
                    reported.insert(key);
                    fresh << key;
                }
            }
            failingSince.reset();
            failureSaid = false;
            if (!fresh.isEmpty()) {
                // A PostgreSQL array literal such as {101,205}. It holds each stalled session of
                // this look, not just the new ones, so the locks match the first table.
                const QByteArray pidArray = "{" + pids.join(QLatin1Char(',')).toLatin1() + "}";
                // The values go in through a single arg() call, so a query text that itself
                // contains %2 is not taken for a place to fill.
                report = QStringLiteral(
                             "stall: statements of %1 running past %2 ms\n"
                             "  stalled (pid | started | seconds | waits on | blocked by | query):\n%3\n"
                             "  sessions (pid | user | state | waits on | transaction seconds | query):\n%4\n"
                             "  locks (pid | kind | object | mode | held or waits):\n%5")
                             .arg(db.exec("select current_database()").text(0, 0),
                                  QString::number(m_limit.count()), table(stalled), table(db.exec(kSessions)),
                                  table(db.exec(kLocks, {pidArray})));
            }
        } catch (const std::exception &e) {
            // The watch only explains a stall; a failed look is tried again at the next poll.
            const auto now = std::chrono::steady_clock::now();
            if (!failingSince)
                failingSince = now;
            // With a limit of 20 s, failures that end sooner stay unmentioned. A longer run is
            // reported once, and again only after a look has succeeded in between.
            if (!failureSaid && now - *failingSince >= m_limit) {
                report = QStringLiteral("stall watch: cannot read the server's sessions: %1")
                             .arg(QString::fromUtf8(e.what()));
                failureSaid = true;
            }
            db.rollbackQuietly();
        }
        if (!report.isEmpty()) {
            // Called on the watch's own thread, so a sink must guard what it shares with others.
            if (m_sink)
                m_sink(report);
            else
                std::fprintf(stderr, "%s\n", report.toUtf8().constData());
        }
        // wait_for() needs the lock held on entry, and the flag is read under it.
        lock.lock();
    }
}

} // namespace testsupport

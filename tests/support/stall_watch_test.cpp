// A statement stuck behind another session's lock is reported with its wait, the session that
// holds it and the lock itself; one that finishes in time is not.
#include "backend_fixture.h"
#include "gateway/pg.h"
#include "stall_watch.h"
#include "wait.h"

#include <QMutex>
#include <QStringList>
#include <gtest/gtest.h>

#include <thread>

using testsupport::Backend;
using testsupport::StallWatch;

namespace {

// Collects reports from the watch's thread while the test reads them, hence the mutex. The sink
// keeps a pointer to this object, so it must be declared before the watch and outlive it.
struct Reports
{
    QMutex mutex;
    QStringList all;
    StallWatch::Sink sink()
    {
        return [this](const QString &report) {
            QMutexLocker lock(&mutex);
            all << report;
        };
    }
    QStringList taken()
    {
        QMutexLocker lock(&mutex);
        return all;
    }
};

} // namespace

// One session holds a table lock, a second blocks on it, and the watch has to name both.
TEST(StallWatch, NamesTheLockAStalledStatementWaitsFor)
{
    Backend &backend = Backend::instance();
    backend.resetDatabase();
    const QByteArray conninfo = backend.databaseConninfo();
    backend.sql(QStringLiteral("CREATE TABLE public.stall_probe (id int)"));

    backend::PgConnection holder(conninfo);
    holder.command("BEGIN");
    // This mode conflicts even with a plain SELECT, and the open transaction keeps it until the
    // ROLLBACK.
    holder.command("LOCK TABLE public.stall_probe IN ACCESS EXCLUSIVE MODE");
    const QString holderPid = holder.exec("SELECT pg_backend_pid()::text").text(0, 0);

    Reports reports;
    QString waiterPid;
    {
        StallWatch watch(conninfo, std::chrono::milliseconds(300), reports.sink());
        backend::PgConnection waiter(conninfo);
        waiterPid = waiter.exec("SELECT pg_backend_pid()::text").text(0, 0);
        // The query blocks its caller, so it gets a thread of its own; the SQL comment marks it in
        // the report.
        std::thread stuck([&] { waiter.exec("SELECT count(*) FROM public.stall_probe /* stuck */"); });
        const bool reported = testsupport::waitFor([&] { return !reports.taken().isEmpty(); });
        // Release and join come before the assertion: a failed ASSERT returns at once, and
        // destroying a joinable std::thread ends the program.
        holder.command("ROLLBACK");
        stuck.join();
        ASSERT_TRUE(reported);
    }
    // The watch is gone by now, so no further report can change the count.
    const QStringList taken = reports.taken();
    ASSERT_EQ(taken.size(), 1) << "one report per stalled statement";
    const QString &report = taken.first();
    EXPECT_TRUE(report.contains(QStringLiteral("/* stuck */"))) << report.toStdString();
    EXPECT_TRUE(report.contains(waiterPid + QStringLiteral(" | "))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Lock:relation"))) << report.toStdString();
    // The "blocked by" cell is an array: a single blocker 101 reads {101}.
    EXPECT_TRUE(report.contains(QStringLiteral("{") + holderPid + QStringLiteral("}")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("stall_probe | AccessExclusiveLock | held")))
        << report.toStdString();
}

// Each statement sleeps 10 ms against a limit of 60 s.
TEST(StallWatch, SaysNothingOfStatementsWithinTheLimit)
{
    Backend &backend = Backend::instance();
    backend.resetDatabase();
    const QByteArray conninfo = backend.databaseConninfo();
    Reports reports;
    {
        StallWatch watch(conninfo, std::chrono::milliseconds(60000), reports.sink());
        backend::PgConnection quick(conninfo);
        for (int i = 0; i < 20; ++i)
            quick.exec("SELECT pg_sleep(0.01)");
    }
    EXPECT_TRUE(reports.taken().isEmpty()) << reports.taken().join(QLatin1Char('\n')).toStdString();
}

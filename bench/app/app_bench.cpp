// The application as a person meets it, in fresh processes that play the launcher against a
// backend of this program's own (a throwaway PostgreSQL cluster and the gateway, loaded with the
// demo data and the large shops of backend/seed/large.sql):
//  - start to the first frame of the start screen, and sign-in to the first frame of the home
//    of each role (the demo shop and the demo customer);
//  - each shop screen that lists rows, opened in the shop of 5,000 customers, 5,000 products and
//    20,000 orders against the one of a hundredth of that: its first frame, the frame after its
//    loads answered, one wheel step on its list, the requests it sends on opening;
//  - the resident memory once every list has been opened, against the bare launcher's (the
//    launcher with its stand-in application library);
//  - how the shop's cost grows with its history alone: three shops alike but for their 2,000,
//    20,000 and 200,000 orders, each measured at sign-in, on the orders screen (both tabs) and in
//    memory, with sign-in to the dashboard's first frame and to its loaded frame (every figure
//    shown), each against the demo customer's (KORVANI_BENCH_GROWTH_ONLY=1 measures only these).
// KORVANI_BENCH_TABS_ONLY=1 measures only what tab switches leave behind: the demo shop and the demo
// customer each switch tabs from their bottom bar `runs` hundred times (default a thousand), with
// the live objects, widgets, heap in use and resident memory at every hundred.
// KORVANI_BENCH_START_ONLY=1 measures only the start, in `runs` fresh processes, without the large
// shops (the start screen reads nothing of them).
// Run by hand (never a test), built with the bench preset:
//   build/bench/bench/app/app_bench [runs] [opens]
#include "launch.h"

#include "backend_fixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr char kLargeShop[] = "bench_large";
constexpr char kSmallShop[] = "bench_small";
constexpr char kBulkPin[] = "246810";
constexpr double kStartTargetMs = 100;

QString sourceText(const QString &relative)
{
    QFile file(QStringLiteral(KORVANI_SOURCE_DIR "/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + relative.toStdString());
    return QString::fromUtf8(file.readAll());
}

// The demo data as scripts/backend seed loads it, then the large shops; returns the seconds the
// large shops took.
double loadSeeds(testsupport::Backend &backend, bool large = true)
{
    backend.sql(QStringLiteral("SELECT set_config('korvani.seed_accounts', $1, false) AS accounts, "
                               "set_config('korvani.seed_base_url', $2, false) AS base"),
                {sourceText(QStringLiteral("backend/seed/accounts")), backend.url().toString()});
    QStringList parts{QStringLiteral("backend/seed/demo.sql")};
    const QDir more(QStringLiteral(KORVANI_SOURCE_DIR "/backend/seed/demo.d"));
    for (const QString &name : more.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        parts.append(QStringLiteral("backend/seed/demo.d/") + name);
    for (const QString &part : parts)
        backend.sql(sourceText(part));
    if (!large)
        return 0;
    // With the shops that differ only in their history, the largest of 200,000 orders.
    backend.sql(QStringLiteral("SELECT set_config('korvani.seed_history', 'on', false)"));
    QElapsedTimer t;
    t.start();
    backend.sql(sourceText(QStringLiteral("backend/seed/large.sql")));
    return double(t.elapsed()) / 1000;
}

struct Child
{
    QList<QByteArray> lines;
    bool ok = false;
};

// Runs this program as one application process; the gateway answers it from this process's
// event loop meanwhile. `sampleRss` is given the child's peak resident memory (kB) as it runs.
Child runChild(const QString &program, const QStringList &arguments, const QProcessEnvironment &base,
               int limitMs, qint64 *sampleRss = nullptr)
{
    QTemporaryDir profile;
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), profile.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), profile.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("KORVANI_BENCH_START"), QString::number(QDateTime::currentMSecsSinceEpoch()));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(profile.filePath(QStringLiteral("stderr.log")));
    process.start(program, arguments);
    const bool ended = QTest::qWaitFor(
        [&] {
            if (sampleRss && process.state() == QProcess::Running) {
                QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
                if (status.open(QIODevice::ReadOnly))
                    for (const QByteArray &entry : status.readAll().split('\n'))
                        if (entry.startsWith("VmHWM:"))
                            *sampleRss =
                                std::max(*sampleRss, entry.mid(6).trimmed().split(' ')[0].toLongLong());
            }
            return process.state() == QProcess::NotRunning;
        },
        limitMs);
    Child child;
    if (!ended) {
        process.kill();
        process.waitForFinished(5000);
    }
    child.lines = process.readAllStandardOutput().split('\n');
    // KORVANI_BENCH_KEEP=<folder>: each child's output and log are kept there.
    if (const QString keep = qEnvironmentVariable("KORVANI_BENCH_KEEP"); !keep.isEmpty()) {
        static int count = 0;
        QFile out(QStringLiteral("%1/child-%2.txt").arg(keep).arg(++count));
        QFile log(profile.filePath(QStringLiteral("stderr.log")));
        if (out.open(QIODevice::WriteOnly) && log.open(QIODevice::ReadOnly))
            out.write(arguments.join(' ').toUtf8() + '\n' + child.lines.join('\n') + "\n--- log\n" +
                      log.readAll());
    }
    child.ok = ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!child.ok) {
        QFile log(profile.filePath(QStringLiteral("stderr.log")));
        log.open(QIODevice::ReadOnly);
        std::fprintf(stderr, "%s %s failed:\n%s\n%s\n", qPrintable(program), qPrintable(arguments.join(' ')),
                     child.lines.join('\n').constData(), log.readAll().right(4000).constData());
    }
    return child;
}

QList<QByteArray> valuesOf(const Child &child, const QByteArray &name)
{
    for (const QByteArray &entry : child.lines) {
        QList<QByteArray> parts = entry.split(' ');
        if (parts.size() >= 2 && parts.takeFirst() == name)
            return parts;
    }
    return {};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

struct ListFigures
{
    double first = -1, loaded = -1, scroll = -1;
    int rows = -1, requests = -1;
};

QMap<QString, ListFigures> listsOf(const Child &child)
{
    QMap<QString, ListFigures> lists;
    for (const QByteArray &entry : child.lines) {
        const QList<QByteArray> p = entry.split(' ');
        if (p.size() == 7 && p[0] == "list")
            lists.insert(QString::fromUtf8(p[1]),
                         {p[2].toDouble(), p[3].toDouble(), p[5].toDouble(), p[4].toInt(), p[6].toInt()});
    }
    return lists;
}

const char *mark(bool ok)
{
    return ok ? "ok" : "MISS";
}

// The shops alike but for their history, smallest first.
constexpr const char *kHistoryShops[] = {"bench_h2k", "bench_h20k", "bench_h200k"};

struct Growth
{
    double signIn = -1, loaded = -1;
    ListFigures orders, history;
    double landedMb = -1, allListsMb = -1;
};

// One row of the growth table: a figure per shop, and the largest against the smallest.
void growthRow(const char *name, const std::vector<double> &values, double limit = 1.3)
{
    std::printf("%-42s", name);
    for (const double v : values)
        std::printf(" %9.1f", v);
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    const double ratio = *low > 0 ? *high / *low : -1;
    std::printf("   %5.2fx %s\n", ratio, mark(ratio > 0 && ratio <= limit));
}

// Sign-in (median of `runs` fresh processes), the orders screen's two tabs and the memory, per
// history shop; returns false when a run failed.
bool measureGrowth(const QString &self, const QProcessEnvironment &env, int runs, int opens, qint64 bareKb)
{
    std::vector<Growth> shops(std::size(kHistoryShops));
    bool ok = true;
    // Sign-ins in rounds, one per shop and one of the demo customer's each, after a round not
    // counted: what the machine and the database's caches do over the minutes falls on every
    // shop alike, rather than on whichever was measured first.
    const benchlaunch::Account customer = benchlaunch::seedAccount(QStringLiteral("customer"));
    std::vector<std::pair<QString, QString>> accounts;
    for (const char *shop : kHistoryShops)
        accounts.emplace_back(QString::fromLatin1(shop), QString::fromLatin1(kBulkPin));
    accounts.emplace_back(customer.username, customer.pin);
    std::vector<std::vector<double>> signIns(accounts.size()), loads(accounts.size());
    for (int round = -1; round < runs && ok; ++round) {
        for (std::size_t a = 0; a < accounts.size() && ok; ++a) {
            const Child child = runChild(self, {"home", accounts[a].first, accounts[a].second}, env, 90000);
            const QList<QByteArray> signIn = valuesOf(child, "signin"), landing = valuesOf(child, "landing"),
                                    loaded = valuesOf(child, "loaded");
            if (!child.ok || signIn.isEmpty() || landing.isEmpty() || loaded.isEmpty()) {
                ok = false;
                break;
            }
            if (round < 0)
                continue;
            signIns[a].push_back(landing[0].toDouble() - signIn[0].toDouble());
            loads[a].push_back(loaded[0].toDouble() - signIn[0].toDouble());
        }
    }
    for (std::size_t i = 0; i < shops.size(); ++i) {
        Growth &g = shops[i];
        g.signIn = median(signIns[i]);
        g.loaded = median(loads[i]);
        const Child lists =
            runChild(self, {"lists", accounts[i].first, kBulkPin, QString::number(opens)}, env, 900000);
        ok = ok && lists.ok;
        const QMap<QString, ListFigures> figures = listsOf(lists);
        g.orders = figures.value(QStringLiteral("/shop/orders"));
        g.history = figures.value(QStringLiteral("/shop/orders#history"));
        const QList<QByteArray> landed = valuesOf(lists, "rss-landed"), all = valuesOf(lists, "rss");
        if (!landed.isEmpty())
            g.landedMb = double(landed[0].toLongLong()) / 1024;
        if (!all.isEmpty())
            g.allListsMb = double(all[0].toLongLong()) / 1024;
    }
    const std::vector<double> &customerSignIns = signIns.back(), &customerLoads = loads.back();
    const double customerSignIn = median(customerSignIns), customerLoaded = median(customerLoads);
    const auto column = [&shops](auto field) {
        std::vector<double> values;
        for (const Growth &g : shops)
            values.push_back(field(g));
        return values;
    };
    std::printf("\nhistory growth: shops alike but for their orders (500 customers, 500 products, 40 in "
                "progress); medians\n");
    std::printf("%-42s %9s %9s %9s   largest/smallest (<= 1.3x)\n", "figure", "2,000", "20,000", "200,000");
    growthRow("sign-in -> dashboard first frame, ms", column([](const Growth &g) { return g.signIn; }));
    growthRow("sign-in -> dashboard loaded, ms", column([](const Growth &g) { return g.loaded; }), 1.2);
    std::printf("%-42s", "shop / customer, sign-in -> first frame");
    for (const Growth &g : shops)
        std::printf(" %8.2fx", customerSignIn > 0 ? g.signIn / customerSignIn : -1);
    std::printf("   (customer %.1f ms)\n", customerSignIn);
    std::printf("%-42s", "shop / customer, sign-in -> loaded");
    for (const Growth &g : shops)
        std::printf(" %8.2fx", customerLoaded > 0 ? g.loaded / customerLoaded : -1);
    std::printf("   (customer %.1f ms)\n", customerLoaded);
    growthRow("orders screen first frame, ms", column([](const Growth &g) { return g.orders.first; }));
    growthRow("orders screen loaded, ms", column([](const Growth &g) { return g.orders.loaded; }));
    growthRow("orders history tab first frame, ms", column([](const Growth &g) { return g.history.first; }));
    growthRow("orders history tab loaded, ms", column([](const Growth &g) { return g.history.loaded; }));
    growthRow("resident memory after sign-in, MB", column([](const Growth &g) { return g.landedMb; }));
    growthRow("resident memory, every list opened, MB", column([](const Growth &g) { return g.allListsMb; }));
    std::printf("%-42s %9d %9d %9d\n", "history rows shown at opening",
                shops.size() > 0 ? shops[0].history.rows : -1, shops.size() > 1 ? shops[1].history.rows : -1,
                shops.size() > 2 ? shops[2].history.rows : -1);
    if (bareKb > 0 && shops.size() > 1) {
        const double above = shops[1].allListsMb - double(bareKb) / 1024;
        std::printf("20,000-order shop, every list opened: %.1f MB above the bare launcher's %.1f MB "
                    "(< 60 MB) [%s]\n",
                    above, double(bareKb) / 1024, mark(above <= 60));
    }
    return ok;
}

// Tab switches from the bottom bar of the demo shop and the demo customer: the figures at every
// hundred and the growth per hundred after the first; false when a run failed.
bool measureTabs(const QString &self, const QProcessEnvironment &env, int switches)
{
    bool ok = true;
    for (const char *role : {"shop", "customer"}) {
        const benchlaunch::Account account = benchlaunch::seedAccount(QString::fromLatin1(role));
        const Child child =
            runChild(self, {"tabs", account.username, account.pin, QString::number(switches)}, env, 3600000);
        ok = ok && child.ok;
        std::printf("\n%s: tab switches from the bottom bar\n", role);
        std::printf("%9s %12s %9s %12s %12s\n", "switches", "QObjects", "widgets", "heap MB", "resident MB");
        std::vector<QList<QByteArray>> rows;
        for (const QByteArray &entry : child.lines) {
            if (!entry.startsWith("tabs "))
                continue;
            const QList<QByteArray> v = entry.mid(5).split(' ');
            if (v.size() < 5)
                continue;
            rows.push_back(v);
            std::printf("%9s %12s %9s %12.2f %12.1f\n", v[0].constData(), v[1].constData(), v[2].constData(),
                        v[3].toDouble() / 1048576, v[4].toDouble() / 1024);
        }
        // From the end of the first hundred (screens and caches met once) to the last row.
        if (rows.size() >= 3) {
            const QList<QByteArray> &first = rows[1], &last = rows.back();
            const double hundreds = (last[0].toDouble() - first[0].toDouble()) / 100;
            std::printf("growth per hundred switches after the first: %+.1f QObjects, %+.1f widgets, "
                        "%+.3f MB heap, %+.3f MB resident\n",
                        (last[1].toDouble() - first[1].toDouble()) / hundreds,
                        (last[2].toDouble() - first[2].toDouble()) / hundreds,
                        (last[3].toDouble() - first[3].toDouble()) / hundreds / 1048576,
                        (last[4].toDouble() - first[4].toDouble()) / hundreds / 1024);
        }
    }
    return ok;
}

// Start to the first frame of the start screen alone, in `runs` fresh processes; false when one
// failed.
bool measureStart(const QString &self, const QProcessEnvironment &env, int runs)
{
    std::vector<double> firstFrames;
    for (int i = 0; i < runs; ++i) {
        const Child child = runChild(self, {QStringLiteral("start")}, env, 30000);
        const QList<QByteArray> first = valuesOf(child, "first");
        if (!child.ok || first.isEmpty())
            return false;
        firstFrames.push_back(first[0].toDouble());
    }
    std::sort(firstFrames.begin(), firstFrames.end());
    std::printf("%-44s %6.0f ms %6.0f ms %6.0f ms  <= 100 ms [%s]\n", "start -> first frame of /auth/username",
                firstFrames.front(), median(firstFrames), firstFrames.back(),
                mark(median(firstFrames) <= kStartTargetMs));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int opens = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    const bool startOnly = qEnvironmentVariableIsSet("KORVANI_BENCH_START_ONLY");
    const bool tabsOnly = qEnvironmentVariableIsSet("KORVANI_BENCH_TABS_ONLY");
    testsupport::Backend &backend = testsupport::Backend::instance();
    backend.resetDatabase();
    // The demo accounts alone for the tab switches; the start reads nothing of the shops.
    const double seedSeconds = startOnly ? 0 : loadSeeds(backend, !tabsOnly);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("KORVANI_BACKEND_URL"), backend.url().toString());
    env.insert(QStringLiteral("KORVANI_WEB_URL"), backend.url().toString());
    env.insert(QStringLiteral("KORVANI_PUBLISHABLE_KEY"), backend.publishableKey());
    // The application runs in a program of its own, which loads only what the launcher would.
    const QString self = QStringLiteral(KORVANI_BENCH_CHILD);

    if (startOnly)
        return measureStart(self, env, runs) ? 0 : 1;
    if (tabsOnly)
        return measureTabs(self, env, argc > 1 ? runs * 100 : 1000) ? 0 : 1;
    std::printf("large shops seeded in %.1f s (one transaction, with the history shops of up to 200,000 "
                "orders)\n\n",
                seedSeconds);
    qint64 bareKb = 0;
#ifdef KORVANI_LAUNCHER_PATH
    for (int i = 0; i < 3; ++i)
        runChild(QStringLiteral(KORVANI_LAUNCHER_PATH), {QStringLiteral("--close-when-shown")}, env, 30000,
                 &bareKb);
#endif
    if (qEnvironmentVariableIsSet("KORVANI_BENCH_GROWTH_ONLY"))
        return measureGrowth(self, env, runs, opens, bareKb) ? 0 : 1;
    std::printf("%-44s %8s %8s %8s  %s\n", "start and sign-in (fresh processes)", "min", "median", "max",
                "target");
    std::vector<double> firstFrames;
    bool failed = false;
    // KORVANI_BENCH_LISTS_ONLY=1: the list screens and memory only.
    if (qEnvironmentVariableIsSet("KORVANI_BENCH_LISTS_ONLY"))
        runs = 0;
    for (const char *role : {"shop", "customer"}) {
        const benchlaunch::Account account = benchlaunch::seedAccount(QString::fromLatin1(role));
        std::vector<double> homes;
        QByteArray home;
        for (int i = 0; i < runs; ++i) {
            const Child child = runChild(self, {"home", account.username, account.pin}, env, 60000);
            const QList<QByteArray> first = valuesOf(child, "first"), signIn = valuesOf(child, "signin"),
                                    landing = valuesOf(child, "landing");
            if (!child.ok || first.isEmpty() || signIn.isEmpty() || landing.size() < 2) {
                failed = true;
                break;
            }
            firstFrames.push_back(first[0].toDouble());
            homes.push_back(landing[0].toDouble() - signIn[0].toDouble());
            home = landing[1];
        }
        if (homes.empty())
            continue;
        std::sort(homes.begin(), homes.end());
        std::printf("%-44s %6.0f ms %6.0f ms %6.0f ms\n",
                    qPrintable(QStringLiteral("sign-in -> first frame of %1 (%2)")
                                   .arg(QString::fromUtf8(home), QString::fromLatin1(role))),
                    homes.front(), median(homes), homes.back());
    }
    if (!firstFrames.empty()) {
        std::sort(firstFrames.begin(), firstFrames.end());
        std::printf("%-44s %6.0f ms %6.0f ms %6.0f ms  <= 100 ms [%s]\n",
                    "start -> first frame of /auth/username", firstFrames.front(), median(firstFrames),
                    firstFrames.back(), mark(median(firstFrames) <= kStartTargetMs));
    }

    const Child small = runChild(self, {"lists", kSmallShop, kBulkPin, QString::number(opens)}, env, 600000);
    const Child large = runChild(self, {"lists", kLargeShop, kBulkPin, QString::number(opens)}, env, 600000);
    failed = failed || !small.ok || !large.ok;
    const QMap<QString, ListFigures> few = listsOf(small), many = listsOf(large);
    std::printf("\nshop list screens, %d openings each (median); 50-row shop vs 5,000-row shop\n", opens);
    std::printf("%-20s %11s %22s %22s %12s %9s\n", "screen", "rows", "first frame ms", "loaded ms",
                "scroll ms", "requests");
    for (auto it = many.cbegin(); it != many.cend(); ++it) {
        const ListFigures a = few.value(it.key()), b = it.value();
        const double firstRatio = b.first / a.first, loadedRatio = b.loaded / a.loaded;
        std::printf("%-20s %5d/%-5d %6.1f/%6.1f %4.2fx %-4s %6.1f/%6.1f %4.2fx %-4s %5.2f %-4s %4d/%-4d\n",
                    qPrintable(it.key()), a.rows, b.rows, a.first, b.first, firstRatio,
                    mark(firstRatio <= 1.5), a.loaded, b.loaded, loadedRatio, mark(loadedRatio <= 1.5),
                    b.scroll, b.scroll < 0 ? "-" : mark(b.scroll < 16), a.requests, b.requests);
    }

    // Resident memory after each screen of the large shop was opened (and closed) in turn.
    for (const QByteArray &entry : large.lines)
        if (entry.startsWith("opened "))
            std::printf("  after %s\n", entry.mid(7).constData());
    const QList<QByteArray> trimmed = valuesOf(large, "rss-trimmed");
    if (!trimmed.isEmpty())
        std::printf("  the same with the allocator's free pages handed back: %.1f MB\n",
                    double(trimmed[0].toLongLong()) / 1024);
    const QList<QByteArray> rss = valuesOf(large, "rss"), landed = valuesOf(large, "rss-landed");
    const QList<QByteArray> rssSmall = valuesOf(small, "rss");
    if (!rss.isEmpty() && !landed.isEmpty() && !rssSmall.isEmpty() && bareKb > 0) {
        const double above = double(rss[0].toLongLong() - bareKb) / 1024;
        std::printf(
            "\nresident memory: bare launcher (peak to its first frame) %.1f MB; 5,000-row shop signed in"
            " and loaded %.1f MB, every list opened %.1f MB, above the bare launcher %.1f MB (< 60 MB)"
            " [%s]; 50-row shop, every list opened %.1f MB\n",
            double(bareKb) / 1024, double(landed[0].toLongLong()) / 1024, double(rss[0].toLongLong()) / 1024,
            above, mark(above < 60), double(rssSmall[0].toLongLong()) / 1024);
    }
    failed = !measureGrowth(self, env, std::max(runs, 3), opens, bareKb) || failed;
    return failed ? 1 : 0;
}

// Times the application's start the way the launcher runs it, in fresh processes: from process
// start to the first frame of the first screen (the username screen: signed out, throwaway
// settings and secure store), and on to the first frame of the landing route once the demo shop
// has signed in through AuthController. Each run is a child process of this program, which plays
// the launcher (engine, the nine plug-ins, the application library) and reports its two moments.
// Screens that do not exist yet are stood in for by a label.
#include "presentation/controllers/auth/auth_controller.h"
#include "routes/app_pages.h"

#include "kit/registry.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include "korvani/engine.h"

#include "launch.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The pin is taken by value because the coroutine outlives the paint callback that spawns it:
// after the first suspension, a reference into that callback's data could dangle. The username is
// not passed, since the caller puts it in pendingUsername beforehand.
QCoro::Task<> signIn(AuthController *auth, QString pin)
{
    co_await auth->login(pin);
    // A refused sign-in never reaches the dashboard, so the child would sit until the parent's 60
    // s limit. Quitting with status 1 ends the run at once, and the parent prints the error line
    // with the rest of the output.
    if (!auth->errorText().isEmpty()) {
        std::printf("error %s\n", qPrintable(auth->errorText()));
        std::fflush(stdout);
        UiQuitEventLoop(1);
    }
}

// One run: the launcher's job, then the two moments on standard output.
int child()
{
    return benchlaunch::runAsLauncher([] {
        QHash<QString, AppRoute::Builder> standIns;
        // Each builder captures the route's name by value, as it may be called long after this
        // loop and its reference are gone.
        for (const AppRoute &route : AppPages::routes())
            standIns.insert(route.name, [name = route.name](const QVariant &) { return new QLabel(name); });
        AppPages::setStandIns(standIns);

        benchlaunch::Account shop = benchlaunch::seedAccount(QStringLiteral("shop"));
        // When seedAccount gives no username, the run falls back to a fixed demo account.
        if (shop.username.isEmpty())
            shop = {QStringLiteral("demo_shop"), QStringLiteral("123456")};
        kit::Router &router = kit::Router::instance();
        // Drives the run by route: the username screen's first paint starts the sign-in, and the
        // dashboard's first paint ends the process. Other routes are ignored, so screens passed on
        // the way leave no mark.
        QObject::connect(&router, &kit::Router::routeEntered, &router, [&router, shop](const QString &name) {
            QWidget *screen = router.currentScreen();
            if (!screen)
                return;
            if (name == QLatin1String("/auth/username")) {
                new benchlaunch::FirstPaint(screen, [shop] {
                    // Output goes to a pipe, which stdio buffers in blocks, so it is flushed at
                    // each moment; a child killed later has still handed over what it reached.
                    std::printf("first %lld\n", benchlaunch::sinceStart());
                    std::fflush(stdout);
                    auto *auth = kit::Registry::instance().find<AuthController>();
                    auth->pendingUsername = shop.username;
                    // Taken just before the login is spawned, so landing minus signin covers the
                    // login and the building of the landing screen, but not the start before it.
                    std::printf("signin %lld\n", benchlaunch::sinceStart());
                    kit::spawn(signIn(auth, shop.pin), "bench sign-in");
                });
            } else if (name == QLatin1String("/shop/dashboard")) {
                new benchlaunch::FirstPaint(screen, [] {
                    std::printf("landing %lld\n", benchlaunch::sinceStart());
                    std::fflush(stdout);
                    UiQuitEventLoop(0);
                });
            }
        });
    });
}

struct Run
{
    // Milliseconds since the launcher's start; -1 means the moment was not reported, as 0 would be
    // a possible time.
    qint64 first = -1, signIn = -1, landing = -1;
};

// Starts this program again with --child and reads its moments back from standard output. Gives
// nullopt when the child fails to start, runs past 60 s, exits with a non-zero status or leaves
// out its first or landing line.
std::optional<Run> runOnce(const QString &program, const QProcessEnvironment &base)
{
    // A new profile directory for each run keeps settings, caches and a saved sign-in from
    // carrying over, which would skip the username screen. It is declared before the process, so
    // it is removed only after the process object is destroyed.
    QTemporaryDir profile;
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), profile.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), profile.filePath(QStringLiteral("data")));
    // Stamped right before the process starts, so that a time counted from it includes creating
    // the process and loading its libraries. It is wall-clock time because the value has to make
    // sense in another process.
    env.insert(QStringLiteral("KORVANI_BENCH_START"), QString::number(QDateTime::currentMSecsSinceEpoch()));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, {QStringLiteral("--child")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        std::fprintf(stderr, "run failed:\n%s%s\n", process.readAllStandardOutput().constData(),
                     process.readAllStandardError().constData());
        return std::nullopt;
    }
    Run run;
    // Output such as "first 140", "signin 150", "landing 620" fills the three fields. Lines that
    // do not split into exactly two words, including the empty piece after the last newline, are
    // skipped, so other messages may share the stream.
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 2)
            continue;
        const qint64 value = parts.at(1).toLongLong();
        if (parts.at(0) == "first")
            run.first = value;
        else if (parts.at(0) == "signin")
            run.signIn = value;
        else if (parts.at(0) == "landing")
            run.landing = value;
    }
    if (run.first < 0 || run.landing < 0)
        return std::nullopt;
    return run;
}

// Takes a copy to sort, leaving the caller's order alone. The list must not be empty; main makes
// at least one run. With an even count the median is the upper of the middle two: for 10 runs,
// index 5, the sixth smallest.
void report(const char *what, std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    std::printf("%-52s min %lld ms, median %lld ms, max %lld ms\n", what, values.front(),
                values[values.size() / 2], values.back());
}

} // namespace

int main(int argc, char **argv)
{
    // Decided before the QCoreApplication below exists, so that a child enters runAsLauncher with
    // no application object made here.
    if (argc > 1 && std::string(argv[1]) == "--child")
        return child();
    QCoreApplication app(argc, argv);
    // Ten runs by default. A count that is zero, negative or not a number becomes one run, since
    // atoi gives 0 for text.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    // The children are not handed the desktop's session bus address.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));

    std::vector<qint64> first, landing, signIn;
    for (int i = 0; i < runs; ++i) {
        const std::optional<Run> run = runOnce(QCoreApplication::applicationFilePath(), env);
        // One failed run ends the benchmark without figures, rather than reporting on fewer runs
        // than the heading states.
        if (!run) {
            std::fprintf(stderr,
                         "run %d failed (is the seeded backend running? bash scripts/backend start "
                         "&& bash scripts/backend seed)\n",
                         i);
            return 1;
        }
        first.push_back(run->first);
        landing.push_back(run->landing);
        // The difference is taken within each run, e.g. 620 - 150 = 470 ms, so its median need not
        // equal the difference of the other medians.
        signIn.push_back(run->landing - run->signIn);
    }
    std::printf("application start, %d runs (offscreen; aim: first frame under 150 ms)\n", runs);
    report("launcher start -> first frame of /auth/username:", first);
    report("launcher start -> first frame of /shop/dashboard:", landing);
    report("  of which sign-in -> first frame of the landing:", signIn);
    return 0;
}

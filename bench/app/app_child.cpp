#include "app_child.h"

#include "launch.h"

#include "data/backend/supabase_service.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"

#include "presentation/widgets/common/bottom_nav_bar.h"
#include "routes/route_arguments.h"

#include "kit/lazy_list.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include "korvani/engine.h"

#include "supabase/client.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QChildEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <vector>

// Qt's hook table (QtCore's private qhooks_p.h).
extern Q_CORE_EXPORT quintptr qtHookData[];

namespace appbench {

namespace {

// The shop's screens that list rows, in the order a person would visit them; "#history" opens the
// route on its history tab.
const char *const kListRoutes[] = {
    "/shop/clients",      "/shop/debts",    "/shop/stock",    "/shop/orders", "/shop/orders#history",
    "/shop/payments",     "/shop/messages", "/shop/expenses", "/shop/losses", "/shop/top-customers",
    "/shop/top-products", "/shop/pos",      "/shop/sell"};

// The route name of a list entry, and its argument.
QString routeOf(const QString &entry)
{
    return entry.section(QLatin1Char('#'), 0, 0);
}

QVariant argumentOf(const QString &entry)
{
    if (entry.endsWith(QLatin1String("#history")))
        return QVariant::fromValue(OrdersArgs{true, std::nullopt});
    return {};
}

void line(const QByteArray &text)
{
    std::printf("%s\n", text.constData());
    std::fflush(stdout);
}

void fail(const QByteArray &why)
{
    line("error " + why);
    UiQuitEventLoop(1);
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QCoro::Task<> signIn(QString username, QString pin)
{
    auto *auth = kit::Registry::instance().find<AuthController>();
    auth->pendingUsername = username;
    co_await auth->login(pin);
    if (!auth->errorText().isEmpty())
        fail("sign-in: " + auth->errorText().toUtf8());
}

QCoro::Task<> open(QString entry)
{
    co_await kit::Router::instance().toNamed(routeOf(entry), argumentOf(entry));
}

// The requests the client sends over HTTP: those in flight (a reply is a child of the manager
// from the moment it is sent) and those finished since the last reset.
class RequestCounter : public QObject
{
public:
    explicit RequestCounter(QNetworkAccessManager *network) : QObject(network)
    {
        network->installEventFilter(this);
        connect(network, &QNetworkAccessManager::finished, this, [this](QNetworkReply *reply) {
            // Every request, for a look at what a screen asked for (the parent keeps the lines
            // when asked to).
            // Finished, sent (ms since the start), path.
            line(QByteArray("request ") + QByteArray::number(benchlaunch::sinceStart()) + ' ' +
                 QByteArray::number(m_sent.take(reply)) + ' ' + reply->url().path().toUtf8() + '?' +
                 reply->url().query().left(160).toUtf8());
            ++m_finished;
            m_inFlight = std::max(0, m_inFlight - 1);
        });
    }

    void reset() { m_finished = 0; }
    int finished() const { return m_finished; }
    int inFlight() const { return m_inFlight; }
    // Waits until nothing has been in flight for `quietMs` (at most `limitMs`).
    bool settle(int quietMs, int limitMs)
    {
        QElapsedTimer quiet;
        quiet.start();
        return QTest::qWaitFor(
            [&] {
                if (m_inFlight > 0)
                    quiet.restart();
                return quiet.elapsed() >= quietMs;
            },
            limitMs);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded && qobject_cast<QNetworkAccessManager *>(watched)) {
            ++m_inFlight;
            m_sent.insert(static_cast<QChildEvent *>(event)->child(), benchlaunch::sinceStart());
        }
        return false;
    }

private:
    int m_finished = 0;
    int m_inFlight = 0;
    QHash<QObject *, qint64> m_sent;
};

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &entry : status.readAll().split('\n'))
        if (entry.startsWith("VmRSS:"))
            return entry.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The screen's main list: the scrolling area with the most to scroll.
QAbstractScrollArea *mainList(QWidget *screen)
{
    QAbstractScrollArea *best = nullptr;
    for (QAbstractScrollArea *area : screen->findChildren<QAbstractScrollArea *>()) {
        if (!area->isVisible())
            continue;
        if (!best || area->verticalScrollBar()->maximum() > best->verticalScrollBar()->maximum())
            best = area;
    }
    return best;
}

// One wheel step (a notch down) on the list, until the window's frame is painted again.
double scrollStep(QAbstractScrollArea *list)
{
    QWidget *viewport = list->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QElapsedTimer t;
    t.start();
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
    QCoreApplication::sendPostedEvents();
    list->window()->repaint();
    return double(t.nsecsElapsed()) / 1e6;
}

struct Opening
{
    double firstFrame = -1, loaded = -1;
    int requests = 0;
};

// Opens `route` over the dashboard: the first frame, then the frame after its loads answered.
Opening openOnce(const QString &route, RequestCounter &requests)
{
    kit::Router &router = kit::Router::instance();
    Opening result;
    requests.reset();
    QElapsedTimer t;
    t.start();
    kit::spawn(open(route), "bench opening");
    QWidget *screen = router.currentRoute() == routeOf(route) ? router.currentScreen() : nullptr;
    if (!screen)
        return result;
    bool painted = false;
    new benchlaunch::FirstPaint(screen, [&] {
        result.firstFrame = double(t.nsecsElapsed()) / 1e6;
        painted = true;
    });
    if (!QTest::qWaitFor([&] { return painted; }, 30000))
        return result;
    // Loaded: the moment its last request answered, and the frame painted after it.
    qint64 lastAnswer = t.nsecsElapsed();
    QElapsedTimer quiet;
    quiet.start();
    int seen = requests.finished();
    const bool settled = QTest::qWaitFor(
        [&] {
            if (requests.finished() != seen || requests.inFlight() > 0) {
                if (requests.finished() != seen)
                    lastAnswer = t.nsecsElapsed();
                seen = requests.finished();
                quiet.restart();
            }
            return quiet.elapsed() >= 700;
        },
        30000);
    if (!settled)
        line("unsettled " + route.toUtf8());
    QElapsedTimer frame;
    frame.start();
    screen->window()->repaint();
    const double repaint = double(frame.nsecsElapsed()) / 1e6;
    result.loaded = std::max(result.firstFrame, double(lastAnswer) / 1e6 + repaint);
    result.requests = requests.finished();
    // Each opening, for a look at what the medians hide.
    line(QStringLiteral("opening %1 %2 %3 %4 %5")
             .arg(route)
             .arg(result.firstFrame, 0, 'f', 1)
             .arg(result.loaded, 0, 'f', 1)
             .arg(repaint, 0, 'f', 1)
             .arg(result.requests)
             .toUtf8());
    return result;
}

void closeTop()
{
    kit::Router::instance().back();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(200);
}

void measureLists(int opens)
{
    RequestCounter requests(SupabaseService::instance().client().network());
    // The dashboard's own loads and those of the controllers it starts; the shop's first refresh
    // (every order with its lines) was sent before this counter existed, so its end is the moment
    // the controller opens its channels.
    (void)QTest::qWaitFor(
        [] {
            AuthController *auth = kit::Registry::instance().find<AuthController>();
            Session *session = auth ? auth->session() : nullptr;
            return !session || session->shop()->channelCount() > 0;
        },
        120000);
    requests.settle(1500, 120000);
    line("rss-landed " + QByteArray::number(residentKb()));
    for (const char *name : kListRoutes) {
        const QString route = QString::fromLatin1(name);
        if (!kit::Router::instance().hasRoute(routeOf(route)))
            continue;
        std::vector<double> first, loaded, steps;
        int requestCount = -1;
        int rows = -1;
        for (int i = 0; i < opens; ++i) {
            const Opening o = openOnce(route, requests);
            if (o.firstFrame < 0) {
                fail("did not open " + route.toUtf8());
                return;
            }
            first.push_back(o.firstFrame);
            loaded.push_back(o.loaded);
            if (requestCount < 0)
                requestCount = o.requests;
            if (i == 0) {
                QWidget *screen = kit::Router::instance().currentScreen();
                if (QAbstractScrollArea *list = mainList(screen)) {
                    if (auto *lazy = qobject_cast<kit::LazyList *>(list))
                        rows = lazy->rowCount();
                    for (int s = 0;
                         s < 15 && list->verticalScrollBar()->value() < list->verticalScrollBar()->maximum();
                         ++s)
                        steps.push_back(scrollStep(list));
                }
            }
            closeTop();
        }
        line("opened " + route.toUtf8() + ' ' + QByteArray::number(residentKb()));
        line(QStringLiteral("list %1 %2 %3 %4 %5 %6")
                 .arg(route)
                 .arg(median(first), 0, 'f', 1)
                 .arg(median(loaded), 0, 'f', 1)
                 .arg(rows)
                 .arg(median(steps), 0, 'f', 2)
                 .arg(requestCount)
                 .toUtf8());
    }
    line("rss " + QByteArray::number(residentKb()));
    // What the process still holds once the allocator has handed its free pages back: tells data
    // kept from memory only freed.
    malloc_trim(0);
    line("rss-trimmed " + QByteArray::number(residentKb()));
    UiQuitEventLoop(0);
}

// Every QObject made and not yet destroyed, through Qt's object hooks (QtCore's private
// qhooks_p.h: slot 3 is called as an object is made, slot 4 as it is destroyed).
std::atomic<qint64> g_liveObjects{0};

void countObjects()
{
    qtHookData[3] = reinterpret_cast<quintptr>(+[](QObject *) { ++g_liveObjects; });
    qtHookData[4] = reinterpret_cast<quintptr>(+[](QObject *) { --g_liveObjects; });
}

void tabLine(int switches)
{
    line("tabs " + QByteArray::number(switches) + ' ' + QByteArray::number(g_liveObjects.load()) + ' ' +
         QByteArray::number(QApplication::allWidgets().size()) + ' ' +
         QByteArray::number(qint64(mallinfo2().uordblks)) + ' ' + QByteArray::number(residentKb()));
}

// Taps the current screen's bar entries in turn, each once its screen has loaded.
void switchTabs(int switches)
{
    RequestCounter requests(SupabaseService::instance().client().network());
    requests.settle(1500, 120000);
    kit::Router &router = kit::Router::instance();
    tabLine(0);
    // Figures are taken back on the first tab, so each row counts the same screen.
    int first = -1;
    int next = 100;
    for (int done = 1;; ++done) {
        QWidget *screen = router.currentScreen();
        auto *bar = screen ? screen->findChild<BottomNavBar *>() : nullptr;
        if (!bar) {
            fail("no bottom bar on " + router.currentRoute().toUtf8());
            return;
        }
        int count = 0;
        while (bar->cell(count))
            ++count;
        if (first < 0)
            first = bar->currentIndex();
        const int to = (bar->currentIndex() + 1) % count;
        NavIcon *cell = bar->cell(to);
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
        requests.settle(100, 30000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done >= next && to == first) {
            tabLine(done);
            next += 100;
        }
        if (done >= switches && to == first)
            break;
    }
    UiQuitEventLoop(0);
}

// Reports the first frame of the start screen, signs in there, then calls `landed` once, at the
// first frame of the home route.
void signInFromStart(const QString &username, const QString &pin, std::function<void()> landed,
                     std::function<void()> signingIn = {})
{
    kit::Router &router = kit::Router::instance();
    auto started = std::make_shared<bool>(false);
    auto once = std::make_shared<std::function<void()>>(std::move(landed));
    QObject::connect(
        &router, &kit::Router::routeEntered, &router,
        [&router, username, pin, started, once, signingIn](const QString &name) {
            QWidget *screen = router.currentScreen();
            if (!screen)
                return;
            if (!*started && name == QLatin1String("/auth/username")) {
                *started = true;
                new benchlaunch::FirstPaint(screen, [username, pin, signingIn] {
                    line("first " + QByteArray::number(benchlaunch::sinceStart()));
                    if (signingIn)
                        signingIn();
                    line("signin " + QByteArray::number(benchlaunch::sinceStart()));
                    kit::spawn(signIn(username, pin), "bench sign-in");
                });
            } else if (*started && *once && !name.startsWith(QLatin1String("/auth/"))) {
                new benchlaunch::FirstPaint(screen, [name, then = std::exchange(*once, nullptr)] {
                    line("landing " + QByteArray::number(benchlaunch::sinceStart()) + ' ' + name.toUtf8());
                    then();
                });
            }
        });
}

} // namespace

int tabsRun(const char *username, const char *pin, int switches)
{
    countObjects();
    return benchlaunch::runAsLauncher(
        [user = QString::fromUtf8(username), code = QString::fromUtf8(pin), switches] {
            signInFromStart(user, code,
                            [switches] { QTimer::singleShot(0, [switches] { switchTabs(switches); }); });
        });
}

// After the home's first frame: the moment its last request answered (nothing sent for 700 ms
// after it) and the frame painted then, reported as "loaded" (every figure the home shows).
void reportLoaded(RequestCounter &requests)
{
    requests.reset();
    const qint64 landed = benchlaunch::sinceStart();
    double lastAnswer = double(landed);
    int seen = 0;
    QElapsedTimer quiet;
    quiet.start();
    const bool settled = QTest::qWaitFor(
        [&] {
            if (requests.finished() != seen || requests.inFlight() > 0) {
                if (requests.finished() != seen)
                    lastAnswer = double(benchlaunch::sinceStart());
                seen = requests.finished();
                quiet.restart();
            }
            return quiet.elapsed() >= 700;
        },
        60000);
    if (!settled)
        line("unsettled home");
    QElapsedTimer frame;
    frame.start();
    if (QWidget *screen = kit::Router::instance().currentScreen())
        screen->window()->repaint();
    line("loaded " + QByteArray::number(lastAnswer + double(frame.nsecsElapsed()) / 1e6, 'f', 1) + ' ' +
         QByteArray::number(seen));
}

int homeRun(const char *username, const char *pin)
{
    return benchlaunch::runAsLauncher([user = QString::fromUtf8(username), code = QString::fromUtf8(pin)] {
        // From the sign-in on, so the lines show every request it sends.
        auto requests = std::make_shared<RequestCounter *>(nullptr);
        signInFromStart(
            user, code,
            [requests] {
                QTimer::singleShot(0, [requests] {
                    reportLoaded(**requests);
                    UiQuitEventLoop(0);
                });
            },
            [requests] { *requests = new RequestCounter(SupabaseService::instance().client().network()); });
    });
}

int startRun()
{
    return benchlaunch::runAsLauncher([] {
        kit::Router &router = kit::Router::instance();
        QObject::connect(&router, &kit::Router::routeEntered, &router, [&router](const QString &name) {
            QWidget *screen = router.currentScreen();
            if (!screen || name != QLatin1String("/auth/username"))
                return;
            new benchlaunch::FirstPaint(screen, [] {
                line("first " + QByteArray::number(benchlaunch::sinceStart()));
                UiQuitEventLoop(0);
            });
        });
    });
}

int listsRun(const char *username, const char *pin, int opens)
{
    return benchlaunch::runAsLauncher(
        [user = QString::fromUtf8(username), code = QString::fromUtf8(pin), opens] {
            signInFromStart(user, code, [opens] {
                // Out of the paint's own call, on the event loop.
                QTimer::singleShot(0, [opens] { measureLists(opens); });
            });
        });
}

} // namespace appbench

/*
 * Drives a Router through its stack of routes and checks what follows from each move: screens
 * built and destroyed, results handed to waiting callers, controllers opened and closed in the
 * Registry, and events sent. Opening a route passes its middleware, runs its binding and builds
 * its screen; leaving it answers the waiter, closes the route's controllers and deletes the screen
 * later, which the tests bring about with flush(). Later fixtures add user back requests, which a
 * screen may refuse, and language switches, where screens are built again while their routes,
 * arguments and typed text stay.
 */
#include "kit/navigator_view.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/screen_parent.h"
#include "kit/ui_locale.h"
#include "kit/view_state.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The count is static because bindings create the instances and the test holds none of them;
// SetUp() resets it.
class ScopedController : public kit::Controller
{
public:
    void onClose() override { ++closes; }
    static inline int closes = 0;
};

// Counts starts, so a second opening can be shown not to start another instance.
class PermanentController : public kit::Controller
{
public:
    void onInit() override { ++inits; }
    static inline int inits = 0;
};

// Registered by a route whose screen cannot be built, or after a failed opening.
class OtherController : public kit::Controller
{
public:
    void onClose() override { ++closes; }
    static inline int closes = 0;
};

// Sends everyone to "/email" while `verified` is false.
class VerifiedGuard : public kit::RouteMiddleware
{
public:
    bool verified = false;
    // Returning nullopt lets the navigation through, while a RouteSettings sends it there instead.
    // `verified` is read at each call, so a test can flip it between two openings.
    std::optional<kit::RouteSettings> redirect(const kit::RouteSettings &) override
    {
        if (verified)
            return std::nullopt;
        return kit::RouteSettings{QStringLiteral("/email"), {}};
    }
};

class RouterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScopedController::closes = 0;
        PermanentController::inits = 0;
        OtherController::closes = 0;
        guard = std::make_shared<VerifiedGuard>();
        // Makes a screen builder for a route name. The builder counts its calls in `builds` and
        // keeps the argument as a property, so tests can tell how often a screen was made and with
        // what.
        auto screen = [this](const QString &name) {
            return [this, name](const QVariant &argument) -> QWidget * {
                ++builds[name];
                auto *label = new QLabel(name);
                label->setProperty("argument", argument);
                return label;
            };
        };
        // Each entry gives the route name, the screen builder, the binding that registers
        // controllers, and the middleware. "/broken" has a binding that succeeds and a builder
        // that throws, so its controller is already registered when the opening fails.
        router.setPages({
            {"/home", screen("/home"), {}, {}},
            {"/list", screen("/list"), {}, {}},
            {"/detail", screen("/detail"), [this] { registry.put(new ScopedController); }, {}},
            {"/dashboard",
             screen("/dashboard"),
             [this] { registry.put(new PermanentController, true); },
             {guard}},
            {"/email", screen("/email"), {}, {}},
            {"/loop", screen("/loop"), {}, {std::make_shared<LoopGuard>()}},
            {"/broken",
             [](const QVariant &) -> QWidget * { throw std::runtime_error("screen failed"); },
             [this] { registry.put(new OtherController); },
             {}},
        });
        // Both signals go into one list, so the order of entering and leaving across routes can be
        // compared, as in "+/home", "+/list", "-/list".
        QObject::connect(&router, &kit::Router::routeEntered,
                         [this](const QString &n) { events << "+" + n; });
        QObject::connect(&router, &kit::Router::routeLeft, [this](const QString &n) { events << "-" + n; });
    }

    // Redirects to the very route it guards, so following it would not end by itself. SetUp() may
    // use it above its declaration because member function bodies see the whole class.
    struct LoopGuard : kit::RouteMiddleware
    {
        std::optional<kit::RouteSettings> redirect(const kit::RouteSettings &) override
        {
            return kit::RouteSettings{QStringLiteral("/loop"), {}};
        }
    };

    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Declared before the router, which refers to it, so that it is destroyed after the router.
    kit::Registry registry;
    kit::Router router{registry};
    std::shared_ptr<VerifiedGuard> guard;
    QHash<QString, int> builds;
    QStringList events;
};

TEST_F(RouterTest, PushAwaitsTheResultGivenToBack)
{
    router.offAllNamed("/home");
    QVariant result = QStringLiteral("unset");
    bool done = false;
    QVariantMap argument;
    argument.insert(QStringLiteral("id"), 3);
    // The coroutine reads its captures through this lambda object, so the lambda needs a name and
    // must live until the wait is over; a temporary would be gone after the first suspension.
    auto caller = [&]() -> QCoro::Task<> {
        result = co_await router.toNamed(QStringLiteral("/list"), argument);
        done = true;
    };
    // Runs up to the co_await, so "/list" is already on the stack when the call returns.
    auto task = caller();
    EXPECT_EQ(router.stack(), (QStringList{"/home", "/list"}));
    EXPECT_EQ(router.currentArgument().toMap().value("id").toInt(), 3);
    EXPECT_EQ(router.currentScreen()->property("argument").toMap().value("id").toInt(), 3)
        << "the screen is handed its argument when built";
    EXPECT_EQ(router.view()->top(), router.currentScreen());
    EXPECT_FALSE(done);

    QPointer<QWidget> screen = router.currentScreen();
    EXPECT_TRUE(router.back(42));
    // The waiter is resumed inside back(), before it returns.
    EXPECT_TRUE(done);
    EXPECT_EQ(result.toInt(), 42);
    EXPECT_EQ(router.currentRoute(), "/home");
    EXPECT_EQ(router.view()->top(), router.currentScreen());
    flush();
    EXPECT_TRUE(screen.isNull()) << "a closed screen is destroyed";

    // Returns false and sends no event, as the single "-/list" in the list below shows.
    EXPECT_FALSE(router.back()) << "the last route stays";
    EXPECT_EQ(events, (QStringList{"+/home", "+/list", "-/list"}));
}

TEST_F(RouterTest, AScreenWithoutANameIsPushedAndClosedLikeARoute)
{
    router.offAllNamed("/home");
    QVariant result;
    bool done = false;
    // push() hands the page over to the router; the QPointer just watches for its deletion.
    QPointer<QWidget> page = new QLabel(QStringLiteral("page"));
    auto caller = [&]() -> QCoro::Task<> {
        result = co_await router.push(page);
        done = true;
    };
    auto task = caller();
    EXPECT_EQ(router.currentScreen(), page.data());
    EXPECT_EQ(router.view()->top(), page.data());
    EXPECT_EQ(router.stack(), (QStringList{"/home", QString()}));
    EXPECT_TRUE(router.currentRoute().isEmpty());

    router.toNamed("/list");
    EXPECT_EQ(router.stack(), (QStringList{"/home", QString(), "/list"})) << "named routes open above it";
    // Closes "/list" alone. The nameless page is on top again and its caller still waits, until
    // back(7) answers it.
    router.back();
    EXPECT_FALSE(done);
    EXPECT_TRUE(router.back(7));
    EXPECT_TRUE(done);
    EXPECT_EQ(result.toInt(), 7);
    EXPECT_EQ(router.currentRoute(), "/home");
    flush();
    EXPECT_TRUE(page.isNull()) << "the router owned the page";
}

TEST_F(RouterTest, AScreenMadeWithTheScreenParentIsBuiltInsideTheNavigator)
{
    // The parent each screen had while it was built.
    QList<QWidget *> parents;
    router.addPage({"/inside",
                    [&](const QVariant &) -> QWidget * {
                        // Inside a build screenParent() is the navigator, so the screen is its
                        // child from the start and needs no reparenting.
                        auto *screen = new QLabel(QStringLiteral("inside"), kit::screenParent());
                        parents.append(screen->parentWidget());
                        return screen;
                    },
                    {},
                    {}});
    EXPECT_EQ(kit::screenParent(), nullptr) << "none outside a build";
    // With no navigator yet there is nowhere to build in: the navigator takes the screen when made.
    router.offAllNamed("/inside");
    ASSERT_EQ(parents.size(), 1);
    EXPECT_EQ(parents.at(0), nullptr);
    // The first call to view() makes the navigator, which takes in the screen that was built
    // without a parent.
    kit::NavigatorView *view = router.view();
    EXPECT_EQ(view->top(), router.currentScreen());

    router.toNamed("/home");
    EXPECT_EQ(router.currentScreen()->parentWidget(), view) << "a screen made without it is taken in";
    router.toNamed("/inside");
    ASSERT_EQ(parents.size(), 2);
    EXPECT_EQ(parents.at(1), view);
    EXPECT_EQ(view->top(), router.currentScreen());
    EXPECT_EQ(view->count(), 3);

    // A rebuild (a language switch) builds in it too.
    router.rebuildScreens();
    flush();
    // The first two entries come from the openings; the rebuild adds one for each "/inside" route.
    // "/home" is rebuilt as well, but its builder does not record a parent.
    EXPECT_EQ(parents.mid(2), (QList<QWidget *>{view, view}));
    EXPECT_EQ(view->top(), router.currentScreen());
    EXPECT_EQ(view->count(), 3);
    EXPECT_EQ(router.stack(), (QStringList{"/inside", "/home", "/inside"}));
    EXPECT_EQ(kit::screenParent(), nullptr);
}

TEST_F(RouterTest, PushingTheCurrentRouteDoesNothing)
{
    router.offAllNamed("/home");
    router.toNamed("/list");
    bool done = false;
    // Starts valid, so an invalid result proves that an answer was written.
    QVariant result = 1;
    auto caller = [&]() -> QCoro::Task<> {
        result = co_await router.toNamed("/list");
        done = true;
    };
    auto task = caller();
    EXPECT_TRUE(done) << "answers nothing at once";
    EXPECT_FALSE(result.isValid());
    EXPECT_EQ(router.stack(), (QStringList{"/home", "/list"}));
    EXPECT_EQ(builds.value("/list"), 1);

    router.toNamed("/nowhere");
    EXPECT_EQ(router.currentRoute(), "/list") << "an unknown name changes nothing";
}

TEST_F(RouterTest, ReplaceAndReplaceAllAnswerNothingToTheRemovedRoutes)
{
    router.offAllNamed("/home");
    QVariant first = 1;
    auto caller = [&]() -> QCoro::Task<> { first = co_await router.toNamed("/list"); };
    auto task = caller();
    router.offNamed("/detail");
    EXPECT_FALSE(first.isValid());
    EXPECT_EQ(router.stack(), (QStringList{"/home", "/detail"}));
    EXPECT_EQ(router.previousRoute(), "/home");

    router.toNamed("/list");
    router.offAllNamed("/email");
    EXPECT_EQ(router.stack(), (QStringList{"/email"}));
    EXPECT_EQ(router.view()->count(), 1);
    // Leaving is reported before entering. Replacing all routes leaves them from the top down:
    // "/list", "/detail", "/home", then "/email" is entered.
    EXPECT_EQ(events, (QStringList{"+/home", "+/list", "-/list", "+/detail", "+/list", "-/list", "-/detail",
                                   "-/home", "+/email"}));
}

TEST_F(RouterTest, OpeningUntilARouteRemovesOnlyWhatIsAboveTheNearestOne)
{
    // With "/email" opened on top, the second row holds "/list" at positions 0 and 2. The search
    // goes down from the top and stops at 2, so "/detail" and "/email" go and a new "/list" is put
    // above it. The last row has no "/list" to stop at, so the whole stack is replaced.
    const struct
    {
        QStringList before;
        QStringList after;
    } cases[] = {
        {{"/home", "/list", "/detail"}, {"/home", "/list", "/list"}},
        {{"/list", "/home", "/list", "/detail"}, {"/list", "/home", "/list", "/list"}},
        {{"/list"}, {"/list", "/list"}},
        {{"/home", "/detail"}, {"/list"}},
    };
    for (const auto &c : cases) {
        router.offAllNamed(c.before.first());
        for (qsizetype i = 1; i < c.before.size(); ++i)
            router.toNamed(c.before.at(i));
        QVariant left = 1;
        auto waiter = [&]() -> QCoro::Task<> { left = co_await router.toNamed("/email"); };
        auto task = waiter();
        ASSERT_EQ(router.stack(), c.before + QStringList{"/email"});
        // The route to open and the route to stop at are both "/list". The new one still opens on
        // top of the old, although a plain push of the current route would do nothing.
        router.offNamedUntil("/list", "/list", 7);
        EXPECT_EQ(router.stack(), c.after) << c.before.join(',').toStdString();
        EXPECT_EQ(router.currentArgument(), 7);
        EXPECT_FALSE(left.isValid()) << "a removed route answers nothing";
        flush();
    }
}

TEST_F(RouterTest, BindingsRunOnEveryOpeningAndScopedControllersCloseWithTheRoute)
{
    router.offAllNamed("/home");
    router.toNamed("/detail");
    ASSERT_TRUE(registry.isRegistered<ScopedController>());

    // A controller registered while a route is on top belongs to that route too.
    router.toNamed("/list");
    // This closes "/list", which was opened above "/detail", so the controller of "/detail" stays;
    // the next back() closes "/detail" and the controller with it.
    router.back();
    EXPECT_TRUE(registry.isRegistered<ScopedController>()) << "closing another route leaves it";

    router.back();
    EXPECT_FALSE(registry.isRegistered<ScopedController>());
    EXPECT_EQ(ScopedController::closes, 1);

    // Opens the way to "/dashboard", whose guard would otherwise send the router to "/email".
    guard->verified = true;
    router.toNamed("/dashboard");
    router.toNamed("/detail");
    router.offAllNamed("/home");
    EXPECT_TRUE(registry.isRegistered<PermanentController>()) << "permanent outlives its route";
    EXPECT_FALSE(registry.isRegistered<ScopedController>()) << "replace all closes every route's own";
    EXPECT_EQ(ScopedController::closes, 2);

    router.toNamed("/dashboard");
    // The binding ran again and offered a new controller, but put() kept the registered one and
    // dropped the new one unstarted.
    EXPECT_EQ(PermanentController::inits, 1) << "the second binding keeps the registered one";

    // Made on first use while a route is on top (a bell tapped on a home screen): closed with it.
    registry.put(new ScopedController);
    router.offAllNamed("/email");
    EXPECT_FALSE(registry.isRegistered<ScopedController>());
    EXPECT_EQ(ScopedController::closes, 3);
}

TEST_F(RouterTest, AFailedReplacementLeavesTheStackItsControllersAndItsWaiters)
{
    using Replace = QCoro::Task<QVariant> (kit::Router::*)(const QString &, const QVariant &);
    // Pointers to members let both ways of replacing go through the same checks.
    const struct
    {
        const char *what;
        Replace replace;
    } cases[] = {{"offNamed", &kit::Router::offNamed}, {"offAllNamed", &kit::Router::offAllNamed}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        registry.clear();
        flush();
        // Set after clear(), so closes caused by the clean-up do not count in this round.
        ScopedController::closes = 0;
        OtherController::closes = 0;
        router.offAllNamed("/home");
        QVariant result;
        bool resumed = false;
        auto caller = [&]() -> QCoro::Task<> {
            result = co_await router.toNamed("/detail");
            resumed = true;
        };
        auto task = caller();
        QPointer<QWidget> screen = router.currentScreen();
        auto *controller = registry.find<ScopedController>();
        ASSERT_NE(controller, nullptr);
        // Emptied so that an event sent by the failed replacement would stand out.
        events.clear();

        // The exception must come out of the call itself, since the returned task is not awaited.
        // By then the binding has registered an OtherController, which the router has to close
        // again.
        EXPECT_THROW((router.*c.replace)("/broken", {}), std::runtime_error);
        flush();
        EXPECT_EQ(router.stack(), (QStringList{"/home", "/detail"}));
        EXPECT_EQ(router.view()->count(), 2);
        EXPECT_FALSE(screen.isNull());
        EXPECT_EQ(router.view()->top(), screen.data());
        EXPECT_TRUE(events.isEmpty()) << events.join(' ').toStdString();
        EXPECT_FALSE(resumed);
        // Comparing pointers tells a controller that was set aside and brought back from one
        // closed and made anew; the close count of 0 agrees.
        EXPECT_EQ(registry.find<ScopedController>(), controller) << "the route's controller is back";
        EXPECT_EQ(ScopedController::closes, 0);
        EXPECT_FALSE(registry.isRegistered<OtherController>()) << "the failed binding's is closed";
        EXPECT_EQ(OtherController::closes, 1);

        // Registered now, it belongs to the route on top and closes with it.
        registry.put(new OtherController);
        EXPECT_TRUE(router.back(7));
        EXPECT_TRUE(resumed);
        // The caller that opened "/detail" before the failure still gets its answer, so its wait
        // was left untouched.
        EXPECT_EQ(result.toInt(), 7);
        EXPECT_FALSE(registry.isRegistered<OtherController>());
        EXPECT_EQ(OtherController::closes, 2);
        EXPECT_FALSE(registry.isRegistered<ScopedController>());
        EXPECT_EQ(router.stack(), (QStringList{"/home"}));
    }
}

TEST_F(RouterTest, AReplacementRegistersItsOwnControllersNotTheLeavingRoutes)
{
    router.offAllNamed("/home");
    router.toNamed("/detail");
    QPointer<ScopedController> leaving = registry.find<ScopedController>();
    ASSERT_FALSE(leaving.isNull());

    // The route replaces itself by name, which is the hard case: with the old controller still in
    // sight, the binding's put() would keep it, and the new route would lose it as the old one
    // closes.
    router.offNamed("/detail", 2);
    auto *fresh = registry.find<ScopedController>();
    ASSERT_NE(fresh, nullptr);
    // The old controller is still in memory until flush(), so the two addresses can be compared.
    EXPECT_NE(fresh, leaving.data()) << "the leaving route's controller closes with it";
    EXPECT_EQ(ScopedController::closes, 1);
    flush();
    EXPECT_TRUE(leaving.isNull());
    EXPECT_EQ(registry.find<ScopedController>(), fresh);

    router.offAllNamed("/email");
    EXPECT_FALSE(registry.isRegistered<ScopedController>());
    EXPECT_EQ(ScopedController::closes, 2);
}

TEST(RouterLifetime, WaitersGetNothingWhenTheRouterGoes)
{
    kit::Registry registry;
    QVariant result = 1;
    bool resumed = false;
    auto caller = [&](kit::Router &router) -> QCoro::Task<> {
        result = co_await router.toNamed("/b");
        resumed = true;
    };
    // Declared outside the block so that the task outlives the router it waits on.
    QCoro::Task<> task;
    {
        kit::Router router(registry);
        // Routes without a builder are enough here, as nothing looks at their screens.
        router.setPages({{"/a", {}, {}, {}}, {"/b", {}, {}, {}}});
        router.offAllNamed("/a");
        task = caller(router);
        EXPECT_FALSE(resumed);
    }
    // Destroying the router resumed the waiter. The coroutine touches just the test's locals after
    // that, not the router.
    EXPECT_TRUE(resumed);
    EXPECT_FALSE(result.isValid());
}

TEST_F(RouterTest, MiddlewareRedirects)
{
    router.offAllNamed("/home");
    router.toNamed("/dashboard");
    EXPECT_EQ(router.currentRoute(), "/email");
    // The redirect is decided before the binding and the builder, so nothing of "/dashboard" is
    // made.
    EXPECT_EQ(builds.value("/dashboard"), 0);
    EXPECT_FALSE(registry.isRegistered<PermanentController>()) << "a redirected route's binding does not run";

    // A redirect to the route on top is a push of the current route: nothing happens.
    router.toNamed("/dashboard");
    EXPECT_EQ(router.stack(), (QStringList{"/home", "/email"}));

    guard->verified = true;
    router.offAllNamed("/dashboard");
    EXPECT_EQ(router.stack(), (QStringList{"/dashboard"}));

    router.toNamed("/loop");
    EXPECT_EQ(router.currentRoute(), "/dashboard") << "a redirect loop opens nothing";
}

// A screen that keeps its route while `allow` is false and counts how often it was asked.
class GuardedScreen : public QWidget, public kit::BackGuard
{
public:
    // The count tells whether the router asked at all, which the answer alone would not show.
    bool allowBack() override
    {
        ++asked;
        return allow;
    }
    bool allow = false;
    int asked = 0;
};

class BackRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        router.setPages({
            {"/home", [](const QVariant &) { return new QLabel(QStringLiteral("home")); }, {}, {}},
            {"/guarded",
             [this](const QVariant &) {
                 // Each opening builds a new screen, so the pointers are renewed here; being
                 // QPointers, they turn null when the screen dies.
                 guarded = new GuardedScreen;
                 auto *layout = new QVBoxLayout(guarded);
                 field = new QLineEdit(guarded);
                 layout->addWidget(field);
                 return guarded.data();
             },
             {},
             {}},
        });
        window.resize(480, 600);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The navigator becomes part of a real, exposed window, so keys and clicks travel through
        // the widgets as they do for a user.
        layout->addWidget(router.view());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    kit::Registry registry;
    QWidget window;
    kit::Router router{registry};
    QPointer<GuardedScreen> guarded;
    QPointer<QLineEdit> field;
};

TEST_F(BackRequestTest, ARefusedBackKeepsTheScreenAnAcceptedOnePops)
{
    router.offAllNamed("/home");
    QVariant result = QStringLiteral("unset");
    auto caller = [&]() -> QCoro::Task<> { result = co_await router.toNamed("/guarded"); };
    auto task = caller();
    ASSERT_TRUE(guarded);

    // requestBack() is the way back a user takes: the screen on top is asked first, and no result
    // goes with it.
    EXPECT_FALSE(router.requestBack());
    EXPECT_EQ(guarded->asked, 1);
    EXPECT_EQ(router.stack(), (QStringList{"/home", "/guarded"})) << "refused";
    EXPECT_EQ(router.view()->top(), guarded.data());

    guarded->allow = true;
    EXPECT_TRUE(router.requestBack());
    EXPECT_EQ(router.stack(), (QStringList{"/home"}));
    EXPECT_FALSE(result.isValid()) << "a back by the user closes with nothing";

    // The home screen is a plain label without a BackGuard, so there is nobody to ask; the stack
    // simply has nothing below.
    EXPECT_FALSE(router.requestBack()) << "the last route stays";
    EXPECT_EQ(router.stack(), (QStringList{"/home"}));
}

TEST_F(BackRequestTest, TheLastRouteIsStillAsked)
{
    router.offAllNamed("/guarded");
    guarded->allow = true;
    // The screen agreed, yet the result is false, because no route was closed.
    EXPECT_FALSE(router.requestBack());
    EXPECT_EQ(guarded->asked, 1) << "a screen may step back inside itself even as the only route";
    EXPECT_EQ(router.stack(), (QStringList{"/guarded"}));
}

TEST_F(BackRequestTest, EscapeTheBackKeyAndTheMouseBackButtonAskTheRouter)
{
    struct Case
    {
        const char *how;
        std::function<void(QWidget *screen, QLineEdit *field)> send;
    };
    // The input goes to different receivers: the text field, the window, or the screen itself. In
    // each case the router has to hear of it.
    const Case cases[] = {
        {"escape in a text field", [](QWidget *, QLineEdit *f) { QTest::keyClick(f, Qt::Key_Escape); }},
        {"escape with nothing focused",
         [](QWidget *s, QLineEdit *) {
             if (QWidget *focus = s->window()->focusWidget())
                 focus->clearFocus();
             // The key goes to the window, which lies above the navigator, so it cannot reach it
             // by passing from child to parent.
             QTest::keyClick(s->window(), Qt::Key_Escape);
         }},
        {"back key", [](QWidget *s, QLineEdit *) { QTest::keyClick(s, Qt::Key_Back); }},
        {"mouse back button over a text field",
         [](QWidget *, QLineEdit *f) { QTest::mouseClick(f, Qt::BackButton); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        router.offAllNamed("/home");
        router.toNamed("/guarded");
        ASSERT_TRUE(guarded);
        c.send(guarded, field);
        // Exactly one question per key or click, even though an event may pass through several
        // widgets on its way up.
        EXPECT_EQ(guarded->asked, 1);
        EXPECT_EQ(router.currentRoute(), "/guarded") << "refused";

        guarded->allow = true;
        // A refusal leaves the screen in place, so the same screen and field can be used for the
        // second try.
        c.send(guarded, field);
        EXPECT_EQ(router.stack(), (QStringList{"/home"}));
        // Deletes the closed screens before the next round opens new ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Outside the navigator the mouse's back button is none of its business.
    router.toNamed("/guarded");
    guarded->allow = true;
    QWidget elsewhere;
    elsewhere.show();
    QTest::mouseClick(&elsewhere, Qt::BackButton);
    // This is a fresh screen, so 0 means that the click in the other window did not reach it.
    EXPECT_EQ(guarded->asked, 0);
    EXPECT_EQ(router.currentRoute(), "/guarded");
}

// A screen that shows the language it was built in, with a field, a tab bar and a mode of its
// own that it carries through a rebuild.
class FormScreen : public QWidget, public kit::ScreenState
{
public:
    explicit FormScreen(const QVariant &argument)
    {
        setProperty("argument", argument);
        auto *layout = new QVBoxLayout(this);
        // Fixed at build time and not updated later, so the text shows which build the screen came
        // from.
        language = new QLabel(kit::Locale::instance().language(), this);
        field = new QLineEdit(this);
        // `field` has an object name and `note` has none, so the form holds both kinds of input.
        field->setObjectName(QStringLiteral("name"));
        note = new QLineEdit(this);
        tabs = new QTabBar(this);
        tabs->addTab(QStringLiteral("one"));
        tabs->addTab(QStringLiteral("two"));
        // The casts give the braced list a single element type, which the range loop needs to
        // deduce it.
        for (QWidget *w : {static_cast<QWidget *>(language), static_cast<QWidget *>(field),
                           static_cast<QWidget *>(note), static_cast<QWidget *>(tabs)})
            layout->addWidget(w);
    }
    // The flag travels as a QVariant from the old screen to the new one; an invalid state would
    // read back as false.
    QVariant saveState() const override { return editing; }
    void restoreState(const QVariant &state) override { editing = state.toBool(); }

    QLabel *language;
    QLineEdit *field;
    QLineEdit *note;
    QTabBar *tabs;
    bool editing = false;
};

class RebuildTest : public RouterTest
{
protected:
    void SetUp() override
    {
        // Must run first: it installs the page table to which "/form" is then added.
        RouterTest::SetUp();
        // Starting from ar makes each test's switch to fr a real change; setting the same language
        // again would rebuild nothing.
        locale.setLanguage(QStringLiteral("ar"));
        router.addPage({"/form",
                        [this](const QVariant &argument) -> QWidget * {
                            ++builds["/form"];
                            // Registered by the builder and not by a binding, so a rebuild runs it
                            // again. put() then finds the first controller still registered and
                            // drops the new one, which keeps the close count at 0.
                            registry.put(new ScopedController);
                            return new FormScreen(argument);
                        },
                        {},
                        {}});
    }
    // The locale is shared by the whole process, so it is put back for the tests that follow.
    void TearDown() override { locale.setLanguage(QStringLiteral("ar")); }

    kit::Locale &locale = kit::Locale::instance();
};

TEST_F(RebuildTest, ASwitchBuildsEveryScreenAgainWithItsArgumentTypedTextAndTab)
{
    router.offAllNamed("/home", QStringLiteral("first"));
    QVariant formResult;
    auto waiter = [&]() -> QCoro::Task<> { formResult = co_await router.toNamed("/form", 7); };
    auto task = waiter();
    auto *form = dynamic_cast<FormScreen *>(router.currentScreen());
    ASSERT_NE(form, nullptr);
    form->field->setText(QStringLiteral("Amina"));
    form->tabs->setCurrentIndex(1);
    form->editing = true;
    QPointer<QWidget> oldForm = form;
    // Covers the form, so the switch has to rebuild a screen that is not on top as well.
    router.toNamed("/list", 3);
    ASSERT_EQ(builds["/form"], 1);
    ASSERT_TRUE(registry.isRegistered<ScopedController>());

    // Nothing here calls rebuildScreens(): the router follows the shared locale by itself. The
    // rebuild is finished when setLanguage() returns.
    locale.setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(router.stack(), (QStringList{"/home", "/form", "/list"}));
    EXPECT_EQ(builds["/home"], 2);
    EXPECT_EQ(builds["/form"], 2);
    EXPECT_EQ(builds["/list"], 2);
    EXPECT_EQ(router.currentArgument().toInt(), 3);
    EXPECT_EQ(router.currentScreen()->property("argument").toInt(), 3) << "built with its own argument";
    EXPECT_EQ(router.view()->count(), 3);
    EXPECT_EQ(router.view()->top(), router.currentScreen());
    EXPECT_FALSE(router.currentScreen()->isHidden());
    // Done before the close count is read, so deleting the old screens is shown not to close the
    // controllers.
    flush();
    EXPECT_TRUE(oldForm.isNull()) << "the old screens are gone";
    EXPECT_EQ(ScopedController::closes, 0) << "the route's controllers stay through the rebuild";

    router.back();
    auto *fresh = dynamic_cast<FormScreen *>(router.currentScreen());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->property("argument").toInt(), 7);
    EXPECT_EQ(fresh->language->text(), "fr");
    EXPECT_EQ(fresh->field->text(), "Amina") << "typed text is kept";
    EXPECT_TRUE(fresh->note->text().isEmpty());
    EXPECT_EQ(fresh->tabs->currentIndex(), 1) << "the chosen tab is kept";
    EXPECT_TRUE(fresh->editing) << "the screen's own state is handed over";

    EXPECT_TRUE(router.back(5));
    // The wait belongs to the route and not to its screen, so it survives the change of widgets.
    EXPECT_EQ(formResult.toInt(), 5) << "the opener still gets the route's result";
    EXPECT_EQ(ScopedController::closes, 1) << "closed with its route, once";
    EXPECT_EQ(router.currentScreen()->property("argument").toString(), "first");
}

TEST_F(RebuildTest, PushedScreensAreRebuiltWhenMadeByAFunctionAndKeptOtherwise)
{
    router.offAllNamed("/home");
    int made = 0;
    // The router keeps this function and can call it again, which it cannot do with the ready-made
    // widget pushed next.
    auto pageMaker = [&made]() -> QWidget * {
        ++made;
        return new QLabel(kit::Locale::instance().language());
    };
    router.push(pageMaker);
    QPointer<QWidget> kept = new QLabel(QStringLiteral("kept"));
    router.push(kept);
    ASSERT_EQ(made, 1);

    locale.setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(made, 2);
    flush();
    ASSERT_FALSE(kept.isNull()) << "a screen pushed as a widget cannot be built again";
    EXPECT_EQ(router.currentScreen(), kept.data());
    // Uncovers the rebuilt page, which must have taken its old place below the kept one.
    router.back();
    EXPECT_EQ(qobject_cast<QLabel *>(router.currentScreen())->text(), "fr");
    EXPECT_EQ(router.view()->top(), router.currentScreen());
}

TEST_F(RebuildTest, AScreenThatFailsToBuildAgainKeepsItsOldOne)
{
    int attempts = 0;
    router.addPage({"/fragile",
                    [&attempts](const QVariant &) -> QWidget * {
                        // The first build succeeds and the second throws. The exception must stop
                        // inside the router, since setLanguage() is called here without a handler.
                        if (++attempts > 1)
                            throw std::runtime_error("gone");
                        return new QLabel(QStringLiteral("fragile"));
                    },
                    {},
                    {}});
    router.offAllNamed("/home");
    router.toNamed("/fragile");
    QPointer<QWidget> fragile = router.currentScreen();

    locale.setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(attempts, 2);
    // Sends pending deletions first, so an old screen that was wrongly scheduled for deletion
    // would be caught.
    flush();
    EXPECT_FALSE(fragile.isNull());
    EXPECT_EQ(router.currentScreen(), fragile.data());
    EXPECT_EQ(router.view()->top(), fragile.data());
    EXPECT_EQ(builds["/home"], 2) << "the others are still rebuilt";
}

TEST_F(RebuildTest, ClearRemovesEveryRouteSoASwitchBuildsNothing)
{
    router.offAllNamed("/home");
    QVariant result = QStringLiteral("unset");
    auto waiter = [&]() -> QCoro::Task<> { result = co_await router.toNamed("/detail"); };
    auto task = waiter();
    // Unlike back(), which leaves the last route in place, clear() empties the stack down to
    // nothing.
    router.clear();
    EXPECT_TRUE(router.stack().isEmpty());
    EXPECT_FALSE(result.isValid()) << "the waiter got nothing";
    EXPECT_EQ(ScopedController::closes, 1) << "the routes' controllers closed";
    EXPECT_EQ(router.view()->count(), 0);
    locale.setLanguage(QStringLiteral("fr"));
    // Still 1, the count from the opening: with no routes left, the switch has nothing to rebuild.
    EXPECT_EQ(builds["/home"], 1);
    EXPECT_EQ(builds["/detail"], 1);
}

TEST(ViewState, TypedTextGoesBackToTheFieldAtTheSamePlaceOnly)
{
    // Builds a screen with three fields: a named one, a read-only one and a plain one. With
    // `extra` a label comes first and moves each field one place down among the children, while
    // their order among the fields stays the same.
    auto make = [](bool extra) {
        auto *screen = new QWidget;
        auto *layout = new QVBoxLayout(screen);
        if (extra)
            layout->addWidget(new QLabel(QStringLiteral("loading")));
        auto *name = new QLineEdit;
        name->setObjectName(QStringLiteral("name"));
        layout->addWidget(name);
        auto *readOnly = new QLineEdit(QStringLiteral("fixed"));
        readOnly->setReadOnly(true);
        layout->addWidget(readOnly);
        layout->addWidget(new QLineEdit);
        return screen;
    };
    std::unique_ptr<QWidget> old(make(false));
    auto fields = old->findChildren<QLineEdit *>();
    fields[0]->setText(QStringLiteral("Amina"));
    fields[2]->setText(QStringLiteral("note"));
    const kit::ViewState state = kit::ViewState::capture(old.get());
    // Just "Amina" and "note" are captured; the read-only "fixed" is skipped.
    EXPECT_EQ(state.size(), 2) << "neither a read-only field nor an empty one";

    std::unique_ptr<QWidget> fresh(make(true));
    state.apply(fresh.get());
    auto freshFields = fresh->findChildren<QLineEdit *>();
    // The named field is the second child here but was the first in the old screen, so a match by
    // bare child position would miss it.
    EXPECT_EQ(freshFields[0]->text(), "Amina");
    EXPECT_EQ(freshFields[1]->text(), "fixed");
    // This field has no object name, so it can only be matched by its place: the third line edit
    // in both screens.
    EXPECT_EQ(freshFields[2]->text(), "note");
}

} // namespace

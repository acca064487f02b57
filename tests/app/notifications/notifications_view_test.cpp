// The notifications screen, its cards and the bell over a scripted backend on the manual clock:
// opening marks all read only after a good load, relative times, icons, swipes, the menu, and
// where a tap leads (data from another user never opens a model route or a wrong argument).
#include "services_test_support.h"
#include "test_environment.h"
#include "visual_order.h"
#include "wait.h"

#include "core/utils/bidi.h"
#include "data/backend/supabase_service.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/controllers/notifications/notification_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shared/notifications_card.h"
#include "presentation/screens/shared/notifications_screen.h"
#include "presentation/screens/shared/notification_bell.h"
#include "routes/app_pages.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "routes/route_arguments.h"

#include "app_harness.h"
#include "kit/clock.h"
#include "kit/lazy_list.h"
#include "kit/navigator_view.h"
#include "kit/overlay.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

// The class's private parts these tests reach, through its one seam for tests.
struct NotificationsScreen::ForTests
{
    // A nested struct may use the private members of the class around it. decltype(auto) passes
    // the return type on unchanged, so onTap hands back the task itself and the caller awaits it.
    template<typename... A> static decltype(auto) onTap(A &&...a)
    {
        return NotificationsScreen::_onTap(std::forward<A>(a)...);
    }
    template<typename... A> static decltype(auto) timeAgo(A &&...a)
    {
        return NotificationsScreen::_timeAgo(std::forward<A>(a)...);
    }
    template<typename... A> static decltype(auto) iconFor(A &&...a)
    {
        return NotificationsScreen::_iconFor(std::forward<A>(a)...);
    }
};

using servicetest::await;

namespace {

// The backend is started with this id, the signed-in user gets it and the rows carry it, so all
// three speak of one user.
const QString kUser = QStringLiteral("11111111-1111-1111-1111-111111111111");
// The instant at which the manual clock stands. Ages are counted back from it, so a relative time
// comes out the same on every run.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0));

// Drops the QVariant that a navigation ends with, giving a task without a result for kit::spawn.
// The route is taken by value, so the coroutine owns it until it has finished.
QCoro::Task<> leave(QCoro::Task<QVariant> route)
{
    co_await std::move(route);
}

// A row as the REST endpoint would send it. minutesAgo counts back from kNow: 90 gives 10:30 on
// the same day. The id is repeated in title and body, so rows can be told apart on a screenshot.
QJsonObject row(const QString &id, const QString &type, const QJsonObject &data, bool read, int minutesAgo)
{
    return {{"id", id},
            {"user_id", kUser},
            {"type", type},
            {"title", QStringLiteral("Titre ") + id},
            {"body", QStringLiteral("Corps de la notification ") + id},
            {"data", data},
            {"is_read", read},
            {"created_at", kNow.addSecs(-60 * minutesAgo).toString(Qt::ISODate)}};
}

// Keeps the whole backend in two members: rows is what a read of the notifications returns, and
// loadFails turns that read into an error. Writes are recorded and answered but leave rows alone,
// so a read after a delete brings the deleted rows back; the tests count requests and look at the
// controller's list instead.
class NotificationsViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A static is set up once per process, so the theme is applied by the first test that runs
        // and kept for the rest. The comma expression is there to give the variable its value.
        static const bool themed = (AppTheme::apply(*qApp), true);
        Q_UNUSED(themed);
        backend.start(kUser);
        // The test sets the user itself.
        auth = registry.put(new AuthController(testsupport::appClient()), true);
        // Looks at rows and loadFails when the request comes in, so a test may change them between
        // two loads. Paths other than the notifications read get an empty list, which is why the
        // shop's and the customer's own loads come back with nothing.
        backend.server.handler = [this](const testsupport::RecordedRequest &request) {
            if (request.path() == "/rest/v1/notifications" && request.method == "GET")
                return loadFails ? testsupport::ScriptedResponse::json(500, R"({"message":"boom"})")
                                 : testsupport::ScriptedResponse::json(
                                       200, QJsonDocument(rows).toJson(QJsonDocument::Compact));
            // PATCH and DELETE end here too: they succeed with an empty list as body, and the
            // request is kept for the tests to count.
            return testsupport::ScriptedResponse::json(200, "[]");
        };
        window.resize(480, 800);
        window.show();
        // Menus are put inside this window, which is where the swipe test searches for the button
        // of the opened one.
        kit::Overlay::instance().setHost(&window);
        QList<kit::RoutePage> pages;
        // These pages keep their real entry of the route table but show a plain label, so a tap
        // can lead there without building the screen and its controllers. The route found is
        // dereferenced, so a name added here has to be in the table.
        for (const QString &name : {"/order/details", "/shop/orders", "/customer/orders", "/shop/clients",
                                    "/shop/clients/detail", "/customer/messages/chat", "/customer/debts",
                                    "/shop/stock/edit", "/customer/home", "/auth/username", "/shop/messages/chat",
                                    "/customer/join/preview"}) {
            const AppRoute *route = AppPages::route(name);
            pages.append(AppPages::page(*route, [name](const QVariant &) { return new QLabel(name); }));
        }
        // The notifications page is the real one, as the bell test opens it by a click.
        pages.append(AppPages::page(*AppPages::route(QStringLiteral("/notifications"))));
        router.setPages(pages);
        // Started and not awaited; a test that depends on the route waits for it itself.
        kit::spawn(leave(router.offAllNamed(QStringLiteral("/customer/home"))), "test route");
    }

    // Answers still under way are let in while the controllers exist, then an open menu is closed,
    // and after that the registry drops the controllers. The environment is restored when the view
    // is gone too.
    void TearDown() override
    {
        backend.settle();
        kit::Overlay::instance().closeTop();
        registry.clear();
        // The routes opened here made the navigator's view with no window around it.
        delete router.view();
        environment.restore();
    }

    // Replaces the current user without a request. The role text is parsed into an optional that
    // is dereferenced, so it has to be a role the parser knows, such as "shop" or "customer".
    void signInAs(const QString &role)
    {
        UserModel::Fields user;
        user.id = kUser;
        user.username = QStringLiteral("demo");
        user.role = *parseUserRole(role);
        user.name = QStringLiteral("Demo");
        user.emailVerified = true;
        auth->currentUser = UserModel(user);
    }

    // Counts over all requests recorded since the last clear, comparing method and path and
    // leaving the query out.
    int requests(const QByteArray &method, const QByteArray &path) const
    {
        int count = 0;
        for (const testsupport::RecordedRequest &r : backend.server.requests)
            count += r.method == method && r.path() == path ? 1 : 0;
        return count;
    }

    // The signed-in user's session, as the route table hands it to the screen.
    Session &session() { return Session::of(auth->session()); }
    // Asked of the session on each call and not kept, so after a registry.clear() the tests get
    // the controller of the new session.
    NotificationController *controller() { return session().notifications(); }

    // The card of the row shown at `index`.
    NotificationCard *card(NotificationsScreen &screen, int index)
    {
        // Null when the row has no widget yet, or one of another class; waits on this function use
        // that as "not built yet".
        return qobject_cast<NotificationCard *>(screen.list()->rowWidget(index));
    }

    // Awaits the tap as the screen would start it, then runs the event loop for 20 ms so that a
    // route opened by it can take its place. The session goes in as a QPointer because it may end
    // while the tap is still working.
    void tapAndSettle(const NotificationModel &n)
    {
        await(NotificationsScreen::ForTests::onTap(QPointer<Session>(&session()), n));
        QTest::qWait(20);
    }

    // Does nothing unless the environment variable names a folder, so an ordinary run leaves no
    // files. The folder is created if needed and an image of the same name is replaced.
    void shot(QWidget &screen, const QString &name)
    {
        const QString dir = qEnvironmentVariable("KORVANI_WIDGET_SHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        screen.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    // Declared before scopedClock, which points to it, and so destroyed after it.
    kit::ManualClock clock{kNow};
    kit::ScopedClock scopedClock{&clock};
    servicetest::ScopedPreferences preferences;
    servicetest::ScriptedBackend backend;
    kit::Registry &registry = kit::Registry::instance();
    kit::Router &router = kit::Router::instance();
    AuthController *auth = nullptr;
    // What the next read of the notifications returns; a test fills it before the controller
    // loads.
    QJsonArray rows;
    bool loadFails = false;
    // Parent of the screens and bells and host of the menus. As the last member it is destroyed
    // first, while the clock and the backend still exist.
    QWidget window;
};

TEST_F(NotificationsViewTest, OpeningMarksAllReadOnlyAfterAGoodLoad)
{
    signInAs(QStringLiteral("customer"));
    // Three unread rows: one PATCH has to cover them together, and the unread count goes from 3 to
    // 0.
    rows = {row("a", "order_ready", {}, false, 5), row("b", "new_message", {}, false, 90),
            row("c", "low_stock", {}, false, 60 * 30)};
    // Made before the screen, so its badge has to follow the controller: it must be empty once the
    // opening has marked the rows read.
    NotificationBell bell(controller(), &window);
    {
        NotificationsScreen screen(session(), &window);
        screen.resize(480, 800);
        screen.show();
        ASSERT_TRUE(testsupport::waitFor([&] { return requests("PATCH", "/rest/v1/notifications") == 1; }, 5000));
        EXPECT_EQ(controller()->items().size(), 3);
        EXPECT_EQ(controller()->unreadCount(), 0);
        EXPECT_EQ(bell.badgeText(), QString());
        EXPECT_TRUE(screen.menuButton()->isVisibleTo(&screen));
        // Finds the recorded PATCH. The wait above has made sure there is one; the last return is
        // there because the lambda must return a reference on every path.
        const testsupport::RecordedRequest &patch = [&]() -> const testsupport::RecordedRequest & {
            for (const auto &r : backend.server.requests)
                if (r.method == "PATCH")
                    return r;
            return backend.server.requests.front();
        }();
        // The filter names the user and the unread rows, so one call marks them without listing
        // ids.
        EXPECT_EQ(patch.query(), QByteArray("user_id=eq.") + kUser.toUtf8() + "&is_read=eq.false");
        EXPECT_EQ(QJsonDocument::fromJson(patch.body).object(), (QJsonObject{{"is_read", true}}));
    }

    // A failed load: no PATCH, nothing changes.
    registry.clear();
    // A new auth controller brings a new session and a new notifications controller, so what
    // follows is an opening load again and not a second look at the three rows.
    auth = registry.put(new AuthController(testsupport::appClient()), true);
    signInAs(QStringLiteral("customer"));
    // Removes the PATCH of the first half, as the count below has to be 0 for the failed load
    // alone.
    backend.server.requests.clear();
    loadFails = true;
    NotificationsScreen failed(session(), &window);
    failed.resize(480, 800);
    failed.show();
    // Waiting for the GET first and then 50 ms more gives a PATCH the time to appear; without
    // that, a count of 0 could just mean that it was read too soon.
    ASSERT_TRUE(testsupport::waitFor([&] { return requests("GET", "/rest/v1/notifications") >= 1; }, 5000));
    backend.settle();
    QTest::qWait(50);
    EXPECT_EQ(requests("PATCH", "/rest/v1/notifications"), 0);
    // A failed load still ends: loading goes back to false and the empty view is shown, without
    // the menu, since there is nothing to delete.
    EXPECT_FALSE(controller()->loading());
    EXPECT_EQ(failed.currentBody(), failed.emptyView());
    EXPECT_FALSE(failed.menuButton()->isVisibleTo(&failed));
}

// Units are cut, not rounded: 23 h 59 min is "23h", and 50 h is "2d" because 48 h make two days
// and the rest is dropped. The limits lie at 60 minutes and 24 hours, where the next unit takes
// over. A time in the future (-600, ten minutes ahead) reads as now, not as a negative number.
TEST_F(NotificationsViewTest, RelativeTimes)
{
    const struct
    {
        qint64 secondsAgo;
        const char *ar, *fr;
    } cases[] = {{30, "الآن", "À l'instant"}, {-600, "الآن", "À l'instant"},       {59 * 60, "59m", "59m"},
                 {60 * 60, "1h", "1h"},       {23 * 3600 + 59 * 60, "23h", "23h"}, {24 * 3600, "1d", "1d"},
                 {50 * 3600, "2d", "2d"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        // The minus turns an age into a moment before kNow; a negative age therefore lands after
        // it.
        const QDateTime created = kNow.addSecs(-c.secondsAgo);
        EXPECT_EQ(NotificationsScreen::ForTests::timeAgo(created, AppLocalizationsAr::instance()),
                  QString::fromUtf8(c.ar));
        EXPECT_EQ(NotificationsScreen::ForTests::timeAgo(created, AppLocalizationsFr::instance()),
                  QString::fromUtf8(c.fr));
    }
}

// Several types share one glyph. The last three rows give the same one for "general", "security"
// and an empty type, so a notice without a type still gets an icon.
TEST_F(NotificationsViewTest, IconsByType)
{
    const struct
    {
        const char *type;
        char16_t glyph;
    } cases[] = {{"new_order", 0xEF6E},
                 {"order_accepted", 0xE86C},
                 {"order_ready", 0xE86C},
                 {"order_preparing", 0xE86C},
                 {"order_rejected", 0xE5C9},
                 {"payment_rejected", 0xE5C9},
                 {"payment_confirmed", 0xEF63},
                 {"payment_proof", 0xEF63},
                 {"new_debt", 0xE850},
                 {"debt_request", 0xE850},
                 {"debt_deducted", 0xE850},
                 {"debt_limit_alert", 0xE850},
                 {"debt_expiry_alert", 0xE850},
                 {"client_joined", 0xE7FE},
                 {"new_message", 0xE0CA},
                 {"weekly_report", 0xF092},
                 {"weekly_summary", 0xF092},
                 {"monthly_summary", 0xF092},
                 {"low_stock", 0xE179},
                 {"expiry_alert", 0xE615},
                 {"general", 0xE7F5},
                 {"security", 0xE7F5},
                 {"", 0xE7F5}};
    // Compared as int so that a failure prints the code as a number, with the type beside it.
    for (const auto &c : cases)
        EXPECT_EQ(int(NotificationsScreen::ForTests::iconFor(QString::fromLatin1(c.type))), int(c.glyph))
            << c.type;
}

TEST_F(NotificationsViewTest, BellBadgeCounts)
{
    // 0 gives an empty text, 9 is the last number written out, and from 10 on the text stays "9+",
    // however large the count.
    const struct
    {
        int unread;
        const char *text;
    } cases[] = {{0, ""}, {1, "1"}, {9, "9"}, {10, "9+"}, {120, "9+"}};
    for (const auto &c : cases)
        EXPECT_EQ(Bidi::strip(NotificationBell::badgeFor(c.unread)), QString::fromLatin1(c.text)) << c.unread;
    // Isolated, or a right-to-left painter writes "+9".
    EXPECT_EQ(NotificationBell::badgeFor(10), Bidi::ltr(QStringLiteral("9+")));

    // The second half leaves the pure function and checks that a bell follows the controller's
    // list: assigning items, without a load, has to change the badge at once.
    NotificationBell bell(controller(), &window);
    QList<NotificationModel> items;
    for (int i = 0; i < 10; ++i)
        items.append(NotificationModel::fromMap(row(QString::number(i), "general", {}, false, i)));
    controller()->items = items;
    EXPECT_EQ(bell.badgeText(), Bidi::ltr(QStringLiteral("9+")));
    // Nine unread are left, the largest count without the plus; it is compared without isolates,
    // as a lone digit has no order to lose.
    items.removeLast();
    controller()->items = items;
    EXPECT_EQ(bell.badgeText(), QStringLiteral("9"));
    QTest::mouseClick(&bell, Qt::LeftButton);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return router.currentRoute() == QStringLiteral("/notifications"); }, 3000));
}

TEST_F(NotificationsViewTest, SwipeFromTheEndDeletesAndTheMenuActs)
{
    signInAs(QStringLiteral("shop"));
    // All three are already read, so opening the screen has nothing to mark and the requests
    // counted below come from the swipe and the menu.
    rows = {row("a", "new_order", {}, true, 5), row("b", "payment_proof", {}, true, 10),
            row("c", "client_joined", {}, true, 15)};
    for (const bool rtl : {true, false}) {
        SCOPED_TRACE(rtl);
        // The counts start at zero for each pass; the expected numbers of DELETE calls, 1 and then
        // 2, are those of one pass.
        backend.server.requests.clear();
        NotificationsScreen screen(session(), &window);
        screen.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        screen.resize(480, 800);
        screen.show();
        // The controller is the same in both passes and was emptied by the first; the second
        // opening reads the three rows again, because the scripted backend deletes nothing.
        ASSERT_TRUE(
            testsupport::waitFor([&] { return controller()->items().size() == 3 && card(screen, 0); }, 5000));
        NotificationCard *first = card(screen, 0);
        ASSERT_TRUE(first);
        // From the end edge towards the start edge, past a third of the width.
        const int y = first->height() / 2;
        // The end edge is on the left in a right-to-left layout and on the right otherwise. On a
        // card 480 wide the finger goes from 40 to 420, or from 440 to 60: 380 of 480 either way,
        // well over the third that is needed.
        const int from = rtl ? 40 : first->width() - 40;
        const int to = rtl ? first->width() - 60 : 60;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(from, y), first->mapToGlobal(QPointF(from, y)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(first, &press);
        // Five moves instead of one jump, as a finger would make; at step 5 the quotient is 1 and
        // x is exactly to.
        for (int step = 1; step <= 5; ++step) {
            const qreal x = from + (to - from) * step / 5.0;
            // A move has no button of its own, so the first button is NoButton, while the left one
            // is reported as still held.
            QMouseEvent move(QEvent::MouseMove, QPointF(x, y), first->mapToGlobal(QPointF(x, y)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(first, &move);
        }
        // Taken before the release, with the card still pushed aside.
        if (!rtl)
            shot(screen, QStringLiteral("notifications_swipe_fr"));
        // On a release the left button is the cause and is no longer among the held ones.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to, y), first->mapToGlobal(QPointF(to, y)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(first, &release);
        // The row leaves the list and one DELETE goes out; "b" moves up to the first place.
        ASSERT_TRUE(testsupport::waitFor([&] { return requests("DELETE", "/rest/v1/notifications") == 1; }, 3000));
        EXPECT_EQ(controller()->items().size(), 2);
        EXPECT_EQ(controller()->items().first().id(), QStringLiteral("b"));
        EXPECT_EQ(router.currentRoute(), QStringLiteral("/customer/home")) << "a swipe is not a tap";

        // A swipe towards the end edge does nothing.
        NotificationCard *second = card(screen, 0);
        ASSERT_TRUE(second);
        // The same path walked backwards, from to to from, on the card that now stands first. The
        // list must keep its 2 rows.
        QTest::mousePress(second, Qt::LeftButton, {}, QPoint(to, y));
        QMouseEvent back(QEvent::MouseMove, QPointF(from, y), second->mapToGlobal(QPointF(from, y)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(second, &back);
        QTest::mouseRelease(second, Qt::LeftButton, {}, QPoint(from, y));
        QTest::qWait(20);
        EXPECT_EQ(controller()->items().size(), 2);

        // "Delete all" from the menu empties the list; the menu goes with it.
        kit::spawn(screen.openMenu(), "menu");
        // The menu is not a child of the screen: the overlay puts it in its host window, so the
        // search starts there and goes by object name.
        auto *deleteAll = window.findChild<QPushButton *>(QStringLiteral("notificationsDeleteAll"));
        ASSERT_TRUE(deleteAll);
        EXPECT_EQ(deleteAll->height(), 48);
        QTest::mouseClick(deleteAll, Qt::LeftButton);
        // The second DELETE of this pass, after that of the swipe: one call empties the list,
        // although two rows were left.
        ASSERT_TRUE(testsupport::waitFor([&] { return requests("DELETE", "/rest/v1/notifications") == 2; }, 3000));
        EXPECT_TRUE(controller()->items().isEmpty());
        EXPECT_EQ(screen.currentBody(), screen.emptyView());
        EXPECT_FALSE(screen.menuButton()->isVisibleTo(&screen));
        // The session's controller serves the next screen too: its writes end first, or the next
        // opening's read, overlapping them, would be dropped.
        backend.settle();
    }
}

TEST_F(NotificationsViewTest, TapsOpenOnlyWhatTheRouteTableAllowsTheRole)
{
    // The records the user's own lists will hold: an order, a client and a shop. A notice that
    // names one of them can be resolved; ids such as order-x, cust-9 and s-9 are in none of the
    // lists.
    OrderModel::Fields known;
    known.id = QStringLiteral("order-known");
    known.shopId = kUser;
    known.status = QStringLiteral("pending");
    // The record has two ids. Notices name the client by customerId, cust-7, not by the record's
    // own id, m-1.
    ShopCustomerModel::Fields client;
    client.id = QStringLiteral("m-1");
    client.customerId = QStringLiteral("cust-7");
    client.name = QStringLiteral("Amine");
    ShopModel::Fields joined;
    joined.id = QStringLiteral("s-1");
    joined.shopName = QStringLiteral("Souk");
    // A notice names what it likes; the title shown is the one the user's own lists hold.
    const QJsonObject chat{{"route", "/customer/messages/chat"}, {"shop_id", "s-1"}, {"shop_name", "Boutique du Sud"}};
    const QJsonObject strangerChat{
        {"route", "/customer/messages/chat"}, {"shop_id", "s-9"}, {"shop_name", "Boutique du Sud"}};
    const QJsonObject shopChat{
        {"route", "/shop/messages/chat"}, {"customer_id", "cust-7"}, {"customer_name", "Boutique du Sud"}};
    const QJsonObject preview{{"id", "s-9"}, {"shop_name", "Boutique du Sud"}};
    // One notice per case, with the route its tap must open and the argument that route must get.
    // An order_id found in the list opens the order; one that is not found falls back to the
    // orders list, even if the notice gives no route. A chat takes its title from the held record,
    // "Souk" and not "Boutique du Sud", and does not open for an id held nowhere. Nothing opens
    // for another role's route, a key of the wrong type (the number 5 as shop_id), a missing key
    // or a route whose argument is a record.
    const struct
    {
        const char *what;
        const char *role;
        QJsonObject data;
        const char *route; // "" = nothing opens
        QVariant argument;
    } cases[] = {
        {"known order",
         "shop",
         {{"route", "/shop/orders"}, {"order_id", "order-known"}},
         "/order/details",
         QVariant::fromValue(OrderModel(known))},
        {"unknown order, shop",
         "shop",
         {{"route", "/shop/orders"}, {"order_id", "order-x"}},
         "/shop/orders",
         QVariant::fromValue(OrdersArgs{true, std::nullopt})},
        {"unknown order, customer",
         "customer",
         {{"order_id", "order-x"}},
         "/customer/orders",
         QVariant::fromValue(OrdersArgs{true, std::nullopt})},
        {"chat titled with the shop's own name", "customer", chat, "/customer/messages/chat",
         QVariant::fromValue(CustomerChatArgs{"s-1", "Souk"})},
        {"chat with a shop the customer has none of", "customer", strangerChat, "", {}},
        {"shop's chat titled with the client's own name", "shop", shopChat, "/shop/messages/chat",
         QVariant::fromValue(ShopChatArgs{"cust-7", "Amine"})},
        {"shop's chat with someone not its client",
         "shop",
         {{"route", "/shop/messages/chat"}, {"customer_id", "cust-9"}, {"customer_name", "Amine"}},
         "",
         {}},
        {"shop preview carried by the notice",
         "customer",
         {{"route", "/customer/join/preview"}, {"code", "ABC123"}, {"preview", preview}},
         "",
         {}},
        {"known client",
         "shop",
         {{"route", "/shop/clients"}, {"customerId", "cust-7"}},
         "/shop/clients/detail",
         QVariant::fromValue(ShopCustomerModel(client))},
        {"unknown client",
         "shop",
         {{"route", "/shop/clients"}, {"customerId", "cust-9"}},
         "/shop/clients",
         QVariant()},
        {"shop route for a customer", "customer", {{"route", "/shop/orders"}}, "", {}},
        {"model route", "shop", {{"route", "/shop/stock/edit"}}, "", {}},
        {"model route with an order screen", "customer", {{"route", "/order/details"}}, "", {}},
        {"key of the wrong type",
         "customer",
         {{"route", "/customer/messages/chat"}, {"shop_id", 5}, {"shop_name", "Souk"}},
         "",
         {}},
        {"wrong type of an optional key",
         "shop",
         {{"route", "/shop/orders"}, {"openHistory", "yes"}},
         "",
         {}},
        {"required key missing", "customer", {{"route", "/customer/messages/chat"}}, "", {}},
        {"route not in the table", "customer", {{"route", "/customer/nowhere"}}, "", {}},
        {"no route", "customer", {}, "", {}},
        {"route of another type", "customer", {{"route", 3}}, "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        signInAs(QString::fromLatin1(c.role));
        kit::spawn(leave(router.offAllNamed(QStringLiteral("/customer/home"))), "test route");
        // Compares the whole stack, not just the top, so the page pushed by the case before is
        // really gone.
        ASSERT_TRUE(testsupport::waitFor([&] { return router.stack() == QStringList{"/customer/home"}; }, 3000));
        // Its own opening load first, so that it does not replace the list set here.
        controller();
        backend.settle();
        ASSERT_TRUE(testsupport::waitFor([&] { return !controller()->loading(); }, 3000));
        // The shop's own first loads are over too: these lists stay.
        ShopController *shop = session().shop();
        backend.settle();
        QTest::qWait(10);
        // Set after the loads have ended, because the backend answers those with an empty list
        // that would replace these records.
        shop->orders = {OrderModel(known)};
        shop->clients = {ShopCustomerModel(client)};
        // The customer's controller is asked for just in the customer cases; its shops are set by
        // hand for the same reason, after its own loads.
        if (QString::fromLatin1(c.role) == QStringLiteral("customer")) {
            CustomerController *customer = session().customer();
            backend.settle();
            QTest::qWait(10);
            customer->myShops = {ShopModel(joined)};
        }
        // A single unread notice, so the check after the tap can tell that the tap itself marked
        // it.
        controller()->items = {NotificationModel::fromMap(row("n", "general", c.data, false, 1))};
        tapAndSettle(controller()->items().first());
        EXPECT_TRUE(controller()->items().first().isRead()) << "read first, whatever the tap opens";
        // Nothing may open: the stack was reset to the home route, and the tap has been awaited,
        // so the route can be read without a further wait.
        if (QString::fromLatin1(c.route).isEmpty()) {
            EXPECT_EQ(router.currentRoute(), QStringLiteral("/customer/home"));
            continue;
        }
        ASSERT_TRUE(
            testsupport::waitFor([&] { return router.currentRoute() == QString::fromLatin1(c.route); }, 3000))
            << router.currentRoute().toStdString();
        EXPECT_EQ(router.previousRoute(), QStringLiteral("/customer/home")) << "pushed, so back returns";
        // The type is compared in each case that opens a route, as it tells a record from a set of
        // list arguments. Where no argument is expected, both sides have the invalid type of an
        // empty QVariant.
        EXPECT_EQ(router.currentArgument().metaType(), c.argument.metaType());
        // The records are the held ones; the arguments read from the data are checked whole.
        const bool record = c.argument.metaType() == QMetaType::fromType<OrderModel>() ||
                            c.argument.metaType() == QMetaType::fromType<ShopCustomerModel>();
        // For an order or a client the type is all that is compared; other arguments must be equal
        // in value too.
        if (!record)
            EXPECT_EQ(router.currentArgument(), c.argument);
    }
}

TEST_F(NotificationsViewTest, ScreenshotsInBothLanguages)
{
    signInAs(QStringLiteral("customer"));
    // Ages of 0 and 42 minutes, 5 hours, 30 hours and 3 days, so the picture shows now, minutes,
    // hours and days together.
    rows = {row("1", "order_preparing", {}, false, 0), row("2", "new_message", {}, false, 42),
            row("3", "debt_request", {}, true, 60 * 5), row("4", "payment_confirmed", {}, true, 60 * 30),
            row("5", "general", {}, true, 60 * 24 * 3)};
    for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")}) {
        // The language is set before the screen is built, so its texts are made in that language
        // from the start.
        kit::Locale::instance().setLanguage(language);
        NotificationsScreen screen(session(), &window);
        screen.setLayoutDirection(language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
        screen.resize(480, 800);
        screen.show();
        // Waits for the fifth and last card, so the picture shows the full list.
        ASSERT_TRUE(testsupport::waitFor([&] { return card(screen, 4) != nullptr; }, 5000));
        // Unread again, to show both tints.
        QList<NotificationModel> items = controller()->items();
        // Opening the screen marked the rows read, so the first two are set back by hand on a copy
        // of the list, which is then assigned as a whole.
        items[0] = items[0].copyWith(false);
        items[1] = items[1].copyWith(false);
        controller()->items = items;
        QTest::qWait(30);
        shot(screen, QStringLiteral("notifications_") + language);
        // The same screen with an empty list, to picture the empty view without a new load.
        controller()->items = QList<NotificationModel>{};
        QTest::qWait(30);
        shot(screen, QStringLiteral("notifications_empty_") + language);
        // Requests of this pass end before the next screen opens on the same controller.
        backend.settle();
    }
}

// Notices are stored without isolates. The card gives them back: the amount and its unit read
// together, and the text in its own direction on a screen of either language.
TEST_F(NotificationsViewTest, AMarkupNoticeShowsAsWrittenAndTheScreenKeepsAnswering)
{
    // Another user's notice: a picture by path for a title (a tall one here: drawn, it could not
    // pass for a line of text; /dev/zero or a share elsewhere) and nested tables, whose layout as
    // markup costs four times more every two levels: eight already take a second or more here (the
    // notice seen had 66).
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage tall(20, 600, QImage::Format_RGB32);
    tall.fill(Qt::red);
    ASSERT_TRUE(tall.save(dir.filePath(QStringLiteral("tall.png"))));
    const QString picture = QStringLiteral("<img src=\"%1\">").arg(dir.filePath(QStringLiteral("tall.png")));
    const QString tables = QStringLiteral("<table><tr><td>").repeated(8) + QStringLiteral("x") +
                           QStringLiteral("</td></tr></table>").repeated(8);
    // Removes the direction marks and isolates that a label adds around stored text, so the rest
    // can be compared with the notice as it was written.
    const auto plain = [](QString text) {
        return text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{2066}-\\x{2069}]")));
    };

    signInAs(QStringLiteral("shop"));
    QJsonObject notice = row(QStringLiteral("n"), QStringLiteral("general"), {}, false, 1);
    notice[QStringLiteral("title")] = picture;
    notice[QStringLiteral("body")] = tables;
    rows = {notice};
    NotificationsScreen screen(session(), &window);
    screen.resize(480, 800);
    screen.show();
    ASSERT_TRUE(testsupport::waitFor([&] { return card(screen, 0) != nullptr; }, 5000));
    NotificationCard *shown = card(screen, 0);
    QStringList texts;
    // Goes through the card's labels and passes over those that hold neither text, such as the
    // time. The two kept are collected in order, title first.
    for (const QLabel *label : shown->findChildren<QLabel *>()) {
        const QString text = plain(label->text());
        if (text != picture && text != tables)
            continue;
        texts.append(text);
        // A QLabel left at its default format guesses whether a text is markup and would render
        // this one; plain text has to be set on it.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << text.left(40).toStdString();
        // The picture is 600 pixels high, so a label that drew it could not stay under 200, while
        // a few lines of text do.
        if (text == picture)
            EXPECT_LT(label->sizeHint().height(), 200) << "the picture is not drawn";
    }
    EXPECT_EQ(texts, (QStringList{picture, tables})) << "both shown literally";

    // Drawing the card, then the whole screen, and tapping it: each as quick as for a notice of
    // plain letters as long (a bystander measured here), and the event loop answers at once.
    const auto drawn = [](const NotificationModel &model) {
        // Measures building, sizing and painting together, since the cost of a layout can fall on
        // any of them. grab() paints the card although it is not shown.
        QElapsedTimer timer;
        timer.start();
        NotificationCard card(model, QStringLiteral("1 min"), u'i');
        card.resize(460, card.sizeHint().height());
        card.grab();
        return timer.elapsed();
    };
    QJsonObject letters = notice;
    // Same number of characters as the picture tag and the tables, so the length costs the same
    // and a longer time can come from the markup alone.
    letters[QStringLiteral("title")] = QString(picture.size(), u'a');
    letters[QStringLiteral("body")] = QString(tables.size(), u'b');
    const qint64 baseline = drawn(NotificationModel::fromMap(letters));
    // The factor of 4 and the extra 100 ms absorb the noise of a busy machine: with a baseline of
    // 5 ms the limit is 120 ms, far below the second that rendered tables would take.
    EXPECT_LE(drawn(controller()->items().first()), 4 * baseline + 100) << "baseline " << baseline << " ms";
    screen.grab();
    tapAndSettle(controller()->items().first());
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/customer/home")) << "a notice pointing nowhere opens nothing";
    QElapsedTimer answer;
    answer.start();
    bool answered = false;
    // A timer of 0 ms fires on the next turn of the event loop. Work left over from the tap or the
    // painting would hold it back, and the elapsed time shows by how much.
    QTimer::singleShot(0, &screen, [&] { answered = true; });
    ASSERT_TRUE(testsupport::waitFor([&] { return answered; }, 1000));
    EXPECT_LT(answer.elapsed(), 100);
}

TEST(NotificationCardTexts, AmountsKeepTheirUnitAndTextsTheirOwnOrder)
{
    // One notice on a screen of a given direction. readsFirst must stand at the left end of the
    // painted line and readsLast at its right end; an empty one is not checked.
    struct Case
    {
        const char *what;
        Qt::LayoutDirection screen;
        QString body, readsFirst, readsLast; // left to right on screen
    };
    // An Arabic sentence runs to the left, so its closing amount is painted at the left end, with
    // the number still before the unit: "560 UM ". A French one keeps its start at the left even
    // on an Arabic screen. The third case opens with an Arabic name and must still run left to
    // right, so the first letter cannot decide the direction by itself.
    const Case cases[] = {
        {"an Arabic notice on an Arabic screen", Qt::RightToLeft,
         QStringLiteral("طلب جديد من أمينة بقيمة 560 UM"), QStringLiteral("560 UM "), QString()},
        {"a French notice on an Arabic screen", Qt::RightToLeft,
         QStringLiteral("Nouvelle commande de أمينة الزبونة : 680 UM"),
         QStringLiteral("Nouvelle commande de "), QStringLiteral(" : 680 UM")},
        {"a French notice opening with an Arabic name", Qt::RightToLeft,
         QStringLiteral("أمينة a envoyé un reçu de 1,250.5 UM"), QString(),
         QStringLiteral("a envoyé un reçu de 1,250.5 UM")},
        {"an Arabic notice on a French screen", Qt::LeftToRight,
         QStringLiteral("وافق Mariem على دين بقيمة 300 UM"), QStringLiteral("300 UM "), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject data = row(QStringLiteral("1"), QStringLiteral("new_order"), {}, false, 5);
        data.insert(QStringLiteral("title"), QStringLiteral("Nouvelle commande"));
        data.insert(QStringLiteral("body"), c.body);
        QWidget screen;
        screen.setLayoutDirection(c.screen);
        screen.resize(480, 200);
        // The card is a child of the screen widget, which deletes it at the end of the pass and
        // hands its layout direction down to it.
        auto *card =
            new NotificationCard(NotificationModel::fromMap(data), QStringLiteral("5 min"), 0xE7F4, &screen);
        card->resize(480, 120);
        auto *body = card->findChild<QLabel *>(QStringLiteral("notificationBody"));
        ASSERT_NE(body, nullptr);
        // What the card adds may be invisible marks and nothing else: once they are stripped, the
        // stored text has to come back unchanged.
        EXPECT_EQ(Bidi::strip(body->text()), c.body) << "the words as stored";
        // Works out the characters from left to right as painted, using the label's own direction
        // and font, so the check covers what the user sees and not the order in memory.
        const QString shown = testsupport::visualOrder(body->text(), body->layoutDirection(), body->font());
        if (!c.readsFirst.isEmpty())
            EXPECT_TRUE(shown.startsWith(c.readsFirst)) << shown.toStdString();
        if (!c.readsLast.isEmpty())
            EXPECT_TRUE(shown.endsWith(c.readsLast)) << shown.toStdString();
    }
}

} // namespace

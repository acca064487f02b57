// The route table, its bindings and its e-mail guard, and the rule for screens that need a model
// record; screens that come later are stood in for.
#include "services_test_support.h"
#include "shell_test_support.h"
#include "test_environment.h"

#include "data/models/order_model.h"
#include "data/models/payment_request.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/controllers/notifications/notification_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shared/notifications_routing.h"
#include "routes/app_pages.h"
#include "routes/missing_argument_view.h"
#include "routes/route_arguments.h"

#include "data/backend/supabase_service.h"

#include "app_harness.h"
#include "kit/navigator_view.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QSet>
#include <QTest>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace {

// Awaits a navigation and drops its QVariant result, which gives open() and push() the plain
// Task<> they hand to kit::spawn. The task is taken by value, so it lives in the coroutine's own
// frame and the callers can pass the router's temporary.
QCoro::Task<> leave(QCoro::Task<QVariant> route)
{
    co_await std::move(route);
}

// Builds the profile that the guard reads, varying just the two things the cases below turn on.
// The role defaults to shop, so a customer case has to name its role, as in user(false,
// UserRole::Customer).
UserModel user(bool verified, UserRole role = UserRole::Shop)
{
    UserModel::Fields fields;
    fields.id = QStringLiteral("00000000-0000-0000-0000-000000000001");
    fields.username = QStringLiteral("amina");
    fields.role = role;
    fields.emailVerified = verified;
    return UserModel(std::move(fields));
}

// Pins the table by position as well as by name. A route added between rows 10 and 30, for
// example, moves "/customer/home" to row 31 and fails here, so a deliberate change to the table
// has to change these numbers too.
TEST(RouteTable, HasTheFortyEightRoutesInOrder)
{
    const QList<AppRoute> &routes = AppPages::routes();
    // Stops the test on a wrong size, because at(10), at(30) and last() must not be called on a
    // list too short to hold those rows.
    ASSERT_EQ(routes.size(), 48);
    EXPECT_EQ(routes.first().name, QStringLiteral("/auth/username"));
    EXPECT_EQ(routes.at(10).name, QStringLiteral("/shop/dashboard"));
    EXPECT_EQ(routes.at(30).name, QStringLiteral("/customer/home"));
    EXPECT_EQ(routes.last().name, QStringLiteral("/order/details"));
    QSet<QString> names;
    for (const AppRoute &route : routes) {
        EXPECT_TRUE(route.name.startsWith(u'/')) << route.name.toStdString();
        names.insert(route.name);
        // Every screen that needs its argument can be rendered with a sample.
        if (route.argument.kind == RouteArgument::Kind::Model)
            EXPECT_TRUE(bool(route.sample)) << route.name.toStdString();
    }
    // The set folds duplicates: 48 rows with one name written twice would leave 47 here.
    EXPECT_EQ(names.size(), 48);

    // Bindings on exactly the four routes, the guard on the two homes.
    QStringList bound, guarded;
    // Names are collected in table order, so the two expected lists below check order as well as
    // membership.
    for (const AppRoute &route : routes) {
        if (route.binding)
            bound.append(route.name);
        if (!route.middlewares.isEmpty())
            guarded.append(route.name);
    }
    // The parentheses around the list keep the macro from splitting its arguments at the commas
    // inside the braces.
    EXPECT_EQ(bound, (QStringList{QStringLiteral("/auth/username"), QStringLiteral("/shop/dashboard"),
                                  QStringLiteral("/customer/home"), QStringLiteral("/customer/shops")}));
    EXPECT_EQ(guarded, (QStringList{QStringLiteral("/shop/dashboard"), QStringLiteral("/customer/home")}));

    // Arguments as the screens read them.
    EXPECT_EQ(AppPages::route(QStringLiteral("/order/details"))->argument.model,
              QMetaType::fromType<OrderModel>());
    EXPECT_EQ(AppPages::route(QStringLiteral("/shop/stock/add"))->argument.kind, RouteArgument::Kind::None);
    // The arguments of their own types: required, or read as the defaults when missing.
    const struct
    {
        // Plain text, so that the row can both look the route up through fromLatin1 and name
        // itself in a failure message.
        const char *route;
        RouteArgument::Kind kind;
        QMetaType type;
    } typed[] = {
        {"/auth/register/profile", RouteArgument::Kind::Optional, QMetaType::fromType<RegisterProfileArgs>()},
        {"/auth/email", RouteArgument::Kind::Optional, QMetaType::fromType<EmailVerifyArgs>()},
        {"/shop/orders", RouteArgument::Kind::Optional, QMetaType::fromType<OrdersArgs>()},
        {"/customer/orders", RouteArgument::Kind::Optional, QMetaType::fromType<OrdersArgs>()},
        {"/shop/debts", RouteArgument::Kind::Optional, QMetaType::fromType<DebtsArgs>()},
        {"/shop/messages/chat", RouteArgument::Kind::Model, QMetaType::fromType<ShopChatArgs>()},
        {"/customer/messages/chat", RouteArgument::Kind::Model, QMetaType::fromType<CustomerChatArgs>()},
        {"/customer/join/preview", RouteArgument::Kind::Model, QMetaType::fromType<JoinPreviewArgs>()},
    };
    for (const auto &t : typed) {
        const AppRoute *route = AppPages::route(QString::fromLatin1(t.route));
        ASSERT_NE(route, nullptr) << t.route;
        EXPECT_EQ(route->argument.kind, t.kind) << t.route;
        EXPECT_EQ(route->argument.model, t.type) << t.route;
        // The kind alone does not tell whether a notification can fill the argument: the three
        // Model rows here have a reader, while "/order/details" below, whose argument is a model
        // record, has none.
        EXPECT_TRUE(bool(route->argument.fromData)) << t.route;
    }
    // Model records are never read from a notification's data.
    EXPECT_FALSE(bool(AppPages::route(QStringLiteral("/order/details"))->argument.fromData));
    // One route for each of three roles; argumentFromData compares this role with the user's
    // before a notification may open the route.
    EXPECT_EQ(AppPages::route(QStringLiteral("/shop/dashboard"))->role, RouteRole::Shop);
    EXPECT_EQ(AppPages::route(QStringLiteral("/customer/shops"))->role, RouteRole::Customer);
    EXPECT_EQ(AppPages::route(QStringLiteral("/auth/username"))->role, RouteRole::SignedOut);
    // An unknown name gives null, which is why the other tests check the pointer with ASSERT_NE
    // before they read through it.
    EXPECT_EQ(AppPages::route(QStringLiteral("/missing")), nullptr);
}

// The form goes by the type held in the variant. A PaymentRequest packed by toVariant() is
// accepted, while a loose map is refused even though it carries a "type" key saying "debt".
TEST(RouteTable, ThePaymentFormTakesATypedRequest)
{
    const AppRoute *payment = AppPages::route(QStringLiteral("/customer/payment"));
    ASSERT_NE(payment, nullptr);
    EXPECT_EQ(payment->argument.kind, RouteArgument::Kind::Model);
    EXPECT_EQ(payment->argument.model, QMetaType::fromType<PaymentRequest>());
    const QVariant request =
        PaymentRequest::debtRepayment(QStringLiteral("s1"), QStringLiteral("Alpha"), 10_dec).toVariant();
    EXPECT_TRUE(payment->argument.accepts(request));
    EXPECT_FALSE(payment->argument.accepts(QVariantMap{{QStringLiteral("type"), QStringLiteral("debt")}}));
    EXPECT_TRUE(bool(payment->sample));
}

TEST(RouteTable, TheNavigatorGetsOnlyRoutesWithAScreen)
{
    QStringList withScreen;
    for (const AppRoute &route : AppPages::routes()) {
        if (route.builder)
            withScreen.append(route.name);
    }
    QStringList pages;
    for (const kit::RoutePage &page : AppPages::pages())
        pages.append(page.name);
    // Compared as lists, so the pages must also keep the table's order.
    EXPECT_EQ(pages, withScreen);

    // Stand-ins fill the others, never replacing a real screen.
    AppPages::setStandIns(shelltest::standIns());
    EXPECT_EQ(AppPages::pages().size(), 48);
    AppPages::setStandIns({});
    EXPECT_EQ(AppPages::pages().size(), withScreen.size());
}

// An argument reaches its screen inside a QVariant, so each type must survive being stored,
// copied, compared and read back. Comparing relies on the type's own operator==; without one, even
// a plain copy would compare unequal.
TEST(RouteArguments, TravelInAVariantWhole)
{
    const ShopPreviewModel preview = ShopPreviewModel::fromMap({{"id", "s-1"}, {"shop_name", "Souk"}});
    // Two entries are read by index below, 2 for the orders and 6 for the join preview, so a new
    // entry belongs at the end.
    const QVariant arguments[] = {
        QVariant::fromValue(RegisterProfileArgs{UserRole::Shop}),
        QVariant::fromValue(EmailVerifyArgs{QStringLiteral("change"), QStringLiteral("123456")}),
        QVariant::fromValue(OrdersArgs{true, QStringLiteral("o-1")}),
        QVariant::fromValue(ShopChatArgs{QStringLiteral("c-1"), QStringLiteral("Ali")}),
        QVariant::fromValue(CustomerChatArgs{QStringLiteral("s-1"), QStringLiteral("Souk")}),
        QVariant::fromValue(DebtsArgs{DebtsArgs::Tab::Pending}),
        QVariant::fromValue(JoinPreviewArgs{QStringLiteral("KV-AAAA-1111"), preview, true}),
    };
    for (const QVariant &argument : arguments) {
        const QVariant copy = argument; // as the router keeps it
        EXPECT_EQ(copy, argument) << argument.typeName();
        // For the first entry this compares two values of one type, role shop against the default
        // role customer, so it shows that the contents count; for the others the types already
        // differ.
        EXPECT_NE(copy, QVariant::fromValue(RegisterProfileArgs{})) << argument.typeName();
    }
    EXPECT_EQ(arguments[2].value<OrdersArgs>().highlightOrderId, QStringLiteral("o-1"));
    EXPECT_EQ(arguments[6].value<JoinPreviewArgs>().preview, preview);
    // Anything else reads as the defaults.
    EXPECT_EQ(QVariant().value<OrdersArgs>(), OrdersArgs{});
    // A string holds no DebtsArgs and does not convert to one, so value() returns a
    // default-constructed one instead of failing.
    EXPECT_EQ(QVariant(QStringLiteral("x")).value<DebtsArgs>(), DebtsArgs{});
    EXPECT_EQ(QVariant().value<RegisterProfileArgs>().role, UserRole::Customer);
}

// The readers draw a line between absent and wrong. A missing optional key takes its default and
// an unknown key is ignored, but a missing required key or a value of the wrong JSON type refuses
// the whole argument with nullopt.
TEST(RouteArguments, ReadFromANotificationsDataOnlyWithTheirTypes)
{
    const QJsonObject preview{{"id", "s-1"}, {"shop_name", "Souk"}};
    const ShopPreviewModel read = ShopPreviewModel::fromMap(preview);
    EXPECT_EQ(OrdersArgs::fromData({}), OrdersArgs{});
    // The "other" key belongs to no field and is passed over, so extra data does not stop a
    // notification from opening its route.
    EXPECT_EQ(OrdersArgs::fromData({{"openHistory", true}, {"highlightOrderId", "o-1"}, {"other", 5}}),
              (OrdersArgs{true, QStringLiteral("o-1")}));
    // No coercion: the text "yes" is not taken for true.
    EXPECT_EQ(OrdersArgs::fromData({{"openHistory", "yes"}}), std::nullopt);
    EXPECT_EQ(OrdersArgs::fromData({{"highlightOrderId", 3}}), std::nullopt);
    EXPECT_EQ(ShopChatArgs::fromData({{"customer_id", "c-1"}}),
              (ShopChatArgs{QStringLiteral("c-1"), QString()}));
    EXPECT_EQ(ShopChatArgs::fromData({{"customer_id", "c-1"}, {"customer_name", "Ali"}}),
              (ShopChatArgs{QStringLiteral("c-1"), QStringLiteral("Ali")}));
    EXPECT_EQ(ShopChatArgs::fromData({{"customer_name", "Ali"}}), std::nullopt);
    // A null name is not the same as a missing one: leaving the key out gives an empty name, while
    // a JSON null counts as a wrong type and refuses the argument.
    EXPECT_EQ(ShopChatArgs::fromData({{"customer_id", "c-1"}, {"customer_name", QJsonValue()}}),
              std::nullopt);
    EXPECT_EQ(CustomerChatArgs::fromData({{"shop_id", "s-1"}, {"shop_name", "Souk"}}),
              (CustomerChatArgs{QStringLiteral("s-1"), QStringLiteral("Souk")}));
    EXPECT_EQ(CustomerChatArgs::fromData({{"shop_id", 5}}), std::nullopt);
    EXPECT_EQ(DebtsArgs::fromData({{"tab", "settled"}}), DebtsArgs{DebtsArgs::Tab::Settled});
    EXPECT_EQ(DebtsArgs::fromData({{"tab", "pending"}}), DebtsArgs{DebtsArgs::Tab::Pending});
    // An unknown tab name still opens the debts with the default tab; just a value that is not
    // text, such as the 1 below, is refused.
    EXPECT_EQ(DebtsArgs::fromData({{"tab", "other"}}), DebtsArgs{});
    EXPECT_EQ(DebtsArgs::fromData({{"tab", 1}}), std::nullopt);
    EXPECT_EQ(JoinPreviewArgs::fromData({{"code", "KV-AAAA-1111"}, {"preview", preview}}),
              (JoinPreviewArgs{QStringLiteral("KV-AAAA-1111"), read, false}));
    EXPECT_EQ(
        JoinPreviewArgs::fromData({{"code", "KV-AAAA-1111"}, {"preview", preview}, {"isQr", true}})->isQr,
        true);
    EXPECT_EQ(JoinPreviewArgs::fromData({{"code", "KV-AAAA-1111"}}), std::nullopt);
    // The preview has to be a nested object; text in its place is refused in the same way as a
    // missing preview.
    EXPECT_EQ(JoinPreviewArgs::fromData({{"code", "KV-AAAA-1111"}, {"preview", "Souk"}}), std::nullopt);
    // A preview that is not one: no shop id, or a field of another type.
    EXPECT_EQ(JoinPreviewArgs::fromData(
                  {{"code", "KV-AAAA-1111"}, {"preview", QJsonObject{{"shop_name", "Souk"}}}}),
              std::nullopt);
    EXPECT_EQ(JoinPreviewArgs::fromData(
                  {{"code", "KV-AAAA-1111"}, {"preview", QJsonObject{{"id", "s-1"}, {"is_open", "yes"}}}}),
              std::nullopt);
    // The field left out stays nullopt and does not become an empty string, so the two can be told
    // apart.
    EXPECT_EQ(EmailVerifyArgs::fromData({{"purpose", "verify"}}),
              (EmailVerifyArgs{QStringLiteral("verify"), std::nullopt}));
    EXPECT_EQ(EmailVerifyArgs::fromData({{"purpose", true}}), std::nullopt);
    EXPECT_EQ(RegisterProfileArgs::fromData({{"role", "shop"}}), RegisterProfileArgs{UserRole::Shop});
    // An unknown role falls back to customer and the argument is still accepted, the same role
    // that an empty variant gives in the test above.
    EXPECT_EQ(RegisterProfileArgs::fromData({{"role", "admin"}}), RegisterProfileArgs{UserRole::Customer});
}

// argumentFromData has three outcomes: nullopt when the route must not open, an invalid QVariant
// when it opens without an argument, and a filled QVariant when it opens with one. The cases cover
// the role check first, then the reading of the data.
TEST(RouteArguments, ANotificationOpensARouteOnlyForItsRoleWithItsArgument)
{
    const struct
    {
        const char *what;
        const char *route;
        UserRole role;
        QJsonObject data;
        // nullopt means the route stays shut; QVariant() means it opens with nothing to pass.
        // Mixing them up in a new row reverses what the row checks.
        std::optional<QVariant> argument;
    } cases[] = {
        {"a route without argument takes none",
         "/shop/clients",
         UserRole::Shop,
         {{"customerId", "c-9"}},
         QVariant()},
        {"a chat for the customer",
         "/customer/messages/chat",
         UserRole::Customer,
         {{"shop_id", "s-1"}, {"shop_name", "Souk"}},
         QVariant::fromValue(CustomerChatArgs{QStringLiteral("s-1"), QStringLiteral("Souk")})},
        {"a chat for the shop",
         "/shop/messages/chat",
         UserRole::Shop,
         {{"customer_id", "c-1"}},
         QVariant::fromValue(ShopChatArgs{QStringLiteral("c-1"), QString()})},
        {"the orders' history",
         "/shop/orders",
         UserRole::Shop,
         {{"openHistory", true}},
         QVariant::fromValue(OrdersArgs{true, std::nullopt})},
        {"a shop route for a customer", "/shop/orders", UserRole::Customer, {}, std::nullopt},
        {"a customer route for a shop", "/customer/orders", UserRole::Shop, {}, std::nullopt},
        {"a route for the signed-out", "/auth/register/profile", UserRole::Customer, {}, std::nullopt},
        {"a model record", "/order/details", UserRole::Shop, {{"id", "o-1"}}, std::nullopt},
        {"a required key missing", "/shop/messages/chat", UserRole::Shop, {}, std::nullopt},
        {"a key of the wrong type", "/shop/debts", UserRole::Shop, {{"tab", 2}}, std::nullopt},
        {"a signed-in route for either", "/notifications", UserRole::Customer, {{"x", 1}}, QVariant()},
    };
    for (const auto &c : cases) {
        const AppRoute *route = AppPages::route(QString::fromLatin1(c.route));
        ASSERT_NE(route, nullptr) << c.what;
        // The optionals compare first by whether they hold something, then by the variant's type
        // and value, so an empty variant never passes for a refusal.
        EXPECT_EQ(AppPages::argumentFromData(*route, c.role, c.data), c.argument) << c.what;
    }
}

class RouteBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears the client shared by the process before any controller is made, so that none set
        // earlier carries over into this test.
        SupabaseService::instance().setClient(nullptr);
        QList<kit::RoutePage> pages;
        for (const AppRoute &route : AppPages::routes())
            pages.append(shelltest::standInPage(route.name));
        router.setPages(pages);
        // "/legal" has neither binding nor guard, which makes it the resting place: the router
        // leaves whatever it showed before the account controller is replaced below.
        open(QStringLiteral("/legal"));
        registry.remove<AuthController>(true);
        auth = registry.put(new AuthController(testsupport::appClient()), true);
        window = std::make_unique<QWidget>();
        window->resize(480, 800);
        // From here the window is the view's parent, and deleting the window deletes the view with
        // it.
        router.view()->setParent(window.get());
        router.view()->resize(480, 800);
        // setParent() hides a widget, so the view has to be shown again explicitly.
        router.view()->show();
        window->show();
        // The test of the model screen waits for a screen to close after its first frame, so the
        // window must really be on display before any test begins.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The order matters: the last route closes while its account controller is still registered
    // and the view still exists, then the controller goes, and the window goes last.
    void TearDown() override
    {
        open(QStringLiteral("/legal"));
        registry.remove<AuthController>(true);
        window.reset();
    }

    // Starts the navigation without waiting for the route's result, which would come no sooner
    // than its closing. The tests read currentRoute() straight after this call, so they count on
    // the route having changed by the time it returns.
    void open(const QString &name, const QVariant &argument = {})
    {
        kit::spawn(leave(router.offAllNamed(name, argument)), "test route");
    }
    // A client whose kept session names a user (over a scripted server that refuses every call)
    // and the account controller over it: the session the routes bind their controllers in.
    void signIn()
    {
        // Replaces any earlier scripted server with a new one, built in place.
        scripted.emplace();
        scripted->answerAll(500);
        scripted->start(QStringLiteral("user-1"));
        registry.remove<AuthController>(true);
        // The controller gets a bare pointer to a client that `scripted` owns, so it must go
        // first; TearDown() removes it before the fixture's members are destroyed.
        auth = registry.put(new AuthController(scripted->client.get()), true);
    }
    // Unlike open(), this leaves the present route underneath, so a screen that closes itself
    // returns to it.
    void push(const QString &name, const QVariant &argument = {})
    {
        kit::spawn(leave(router.toNamed(name, argument)), "test route");
    }

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    kit::Registry &registry = kit::Registry::instance();
    kit::Router &router = kit::Router::instance();
    // Empty until signIn() is called; a test that never calls it runs signed out.
    std::optional<servicetest::ScriptedBackend> scripted;
    // Points at the controller in the registry and is not owned here. signIn() puts another one in
    // its place, so currentUser has to be set after signIn(), not before.
    AuthController *auth = nullptr;
    std::unique_ptr<QWidget> window;
};

TEST_F(RouteBindingTest, TheGuardSendsAnUnverifiedUserToTheEmailScreen)
{
    struct Case
    {
        // nullopt stands for a profile not loaded yet, which the guard lets through.
        std::optional<UserModel> user;
        const char *route;
        const char *lands;
    };
    const Case cases[] = {
        {user(false), "/shop/dashboard", "/auth/email"},
        {user(false, UserRole::Customer), "/customer/home", "/auth/email"},
        {user(true), "/shop/dashboard", "/shop/dashboard"},
        {user(true, UserRole::Customer), "/customer/home", "/customer/home"},
        // No profile loaded yet: no redirect.
        {std::nullopt, "/shop/dashboard", "/shop/dashboard"},
        // No guard on the shops tab.
        {user(false, UserRole::Customer), "/customer/shops", "/customer/shops"},
    };
    for (const Case &c : cases) {
        // Set before the navigation, because the guard reads the profile while the route is being
        // opened.
        auth->currentUser = c.user;
        // Each case carries an e-mail argument on purpose. If the redirect passed on what the
        // blocked route was given, the e-mail screen would receive "change" here, and the check
        // below would catch it.
        open(QString::fromUtf8(c.route),
             QVariant::fromValue(EmailVerifyArgs{QStringLiteral("change"), std::nullopt}));
        EXPECT_EQ(router.currentRoute(), QString::fromUtf8(c.lands)) << c.route;
        if (router.currentRoute() == QLatin1String("/auth/email"))
            EXPECT_FALSE(router.currentArgument().isValid()) << "the e-mail screen takes onboarding";
        // Goes back to the unguarded route, so that the next case is a navigation of its own even
        // when it lands on the same screen.
        open(QStringLiteral("/legal"));
    }
}

// The guard looks for the account controller in the registry and has to cope with finding none:
// the route then opens as asked.
TEST_F(RouteBindingTest, NoAccountControllerMeansNoRedirect)
{
    registry.remove<AuthController>(true);
    open(QStringLiteral("/shop/dashboard"));
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/shop/dashboard"));
}

TEST_F(RouteBindingTest, TheDashboardMakesTheSessionsShopController)
{
    signIn();
    auth->currentUser = user(true);
    Session *session = auth->session();
    ASSERT_TRUE(session);
    // Looks with findChild and not with shop(), because shop() makes the controller on first use
    // and would hide whether the binding did.
    EXPECT_EQ(session->findChild<ShopController *>(), nullptr);
    open(QStringLiteral("/shop/dashboard"));
    // A QPointer turns null when its object is deleted, which is what makes the later check that
    // the controller survived meaningful.
    const QPointer<ShopController> shop = session->findChild<ShopController *>();
    ASSERT_TRUE(shop) << "made by the binding";
    // It stays when its route closes, and a later visit keeps it.
    open(QStringLiteral("/legal"));
    // Carries out pending deleteLater() calls at once; a controller scheduled for deletion when
    // its route closed would be gone by the next line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shop);
    open(QStringLiteral("/shop/dashboard"));
    EXPECT_EQ(auth->session(), session);
    // The second visit has to find the controller of the first, not make another.
    EXPECT_EQ(session->shop(), shop.data());
    EXPECT_FALSE(registry.isRegistered<ShopController>()) << "the session's, never the registry's";
}

// A loaded profile is not a session: currentUser is set, yet the controller from SetUp() has no
// session to bind in, so the routes open and no role controller is made.
TEST_F(RouteBindingTest, WithoutASessionTheRoutesBindNoRoleController)
{
    auth->currentUser = user(true);
    open(QStringLiteral("/shop/dashboard"));
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/shop/dashboard"));
    open(QStringLiteral("/customer/shops"));
    EXPECT_EQ(auth->session(), nullptr);
    // findChildren searches the whole tree below the account controller, so one made deeper down
    // would be found too.
    EXPECT_TRUE(auth->findChildren<ShopController *>().isEmpty());
    EXPECT_TRUE(auth->findChildren<CustomerController *>().isEmpty());
}

// Both customer routes have a binding, and either may be opened first. Here the shops tab makes
// the controller and the home screen must reuse it.
TEST_F(RouteBindingTest, ShopsThenHomeShareOneCustomerController)
{
    signIn();
    auth->currentUser = user(true, UserRole::Customer);
    Session *session = auth->session();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->findChild<CustomerController *>(), nullptr);
    open(QStringLiteral("/customer/shops"));
    CustomerController *customer = session->findChild<CustomerController *>();
    ASSERT_NE(customer, nullptr);
    open(QStringLiteral("/customer/home"));
    // A second controller made by the home route's binding would give 2 here, even if customer()
    // still returned the first.
    EXPECT_EQ(session->findChildren<CustomerController *>().size(), 1);
    EXPECT_EQ(session->customer(), customer);
}

// This route has a binding as well, run while an account controller is already registered. The
// name typed so far lives in that controller, so replacing it would lose "amina".
TEST_F(RouteBindingTest, TheUsernameRouteKeepsTheRegisteredAccountController)
{
    auth->pendingUsername = QStringLiteral("amina");
    open(QStringLiteral("/auth/username"));
    EXPECT_EQ(registry.find<AuthController>(), auth);
    EXPECT_EQ(auth->pendingUsername, QStringLiteral("amina"));
    open(QStringLiteral("/legal"));
    EXPECT_EQ(registry.find<AuthController>(), auth) << "the route's closing leaves it";
}

TEST_F(RouteBindingTest, TheSessionMakesItsControllersOnFirstNeedAndThereIsNoneSignedOut)
{
    // Signed out: no session, and nothing is made on the process's client.
    EXPECT_EQ(auth->session(), nullptr);
    EXPECT_TRUE(auth->findChildren<ShopController *>().isEmpty());
    EXPECT_TRUE(auth->findChildren<CustomerController *>().isEmpty());
    EXPECT_TRUE(auth->findChildren<NotificationController *>().isEmpty());

    signIn();
    Session *session = auth->session();
    ASSERT_NE(session, nullptr);
    // Checked before the first call to shop(), which is the call that makes the controller.
    EXPECT_EQ(session->findChild<ShopController *>(), nullptr);
    ShopController *shop = session->shop();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(session->findChild<ShopController *>(), shop);
    // A second call returns the same object, so callers may ask again without keeping the pointer.
    EXPECT_EQ(session->shop(), shop);
    EXPECT_FALSE(registry.isRegistered<ShopController>());
    EXPECT_TRUE(shop->orders().isEmpty());
    EXPECT_FALSE(shop->shop().has_value());
    // This test sets no profile, and the customer's controller is made beside the shop's, so the
    // session itself does not choose by role.
    CustomerController *customer = session->customer();
    ASSERT_NE(customer, nullptr);
    EXPECT_EQ(session->customer(), customer);
    EXPECT_TRUE(customer->myShops().isEmpty());
}

// A role's screen opened while nobody is signed in is built with no session: it shows nothing and
// closes itself rather than reaching for another user's state.
TEST_F(RouteBindingTest, AScreenThatNeedsTheSessionOpenedWithoutOneShowsNothing)
{
    // A profile without a session is the case under test: knowing who the user is must not be
    // enough to build the screen.
    auth->currentUser = user(true);
    // One route of the shop, one of the customer and one open to both.
    for (const char *name : {"/shop/clients", "/customer/home", "/notifications"}) {
        const AppRoute *route = AppPages::route(QString::fromLatin1(name));
        ASSERT_TRUE(route && route->builder) << name;
        const std::unique_ptr<QWidget> screen(route->builder(QVariant()));
        EXPECT_NE(qobject_cast<MissingArgumentView *>(screen.get()), nullptr) << name;
    }
    EXPECT_EQ(auth->session(), nullptr);
    EXPECT_TRUE(auth->findChildren<ShopController *>().isEmpty());
    EXPECT_TRUE(auth->findChildren<CustomerController *>().isEmpty());
}

TEST_F(RouteBindingTest, AModelScreenGivenAnythingElseShowsNothingAndCloses)
{
    // Three ways to be wrong: no argument, a map that looks like a record because it has an id,
    // and plain text.
    for (const QVariant &wrong :
         {QVariant(), QVariant(QVariantMap{{QStringLiteral("id"), QStringLiteral("x")}}),
          QVariant(QStringLiteral("order"))}) {
        push(QStringLiteral("/order/details"), wrong);
        EXPECT_NE(qobject_cast<MissingArgumentView *>(router.currentScreen()), nullptr);
        // Closing takes a turn of the event loop, so the test waits for it; the screen was pushed
        // over "/legal", and that is where the router must end up.
        ASSERT_TRUE(shelltest::waitFor([this] { return router.currentRoute() == QLatin1String("/legal"); }))
            << "closes itself after its first frame";
    }
    OrderModel::Fields order;
    order.id = QStringLiteral("o-1");
    push(QStringLiteral("/order/details"), QVariant::fromValue(OrderModel(order)));
    // The right type passes the check, so the route's page appears in place of the view for a
    // missing argument.
    EXPECT_EQ(router.currentScreen()->objectName(), QStringLiteral("standIn"));
    // Lets events run for 50 ms, time for a screen that closes after its first frame to do so; the
    // route still being there afterwards shows that this one stays.
    QTest::qWait(50);
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/order/details"));
}

} // namespace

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
#include "routes/app_pages.h"
#include "routes/missing_argument_view.h"

#include "data/backend/supabase_service.h"

#include "app_harness.h"
#include "kit/navigator_view.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QSet>
#include <QTest>
#include <optional>

#include <gtest/gtest.h>

namespace {

QCoro::Task<> leave(QCoro::Task<QVariant> route)
{
    co_await std::move(route);
}

UserModel user(bool verified, const QString &role = QStringLiteral("shop"))
{
    UserModel::Fields fields;
    fields.id = QStringLiteral("00000000-0000-0000-0000-000000000001");
    fields.username = QStringLiteral("amina");
    fields.role = role;
    fields.emailVerified = verified;
    return UserModel(std::move(fields));
}

TEST(RouteTable, HasTheFortyEightRoutesInOrder)
{
    const QList<AppRoute> &routes = AppPages::routes();
    ASSERT_EQ(routes.size(), 48);
    EXPECT_EQ(routes.first().name, QStringLiteral("/auth/username"));
    EXPECT_EQ(routes.at(10).name, QStringLiteral("/shop/dashboard"));
    EXPECT_EQ(routes.at(30).name, QStringLiteral("/customer/home"));
    EXPECT_EQ(routes.last().name, QStringLiteral("/order/details"));
    QSet<QString> names;
    for (const AppRoute &route : routes) {
        EXPECT_TRUE(route.name.startsWith(u'/')) << route.name.toStdString();
        names.insert(route.name);
        // Every screen that reads a model or needs keys can be rendered with a sample.
        const bool needsSample =
            route.argument.kind == RouteArgument::Kind::Model || !route.argument.requiredKeys.isEmpty();
        if (needsSample)
            EXPECT_TRUE(bool(route.sample)) << route.name.toStdString();
    }
    EXPECT_EQ(names.size(), 48);

    // Bindings on exactly the four routes, the guard on the two homes.
    QStringList bound, guarded;
    for (const AppRoute &route : routes) {
        if (route.binding)
            bound.append(route.name);
        if (!route.middlewares.isEmpty())
            guarded.append(route.name);
    }
    EXPECT_EQ(bound, (QStringList{QStringLiteral("/auth/username"), QStringLiteral("/shop/dashboard"),
                                  QStringLiteral("/customer/home"), QStringLiteral("/customer/shops")}));
    EXPECT_EQ(guarded, (QStringList{QStringLiteral("/shop/dashboard"), QStringLiteral("/customer/home")}));

    // Arguments as the screens read them.
    EXPECT_EQ(AppPages::route(QStringLiteral("/order/details"))->argument.model,
              QMetaType::fromType<OrderModel>());
    EXPECT_EQ(AppPages::route(QStringLiteral("/shop/messages/chat"))->argument.requiredKeys,
              QStringList{QStringLiteral("customer_id")});
    EXPECT_EQ(AppPages::route(QStringLiteral("/shop/stock/add"))->argument.kind, RouteArgument::Kind::None);
    EXPECT_EQ(AppPages::route(QStringLiteral("/customer/join/preview"))->argument.requiredKeys,
              (QStringList{QStringLiteral("code"), QStringLiteral("preview")}));
    EXPECT_EQ(AppPages::route(QStringLiteral("/shop/dashboard"))->role, RouteRole::Shop);
    EXPECT_EQ(AppPages::route(QStringLiteral("/customer/shops"))->role, RouteRole::Customer);
    EXPECT_EQ(AppPages::route(QStringLiteral("/auth/username"))->role, RouteRole::SignedOut);
    EXPECT_EQ(AppPages::route(QStringLiteral("/missing")), nullptr);
}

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
    EXPECT_EQ(pages, withScreen);

    // Stand-ins fill the others, never replacing a real screen.
    AppPages::setStandIns(shelltest::standIns());
    EXPECT_EQ(AppPages::pages().size(), 48);
    AppPages::setStandIns({});
    EXPECT_EQ(AppPages::pages().size(), withScreen.size());
}

class RouteBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SupabaseService::instance().setClient(nullptr);
        QList<kit::RoutePage> pages;
        for (const AppRoute &route : AppPages::routes())
            pages.append(shelltest::standInPage(route.name));
        router.setPages(pages);
        open(QStringLiteral("/legal"));
        registry.remove<AuthController>(true);
        auth = registry.put(new AuthController(testsupport::appClient()), true);
        window = std::make_unique<QWidget>();
        window->resize(480, 800);
        router.view()->setParent(window.get());
        router.view()->resize(480, 800);
        router.view()->show();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        open(QStringLiteral("/legal"));
        registry.remove<ShopController>(true);
        registry.remove<CustomerController>(true);
        registry.remove<AuthController>(true);
        window.reset();
    }

    void open(const QString &name, const QVariant &argument = {})
    {
        kit::spawn(leave(router.offAllNamed(name, argument)), "test route");
    }
    // A client whose kept session names a user (over a scripted server that refuses every call)
    // and the account controller over it: the session the routes bind their controllers in.
    void signIn()
    {
        scripted.emplace();
        scripted->answerAll(500);
        scripted->start(QStringLiteral("user-1"));
        registry.remove<AuthController>(true);
        auth = registry.put(new AuthController(scripted->client.get()), true);
    }
    void push(const QString &name, const QVariant &argument = {})
    {
        kit::spawn(leave(router.toNamed(name, argument)), "test route");
    }

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    kit::Registry &registry = kit::Registry::instance();
    kit::Router &router = kit::Router::instance();
    std::optional<servicetest::ScriptedBackend> scripted;
    AuthController *auth = nullptr;
    std::unique_ptr<QWidget> window;
};

TEST_F(RouteBindingTest, TheGuardSendsAnUnverifiedUserToTheEmailScreen)
{
    struct Case
    {
        std::optional<UserModel> user;
        const char *route;
        const char *lands;
    };
    const Case cases[] = {
        {user(false), "/shop/dashboard", "/auth/email"},
        {user(false, QStringLiteral("customer")), "/customer/home", "/auth/email"},
        {user(true), "/shop/dashboard", "/shop/dashboard"},
        {user(true, QStringLiteral("customer")), "/customer/home", "/customer/home"},
        // No profile loaded yet: no redirect.
        {std::nullopt, "/shop/dashboard", "/shop/dashboard"},
        // No guard on the shops tab.
        {user(false, QStringLiteral("customer")), "/customer/shops", "/customer/shops"},
    };
    for (const Case &c : cases) {
        auth->currentUser = c.user;
        open(QString::fromUtf8(c.route), QVariantMap{{QStringLiteral("purpose"), QStringLiteral("change")}});
        EXPECT_EQ(router.currentRoute(), QString::fromUtf8(c.lands)) << c.route;
        if (router.currentRoute() == QLatin1String("/auth/email"))
            EXPECT_FALSE(router.currentArgument().isValid()) << "the e-mail screen takes onboarding";
        open(QStringLiteral("/legal"));
        registry.remove<ShopController>(true);
        registry.remove<CustomerController>(true);
    }
}

TEST_F(RouteBindingTest, NoAccountControllerMeansNoRedirect)
{
    registry.remove<AuthController>(true);
    open(QStringLiteral("/shop/dashboard"));
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/shop/dashboard"));
}

TEST_F(RouteBindingTest, TheDashboardRegistersAPermanentShopController)
{
    signIn();
    auth->currentUser = user(true);
    open(QStringLiteral("/shop/dashboard"));
    ShopController *shop = registry.find<ShopController>();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(ShopController::to(), shop);
    // It stays when its route closes, and a later visit keeps it.
    open(QStringLiteral("/legal"));
    EXPECT_EQ(registry.find<ShopController>(), shop);
    open(QStringLiteral("/shop/dashboard"));
    EXPECT_EQ(registry.find<ShopController>(), shop);
    EXPECT_FALSE(registry.remove<ShopController>()) << "permanent: only a forced removal";
    // The session's: it ends with it.
    Session *session = Session::current();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->shop(), shop);
}

TEST_F(RouteBindingTest, WithoutASessionTheRoutesBindNoRoleController)
{
    auth->currentUser = user(true);
    open(QStringLiteral("/shop/dashboard"));
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/shop/dashboard"));
    EXPECT_EQ(registry.find<ShopController>(), nullptr);
    open(QStringLiteral("/customer/shops"));
    EXPECT_EQ(registry.find<CustomerController>(), nullptr);
}

TEST_F(RouteBindingTest, ShopsThenHomeShareOneCustomerController)
{
    signIn();
    auth->currentUser = user(true, QStringLiteral("customer"));
    EXPECT_EQ(registry.find<CustomerController>(), nullptr);
    open(QStringLiteral("/customer/shops"));
    CustomerController *customer = registry.find<CustomerController>();
    ASSERT_NE(customer, nullptr);
    open(QStringLiteral("/customer/home"));
    EXPECT_EQ(registry.find<CustomerController>(), customer);
    EXPECT_EQ(CustomerController::to(), customer);
}

TEST_F(RouteBindingTest, TheUsernameRouteKeepsTheRegisteredAccountController)
{
    auth->pendingUsername = QStringLiteral("amina");
    open(QStringLiteral("/auth/username"));
    EXPECT_EQ(registry.find<AuthController>(), auth);
    EXPECT_EQ(auth->pendingUsername, QStringLiteral("amina"));
    open(QStringLiteral("/legal"));
    EXPECT_EQ(registry.find<AuthController>(), auth) << "the route's closing leaves it";
}

TEST_F(RouteBindingTest, AToAccessorGivesTheSessionsAndNoneWithoutOne)
{
    // Signed out: none, and nothing is made on the process's client.
    EXPECT_EQ(ShopController::to(), nullptr);
    EXPECT_EQ(CustomerController::to(), nullptr);
    EXPECT_EQ(NotificationController::to(), nullptr);
    EXPECT_EQ(registry.find<ShopController>(), nullptr);
    EXPECT_EQ(registry.find<CustomerController>(), nullptr);

    signIn();
    EXPECT_EQ(registry.find<ShopController>(), nullptr);
    ShopController *shop = ShopController::to();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(registry.find<ShopController>(), shop);
    EXPECT_TRUE(shop->orders().isEmpty());
    EXPECT_FALSE(shop->shop().has_value());
    CustomerController *customer = CustomerController::to();
    ASSERT_NE(customer, nullptr);
    EXPECT_EQ(CustomerController::to(), customer);
    EXPECT_TRUE(customer->myShops().isEmpty());
    EXPECT_EQ(Session::current()->shop(), shop);
    EXPECT_EQ(Session::current()->customer(), customer);
}

TEST_F(RouteBindingTest, AModelScreenGivenAnythingElseShowsNothingAndCloses)
{
    for (const QVariant &wrong :
         {QVariant(), QVariant(QVariantMap{{QStringLiteral("id"), QStringLiteral("x")}}),
          QVariant(QStringLiteral("order"))}) {
        push(QStringLiteral("/order/details"), wrong);
        EXPECT_NE(qobject_cast<MissingArgumentView *>(router.currentScreen()), nullptr);
        ASSERT_TRUE(shelltest::waitFor([this] { return router.currentRoute() == QLatin1String("/legal"); }))
            << "closes itself after its first frame";
    }
    OrderModel::Fields order;
    order.id = QStringLiteral("o-1");
    push(QStringLiteral("/order/details"), QVariant::fromValue(OrderModel(order)));
    EXPECT_EQ(router.currentScreen()->objectName(), QStringLiteral("standIn"));
    QTest::qWait(50);
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/order/details"));
}

} // namespace

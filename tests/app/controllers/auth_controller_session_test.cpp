// One session per signed-in user: signing out and in as another account, or signing in over a
// session still open, leaves nothing of the first user reachable.
#include "auth_controller_fixture.h"

#include "core/services/nav_badge_service.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/notifications/notification_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/pos_sale.h"
#include "presentation/controllers/shop/shop_controller.h"

#include "kit/registry.h"
#include "kit/router.h"
#include "presentation/screens/shop/shop_bottom_nav.h"

#include <QSettings>

#include <QPointer>
#include <QScopeGuard>
#include <QTest>

using servicetest::await;
using testsupport::TestUser;

namespace authtest {
namespace {

const QString kOtherId = QStringLiteral("00000000-0000-0000-0000-0000000000aa");

// What a session owns, watched from outside: each goes with the session.
struct Owned
{
    explicit Owned(Session &session)
        : session(&session), shop(session.findChild<ShopController *>()),
          customer(session.findChild<CustomerController *>()), notifications(session.notifications()),
          sale(&session.sale()), badges(&session.badges())
    {}

    bool allGone() const { return !session && !shop && !customer && !notifications && !sale && !badges; }

    QPointer<Session> session;
    QPointer<ShopController> shop;
    QPointer<CustomerController> customer;
    QPointer<NotificationController> notifications;
    QPointer<PosSale> sale;
    QPointer<NavBadgeService> badges;
};

// Whether the registry holds anything that is a session's: it holds app-wide objects only.
bool registryHoldsNothingOfASession(const kit::Registry &registry)
{
    return !registry.isRegistered<Session>() && !registry.isRegistered<ShopController>() &&
           !registry.isRegistered<CustomerController>() && !registry.isRegistered<NotificationController>() &&
           !registry.isRegistered<PosSale>() && !registry.isRegistered<NavBadgeService>();
}

TEST_F(AuthControllerTest, EachSignedInUserHasANewSessionAndNothingOfTheLast)
{
    const auto accountOf = [this](const QString &role, const QString &name) {
        const TestUser user = backend.createUser(role, name, kPin, name + QStringLiteral("@korvani.test"));
        backend.sql(QStringLiteral("UPDATE public.users SET terms_accepted_at = now() WHERE id = $1"),
                    {user.id});
        return user;
    };
    const TestUser shopUser = accountOf(QStringLiteral("shop"), QStringLiteral("first_shop"));
    const TestUser customerUser = accountOf(QStringLiteral("customer"), QStringLiteral("second_customer"));
    const TestUser otherCustomer = accountOf(QStringLiteral("customer"), QStringLiteral("third_customer"));
    EXPECT_FALSE(controller->session());
    // Every screen that opens, the landings' included (whose bindings make the role's controller),
    // finds the registry without a thing of the session.
    int routesEntered = 0;
    int sessionThingsRegistered = 0;
    QObject::connect(&router, &kit::Router::routeEntered, window.get(), [&] {
        ++routesEntered;
        if (!registryHoldsNothingOfASession(registry))
            ++sessionThingsRegistered;
    });

    // A shop: its session, its controller with the shop it loaded, a draft.
    signIn(shopUser);
    ASSERT_EQ(route(), QStringLiteral("/shop/dashboard"));
    QPointer<Session> shopSession = controller->session();
    ASSERT_TRUE(shopSession);
    EXPECT_EQ(shopSession->userId(), shopUser.id);
    const Owned shopOwned(*shopSession);
    ASSERT_TRUE(shopOwned.shop) << "made by the dashboard's binding";
    EXPECT_EQ(shopOwned.shop.data(), shopSession->shop());
    EXPECT_FALSE(shopOwned.customer);
    EXPECT_EQ(shopOwned.notifications.data(), shopSession->notifications());
    ASSERT_TRUE(waitFor([&] {
        return shopOwned.shop && shopOwned.shop->shop() && shopOwned.shop->shop()->id() == shopUser.id;
    }));
    shopSession->drafts().keep(shopUser.id, kOtherId, QStringLiteral("Pour le client"));
    EXPECT_TRUE(registryHoldsNothingOfASession(registry));

    // Signed out: no session, and all it owned goes with it.
    await(controller->logout());
    expectSignedOut();
    EXPECT_FALSE(controller->session());
    ASSERT_TRUE(waitFor([&] { return shopOwned.allGone(); }));
    EXPECT_TRUE(registryHoldsNothingOfASession(registry));

    // A customer on the same desk: a new session, empty, and none of the shop's state.
    signIn(customerUser);
    ASSERT_EQ(route(), QStringLiteral("/customer/home"));
    QPointer<Session> customerSession = controller->session();
    ASSERT_TRUE(customerSession);
    EXPECT_EQ(customerSession->userId(), customerUser.id);
    EXPECT_TRUE(customerSession->drafts().isEmpty());
    EXPECT_EQ(customerSession->drafts().text(shopUser.id, kOtherId), QString());
    const Owned customerOwned(*customerSession);
    EXPECT_FALSE(customerOwned.shop);
    ASSERT_TRUE(customerOwned.customer) << "made by the home's binding";
    EXPECT_EQ(customerOwned.customer.data(), customerSession->customer());
    EXPECT_EQ(customerOwned.badges->account(), customerUser.id);
    customerOwned.customer->keepReceiptGiven(
        kOtherId, {QStringLiteral("BNA"), QStringLiteral("Moi"), QStringLiteral("/tmp/r.png")});
    customerSession->drafts().keep(customerUser.id, shopUser.id, QStringLiteral("Bonjour"));
    ASSERT_TRUE(customerOwned.customer->receiptGiven(kOtherId));
    EXPECT_TRUE(registryHoldsNothingOfASession(registry));

    // Another customer signs in over the open session: it is replaced, with all it owned, its
    // receipts and its drafts.
    signIn(otherCustomer);
    ASSERT_TRUE(waitFor([&] { return customerOwned.allGone(); }));
    Session *next = controller->session();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->userId(), otherCustomer.id);
    EXPECT_TRUE(next->drafts().isEmpty());
    CustomerController *nextCustomer = next->findChild<CustomerController *>();
    ASSERT_TRUE(nextCustomer);
    EXPECT_FALSE(nextCustomer->receiptGiven(kOtherId));
    EXPECT_EQ(nextCustomer, next->customer());
    EXPECT_EQ(next->badges().account(), otherCustomer.id);
    EXPECT_TRUE(registryHoldsNothingOfASession(registry));
    EXPECT_GE(routesEntered, 3);
    EXPECT_EQ(sessionThingsRegistered, 0);
}

// The client signed out without the account's logout (a tool signing out by hand, no user held):
// what the session owns stops at once, and the same user signing in again gets a new session.
TEST_F(AuthControllerTest, AClientSignedOutEndsItsSessionAndTheSameUserGetsANewOne)
{
    const TestUser user = backend.createUser(QStringLiteral("shop"), QStringLiteral("twice_shop"), kPin,
                                             QStringLiteral("twice@korvani.test"));
    backend.sql(QStringLiteral("UPDATE public.users SET terms_accepted_at = now() WHERE id = $1"), {user.id});
    signIn(user);
    ASSERT_EQ(route(), QStringLiteral("/shop/dashboard"));
    const QPointer<Session> first = controller->session();
    ASSERT_TRUE(first);
    const Owned owned(*first);
    ASSERT_TRUE(owned.shop);
    ASSERT_TRUE(waitFor([&] { return owned.shop->channelCount(true) > 0; }, 8000));

    controller->currentUser = std::nullopt;
    await(client->auth().signOut());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->hasEnded());
    EXPECT_FALSE(controller->session());
    EXPECT_TRUE(waitFor([&] { return owned.shop && owned.shop->channelCount() == 0; }))
        << "its channels closed with the end";

    signIn(user);
    Session *second = controller->session();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first.data());
    EXPECT_EQ(second->userId(), user.id);
    EXPECT_TRUE(waitFor([&] { return owned.allGone(); }));
    EXPECT_TRUE(registryHoldsNothingOfASession(registry));
}

// Two shops on one desk, one after the other: each one's orders badge counts from its own last
// visit to its orders, kept across sign-outs, not from the other's.
TEST_F(AuthControllerTest, EachAccountCountsItsBadgesFromItsOwnLastVisit)
{
    const auto shopAccount = [this](const QString &name) {
        const TestUser user =
            backend.createUser(QStringLiteral("shop"), name, kPin, name + QStringLiteral("@korvani.test"));
        backend.sql(QStringLiteral("UPDATE public.users SET terms_accepted_at = now() WHERE id = $1"),
                    {user.id});
        return user;
    };
    const TestUser first = shopAccount(QStringLiteral("first_shop"));
    const TestUser second = shopAccount(QStringLiteral("second_shop"));
    const TestUser buyer = backend.createUser(QStringLiteral("customer"), QStringLiteral("buyer_one"));
    // The shop's orders screen opened with its bar, as the bar marks its tab seen once shown.
    const auto visitOrders = [this] {
        openOnly(QStringLiteral("/shop/orders"));
        if (!waitFor([this] { return route() == QStringLiteral("/shop/orders"); }))
            return;
        ShopBottomNav bar(*controller->session(), window.get());
        bar.show();
        QTest::qWait(20);
    };
    const QDateTime start = clock.now();

    signIn(second);
    QPointer<NavBadgeService> badges = &controller->session()->badges();
    EXPECT_EQ(badges->account(), second.id);
    visitOrders();
    EXPECT_EQ(badges->_seenAt(NavBadgeService::shopOrdersKey), start.toLocalTime());
    await(controller->logout());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(badges) << "the times go with the session";

    // Three orders reach the second shop while the first one works at the desk.
    clock.advance(std::chrono::minutes(10));
    backend.sql(QStringLiteral("INSERT INTO public.orders (shop_id, customer_id, status, total, created_at)"
                               " SELECT $1, $2, 'pending', 10, $3::timestamptz FROM generate_series(1, 3)"),
                {second.id, buyer.id, start.addSecs(5 * 60).toUTC().toString(Qt::ISODateWithMs)});
    signIn(first);
    badges = &controller->session()->badges();
    EXPECT_EQ(badges->account(), first.id);
    visitOrders();
    EXPECT_EQ(badges->_seenAt(NavBadgeService::shopOrdersKey), clock.now().toLocalTime());
    await(controller->logout());

    // Back to the second shop: its three orders are newer than its own last visit.
    signIn(second);
    ASSERT_EQ(route(), QStringLiteral("/shop/dashboard"));
    ShopBottomNav bar(*controller->session(), window.get());
    bar.show();
    EXPECT_TRUE(waitFor([&] { return bar.badgeText(1) == QStringLiteral("3"); }, 8000))
        << "badge: \"" << bar.badgeText(1).toStdString() << '"';
    const auto stored = [](const TestUser &user) {
        return QSettings().value(NavBadgeService::preferenceKey(user.id, NavBadgeService::shopOrdersKey));
    };
    EXPECT_EQ(stored(second).toString(), start.toLocalTime().toString(Qt::ISODateWithMs));
    EXPECT_EQ(stored(first).toString(), start.addSecs(10 * 60).toLocalTime().toString(Qt::ISODateWithMs));
}

} // namespace
} // namespace authtest

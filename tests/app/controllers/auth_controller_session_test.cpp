// One session per signed-in user: signing out and in as another account, or signing in over a
// session still open, leaves nothing of the first user reachable.
#include "auth_controller_fixture.h"

#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"

#include <QPointer>

using servicetest::await;
using testsupport::TestUser;

namespace authtest {
namespace {

const QString kOtherId = QStringLiteral("00000000-0000-0000-0000-0000000000aa");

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
    EXPECT_FALSE(Session::current());

    // A shop: its session, its controller with the shop it loaded, a draft.
    signIn(shopUser);
    ASSERT_EQ(route(), QStringLiteral("/shop/dashboard"));
    QPointer<Session> shopSession = Session::current();
    ASSERT_TRUE(shopSession);
    EXPECT_EQ(shopSession->userId(), shopUser.id);
    QPointer<ShopController> shop = ShopController::to();
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop.data(), shopSession->shop());
    ASSERT_TRUE(waitFor([&] { return shop && shop->shop() && shop->shop()->id() == shopUser.id; }));
    shopSession->drafts().keep(shopUser.id, kOtherId, QStringLiteral("Pour le client"));

    // Signed out: no session, no controller, and both go.
    await(controller->logout());
    expectSignedOut();
    EXPECT_FALSE(Session::current());
    EXPECT_FALSE(ShopController::to());
    EXPECT_FALSE(CustomerController::to());
    ASSERT_TRUE(waitFor([&] { return !shopSession && !shop; }));

    // A customer on the same desk: a new session, empty, and none of the shop's state.
    signIn(customerUser);
    ASSERT_EQ(route(), QStringLiteral("/customer/home"));
    QPointer<Session> customerSession = Session::current();
    ASSERT_TRUE(customerSession);
    EXPECT_EQ(customerSession->userId(), customerUser.id);
    EXPECT_TRUE(customerSession->drafts().isEmpty());
    EXPECT_EQ(customerSession->drafts().text(shopUser.id, kOtherId), QString());
    EXPECT_FALSE(registry.isRegistered<ShopController>());
    QPointer<CustomerController> customer = CustomerController::to();
    ASSERT_TRUE(customer);
    EXPECT_EQ(customer.data(), customerSession->customer());
    customer->keepReceiptGiven(kOtherId,
                               {QStringLiteral("BNA"), QStringLiteral("Moi"), QStringLiteral("/tmp/r.png")});
    customerSession->drafts().keep(customerUser.id, shopUser.id, QStringLiteral("Bonjour"));
    ASSERT_TRUE(customer->receiptGiven(kOtherId));

    // Another customer signs in over the open session: it is replaced, with its controller, its
    // receipts and its drafts.
    signIn(otherCustomer);
    ASSERT_TRUE(waitFor([&] { return !customerSession && !customer; }));
    Session *next = Session::current();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->userId(), otherCustomer.id);
    EXPECT_TRUE(next->drafts().isEmpty());
    CustomerController *nextCustomer = CustomerController::to();
    ASSERT_TRUE(nextCustomer);
    EXPECT_FALSE(nextCustomer->receiptGiven(kOtherId));
    EXPECT_EQ(nextCustomer, next->customer());
}

} // namespace
} // namespace authtest

// The controller's start, its realtime channels and how changes reach its lists.
#include "customer_fixture.h"

#include "kit/spawn.h"

#include "supabase/auth.h"
#include "supabase/realtime.h"

#include <QTest>

#include <algorithm>

namespace customertest {
namespace {

TEST_F(CustomerControllerTest, StartOpensOneChannelPerKindAndCloseRemovesThemAll)
{
    startController();
    QStringList expected = {
        QStringLiteral("customer-membership-") + customer.id,
        QStringLiteral("customer-shop-") + shopA.id,
        QStringLiteral("customer-shop-") + shopB.id,
        QStringLiteral("customer-debts-") + customer.id,
        QStringLiteral("customer-debtreq-") + customer.id,
        QStringLiteral("customer-creditreq-") + customer.id,
        QStringLiteral("customer-payments-") + customer.id,
        QStringLiteral("customer-orders-") + customer.id,
        QStringLiteral("customer-msgs-") + customer.id,
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(channelNames(true), expected);

    // Overlapping reloads replace the status set whole: still one channel per shop.
    for (int i = 0; i < 3; ++i)
        kit::spawn(controller->loadMyShops(), "test reload");
    servicetest::await(controller->loadMyShops());
    EXPECT_TRUE(waitFor([&] { return channelNames() == expected; }))
        << channelNames().join(' ').toStdString();
    EXPECT_EQ(started->m_shopStatusChannels.size(), 2);

    controller->onClose();
    EXPECT_TRUE(waitFor([&] { return client->realtime().channels().isEmpty(); }))
        << channelNames().join(' ').toStdString();
}

TEST_F(CustomerControllerTest, MadeWhileSignedOutItLoadsNothing)
{
    // A screen built just after a sign-out asks for the controller again; it must not start loads
    // that can only fail.
    servicetest::await(client->auth().signOut());
    const int failures = kit::spawnFailureCount();
    startOwned();
    servicetest::settle(client.get());
    QTest::qWait(50);
    EXPECT_EQ(kit::spawnFailureCount(), failures);
    EXPECT_TRUE(client->realtime().channels().isEmpty());
    EXPECT_TRUE(controller->myShops().isEmpty());
}

TEST_F(CustomerControllerTest, BackendChangesReachTheListsLive)
{
    startController();
    ASSERT_TRUE(controller->debts().isEmpty());

    su(QStringLiteral("update shops set is_open = true where id = '{B}'"));
    EXPECT_TRUE(waitFor([&] {
        for (const ShopModel &shop : controller->myShops())
            if (shop.id() == shopB.id)
                return shop.isOpen();
        return false;
    }));

    su(QStringLiteral("insert into debts (customer_id, shop_id, amount, description) values ('{U}', '{A}', "
                      "40, 'manual_debt')"));
    EXPECT_TRUE(waitFor([&] {
        const auto membership = controller->creditForShop(shopA.id);
        return controller->debts().size() == 1 && membership && membership->debtBalance() == 40_dec;
    }));

    // A credit request change reloads the requests and, with them, the memberships.
    su(QStringLiteral(
        "update shop_customers set credit_enabled = true, credit_limit = 500 where shop_id = '{B}' "
        "and customer_id = '{U}';"
        "insert into credit_requests (shop_id, customer_id, kind, offer_limit) values ('{A}', '{U}', "
        "'offer', 300)"));
    EXPECT_TRUE(waitFor([&] {
        const auto membership = controller->creditForShop(shopB.id);
        return controller->creditOffers().contains(shopA.id) && membership && membership->creditEnabled();
    }));

    // Another customer's rows never reach this controller.
    su(QStringLiteral("insert into debts (customer_id, shop_id, amount) values ('{S}', '{A}', 70)"));
    servicetest::settle(client.get());
    QTest::qWait(300);
    EXPECT_EQ(controller->debts().size(), 1);
}

TEST_F(CustomerControllerTest, AReloadKeepsItsJoinedChannelsSoNoChangeFallsInAJoin)
{
    startController();
    const QPointer<supabase::RealtimeChannel> requests = started->m_creditRequestsChannel;
    const QPointer<supabase::RealtimeChannel> debts = started->m_debtsChannel;
    const QList<QPointer<supabase::RealtimeChannel>> statuses = started->m_shopStatusChannels;
    ASSERT_TRUE(requests && debts);

    servicetest::await(controller->loadAllDebts());
    servicetest::await(controller->loadMyShops());
    EXPECT_EQ(started->m_creditRequestsChannel, requests);
    EXPECT_EQ(started->m_debtsChannel, debts);
    EXPECT_EQ(started->m_shopStatusChannels, statuses);
    EXPECT_EQ(requests->state(), supabase::RealtimeChannel::State::Joined);

    // Written the moment the reload ends: a channel being joined again would miss it.
    su(QStringLiteral("insert into credit_requests (shop_id, customer_id, kind, offer_limit) values ('{A}', "
                      "'{U}', 'offer', 300)"));
    EXPECT_TRUE(waitFor([&] { return controller->creditOffers().contains(shopA.id); }));

    // A channel that is gone is opened again by the next reload.
    servicetest::await(client->removeChannel(requests));
    servicetest::await(controller->loadCreditRequests());
    ASSERT_TRUE(started->m_creditRequestsChannel);
    EXPECT_NE(started->m_creditRequestsChannel, requests);
    EXPECT_TRUE(waitFor([&] { return channelNames(true).size() == 9; })) << channelNames(true).join(' ').toStdString();
}

TEST_F(CustomerControllerTest, AFailingReadKeepsTheListAndItsChannel)
{
    startController();
    su(QStringLiteral("insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', 25)"));
    ASSERT_TRUE(waitFor([&] { return controller->debts().size() == 1; }));
    // Let the reload the change started end.
    servicetest::settle(client.get());
    const QPointer<supabase::RealtimeChannel> channel = started->m_debtsChannel;
    ASSERT_TRUE(channel);

    su(QStringLiteral("revoke select on public.debts from authenticated"));
    EXPECT_THROW(servicetest::await(controller->loadAllDebts()), std::exception);
    EXPECT_EQ(controller->debts().size(), 1);
    ASSERT_EQ(started->m_debtsChannel, channel);
    EXPECT_EQ(channel->state(), supabase::RealtimeChannel::State::Joined);

    // The catalogue alone re-opens its channel after a failed read, and says why.
    su(QStringLiteral("revoke select on public.products from authenticated"));
    servicetest::await(controller->loadCatalog(shopA.id));
    EXPECT_TRUE(controller->error().has_value());
    EXPECT_FALSE(controller->isLoading());
    EXPECT_TRUE(started->m_catalogChannel);
    EXPECT_TRUE(channelNames().contains(QStringLiteral("catalog-") + shopA.id));
}

} // namespace
} // namespace customertest

// The live link lost and found again: what changed while the socket was down (the computer slept,
// the network dropped, the gateway restarted) was never delivered, so every list the channels feed
// is read again once they have joined again.
#include "shop_fixture.h"

#include "services_test_support.h"

#include "core/utils/decimal.h"
#include "data/models/shop_customer_model.h"

#include "supabase/client.h"
#include "supabase/realtime.h"

#include <QWebSocket>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using shoptest::ShopControllerTest;
using namespace std::chrono_literals;

class ShopReconnectTest : public ShopControllerTest
{
protected:
    // Cuts the socket as a dead network does (no close frame); it reconnects only after its
    // back-off on the manual clock.
    void dropSocket()
    {
        auto *socket = client->realtime().findChild<QWebSocket *>();
        ASSERT_NE(socket, nullptr);
        socket->abort();
        ASSERT_TRUE(
            waitFor([this] { return !client->realtime().isConnected() && channelNames(true).isEmpty(); }));
    }

    void reconnect()
    {
        clock.advance(2s);
        ASSERT_TRUE(waitFor([this] { return channelNames(true).size() == 9; }));
    }
};

TEST_F(ShopReconnectTest, EveryListIsReadAgainAfterTheChannelsJoinAgain)
{
    startController();
    ASSERT_TRUE(controller->orders().isEmpty());
    ASSERT_TRUE(controller->products().isEmpty());
    ASSERT_TRUE(controller->offlineCustomers().isEmpty());
    ASSERT_TRUE(controller->pendingPayments().isEmpty());
    ASSERT_TRUE(controller->creditRequests().isEmpty());
    ASSERT_TRUE(controller->conversations().isEmpty());
    ASSERT_EQ(controller->shop()->shopName(), QStringLiteral("Alpha"));

    dropSocket();
    // Meanwhile, on other devices and on the server:
    const QString orderId = order("pending");
    su("insert into products (shop_id, name_ar, name_fr, price, stock) values ('{A}', 'p', 'p', 10, 5)");
    su("insert into offline_customers (shop_id, name) values ('{A}', 'Karim')");
    su("insert into debts (shop_id, customer_id, amount) values ('{A}', '{U}', 70)");
    su("insert into payment_proofs (shop_id, customer_id, type, bank, image_url, amount) values "
       "('{A}', '{U}', 'debt', 'sedad', 'u', 30)");
    su("insert into credit_requests (shop_id, customer_id, kind) values ('{A}', '{U}', 'open')");
    su("insert into messages (shop_id, customer_id, sender_id, content) values ('{A}', '{U}', '{U}', "
       "'salut')");
    su("update shops set shop_name = 'Alpha 2' where id = '{A}'");
    servicetest::settle(client.get());
    EXPECT_TRUE(controller->orders().isEmpty()) << "nothing can be delivered while the socket is down";

    reconnect();
    const auto balanceOfU = [this] {
        const auto &clients = controller->clients();
        const auto u = std::find_if(clients.begin(), clients.end(), [this](const ShopCustomerModel &c) {
            return c.customerId() == customer.id;
        });
        return u == clients.end() ? Decimal() : u->debtBalance().value_or(Decimal());
    };
    EXPECT_TRUE(waitFor([&] { return controller->orders().size() == 1; })) << "orders";
    EXPECT_EQ(controller->orders().value(0).id(), orderId);
    EXPECT_TRUE(waitFor([&] { return controller->products().size() == 1; })) << "products";
    EXPECT_TRUE(waitFor([&] { return controller->offlineCustomers().size() == 1; })) << "local customers";
    EXPECT_TRUE(waitFor([&] { return balanceOfU() == 70_dec; })) << "the clients' balances";
    EXPECT_TRUE(waitFor([&] { return controller->pendingPayments().size() == 1; })) << "proofs";
    EXPECT_TRUE(waitFor([&] { return controller->creditRequests().size() == 1; })) << "credit requests";
    EXPECT_TRUE(waitFor([&] { return controller->conversations().size() == 1; })) << "conversations";
    EXPECT_TRUE(waitFor([&] { return controller->shop()->shopName() == QStringLiteral("Alpha 2"); }))
        << "the shop's own row";

    // Live again: the next change arrives as before.
    su("insert into offline_customers (shop_id, name) values ('{A}', 'Salma')");
    EXPECT_TRUE(waitFor([&] { return controller->offlineCustomers().size() == 2; }));
}

// Every loss is made good on its own rejoin, not only the first.
TEST_F(ShopReconnectTest, EveryLossIsMadeGoodOnItsOwnRejoin)
{
    startController();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        dropSocket();
        su(QStringLiteral("insert into offline_customers (shop_id, name) values ('{A}', 'c%1')").arg(round));
        reconnect();
        EXPECT_TRUE(waitFor([&] { return controller->offlineCustomers().size() == round; }));
    }
}

} // namespace

// Order operations: the procedure, the reloads, then the customer's notification with its exact
// texts; the ready write moves only a preparing order and tells the customer only then.
#include "app_harness.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "shop_fixture.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <vector>

using namespace shoptest;

namespace {

// An unknown order gives a marker that is no real status, so a failed comparison shows that the
// order was not in the list. A check that the status is not "ready" also passes for an absent
// order.
QString statusIn(const QList<OrderModel> &orders, const QString &id)
{
    for (const OrderModel &order : orders) {
        if (order.id() == id)
            return order.status();
    }
    return QStringLiteral("<absent>");
}

TEST_F(ShopControllerTest, AcceptTellsTheCustomerInTheShopsLanguage)
{
    const struct
    {
        const char *language, *title, *body;
    } cases[] = {{"ar", "طلبك قيد التحضير", "يتم تحضير طلبك الآن — جاهز خلال 20 دقيقة"},
                 {"fr", "Commande en préparation", "Votre commande est en préparation — prête dans 20 min"}};
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    // As on the orders and clients screens, which hold both lists.
    servicetest::await(shop.loadOrders());
    servicetest::await(shop.loadClients());
    // Notifications add up across the loop, so the second pass waits for two. Index 0 must then be
    // the newest, since the French text is expected there while the Arabic one is still stored.
    int sent = 0;
    for (const auto &c : cases) {
        // The language is set before the order is accepted, because the texts are put together
        // during that call.
        useLanguage(QString::fromUtf8(c.language));
        const QString id = order("pending");
        // The 20 minutes passed here are the number expected in both bodies.
        servicetest::await(shop.acceptOrder(id, 20));
        EXPECT_EQ(statusIn(shop.orders(), id), "preparing");
        const QJsonObject note = waitForNotifications(customer.id, ++sent).at(0).toObject();
        EXPECT_EQ(note.value("type").toString(), "order_preparing");
        EXPECT_EQ(note.value("title").toString(), QString::fromUtf8(c.title));
        EXPECT_EQ(note.value("body").toString(), QString::fromUtf8(c.body));
        // The whole object is compared, so an extra or renamed key fails as well as a wrong value.
        EXPECT_EQ(note.value("data").toObject(),
                  (QJsonObject{{"route", "/customer/orders"}, {"order_id", id}}));
    }
}

TEST_F(ShopControllerTest, RefusalAndReturnBodiesFollowTheReason)
{
    useLanguage("fr");
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    const QString refused = order("pending");
    // An empty reason must give the plain sentence, without a trailing separator. The return
    // further down passes a reason and expects it after the colon.
    servicetest::await(shop.rejectOrder(refused, ""));
    QJsonObject note = waitForNotifications(customer.id, 1).at(0).toObject();
    EXPECT_EQ(note.value("type").toString(), "order_rejected");
    EXPECT_EQ(note.value("title").toString(), "Commande refusée");
    EXPECT_EQ(note.value("body").toString(), "Votre commande a été refusée");
    // The stored status is "cancelled" although the notification type says "order_rejected"; the
    // two vocabularies differ.
    EXPECT_EQ(one(QStringLiteral("select status from orders where id = '%1'").arg(refused)), "cancelled");

    // A returned order needs to have got past "pending", so this one starts as "preparing" instead
    // of reusing the refused order.
    const QString returned = order("preparing");
    servicetest::await(shop.returnOrder(returned, QString::fromUtf8("cassé")));
    note = waitForNotifications(customer.id, 2).at(0).toObject();
    EXPECT_EQ(note.value("type").toString(), "order_returned");
    EXPECT_EQ(note.value("body").toString(), QString::fromUtf8("Commande retournée : cassé"));
}

TEST_F(ShopControllerTest, AFailedReloadAfterTheChangeStillTellsTheCustomer)
{
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    const QString id = order("pending");
    // The rights are revoked after the order is inserted and before it is accepted, so the
    // procedure can still change the status while the reads that follow are refused. If the
    // reload's error reached the caller, await() would throw here and the notification would not
    // be checked.
    su("revoke select on public.products, public.shop_products from authenticated");
    servicetest::await(shop.acceptOrder(id, 5));
    EXPECT_EQ(one(QStringLiteral("select status from orders where id = '%1'").arg(id)), "preparing");
    EXPECT_EQ(waitForNotifications(customer.id, 1).at(0).toObject().value("type").toString(),
              "order_preparing");
}

TEST_F(ShopControllerTest, AProcedureRefusalReachesTheCallerAndTellsNobody)
{
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    // A completed order makes the procedure itself refuse, unlike the test above, where the change
    // succeeds and only the reload fails. Here the error must reach the caller.
    const QString id = order("completed");
    bool refused = false;
    try {
        servicetest::await(shop.acceptOrder(id, 5));
    } catch (const std::exception &e) {
        // The message is checked as well, so a failure for some other reason does not count as the
        // expected refusal.
        refused = QString::fromUtf8(e.what()).contains("order_finalized");
    }
    EXPECT_TRUE(refused);
    // The check for no notifications comes after settling, since one sent late would otherwise be
    // missed.
    servicetest::settle(client.get());
    EXPECT_TRUE(notificationsOf(customer.id).isEmpty());
}

TEST_F(ShopControllerTest, MarkingAFinishedOrderReadyChangesNothing)
{
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    const QString id = order("preparing");
    // The list is loaded while the order is still "preparing", and the row is then changed behind
    // the controller's back. The controller therefore acts on an outdated status, and the database
    // has to decide.
    servicetest::await(shop.loadOrders());
    su(QStringLiteral("update orders set status = 'completed' where id = '%1'").arg(id));
    servicetest::await(shop.updateOrderStatus(id));
    // Checked as soon as the call returns, so a "ready" put into the list before the write was
    // confirmed would be seen. The true status may arrive a little later through a reload, hence
    // the wait below.
    EXPECT_NE(statusIn(shop.orders(), id), "ready");
    EXPECT_TRUE(waitFor([&] { return statusIn(shop.orders(), id) == "completed"; }));
    EXPECT_EQ(one(QStringLiteral("select status from orders where id = '%1'").arg(id)), "completed");
    servicetest::settle(client.get());
    EXPECT_TRUE(notificationsOf(customer.id).isEmpty());
}

TEST_F(ShopControllerTest, MarkingAPreparingOrderReadyTellsTheCustomer)
{
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    const QString id = order("preparing");
    // Same customer and same status, but another shop. Only the shop differs from the order that
    // may be moved.
    const QString foreign =
        one("insert into orders (shop_id, customer_id, status, total) values ('{B}', '{U}', 'preparing', 1) "
            "returning id::text");
    servicetest::await(shop.loadOrders());
    servicetest::await(shop.updateOrderStatus(id));
    // No waiting here: once the task has finished, the list must already show the new status.
    EXPECT_EQ(statusIn(shop.orders(), id), "ready");
    const QJsonObject note = waitForNotifications(customer.id, 1).at(0).toObject();
    EXPECT_EQ(note.value("type").toString(), "order_ready");
    EXPECT_EQ(note.value("title").toString(), QString::fromUtf8("طلبك جاهز"));
    EXPECT_EQ(note.value("body").toString(), QString::fromUtf8("طلبك جاهز للاستلام"));

    // The order of shop B must stay as it is even when its id is passed in directly. The status is
    // read from the table because this order is not in the controller's list.
    servicetest::await(shop.updateOrderStatus(foreign));
    EXPECT_EQ(one(QStringLiteral("select status from orders where id = '%1'").arg(foreign)), "preparing");
}

// Both calls are made before the event loop runs again, so the first is still waiting when the
// second begins.
TEST_F(ShopControllerTest, AnAutomaticReadyRunsOnceAtATime)
{
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    const QString id = order("preparing");
    QCoro::Task<> first = shop.autoReadyOrder(id);
    QCoro::Task<> second = shop.autoReadyOrder(id);
    // The second call finds the order marked as in flight and finishes at once without sending
    // anything. This works only if the first call sets its mark before it first suspends.
    EXPECT_TRUE(second.isReady());
    EXPECT_FALSE(first.isReady());
    servicetest::await(std::move(first));
    EXPECT_EQ(one(QStringLiteral("select status from orders where id = '%1'").arg(id)), "ready");
    QCoro::Task<> again = shop.autoReadyOrder(id);
    EXPECT_FALSE(again.isReady()) << "the in-flight mark is cleared at the end";
    servicetest::await(std::move(again));
    servicetest::settle(client.get());
    // The third call was let through, but the order was already "ready", so nothing moved and no
    // second notification went out.
    EXPECT_EQ(notificationsOf(customer.id).size(), 1);
}

TEST_F(ShopControllerTest, RefusedAutomaticReadiesShareOneOrdersReload)
{
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    QStringList ids;
    for (int i = 0; i < 4; ++i)
        ids.append(order("preparing"));
    // The orders are loaded as "preparing" first, so that the change below leaves the controller
    // with four outdated entries.
    servicetest::await(shop.loadOrders());
    // Finished elsewhere meanwhile: every ready is refused and asks for the orders again.
    su(QStringLiteral("update orders set status = 'completed' where shop_id = '{A}'"));
    int reloads = 0;
    // Serves as the connection's context. It is declared after `reloads` and so destroyed before
    // it, which disconnects the lambda before the counter it writes to goes away.
    QObject counter;
    // Counts finished GET requests for the orders path only; requests with another method on the
    // same path are not reloads.
    QObject::connect(client->network(), &QNetworkAccessManager::finished, &counter,
                     [&](QNetworkReply *reply) {
                         if (reply->operation() == QNetworkAccessManager::GetOperation &&
                             reply->url().path().endsWith(QLatin1String("/rest/v1/orders")))
                             ++reloads;
                     });
    // The reloads wait on the order lines until every refusal is in.
    backend.sql(QStringLiteral("BEGIN; LOCK TABLE public.order_items IN ACCESS EXCLUSIVE MODE;"));
    // The tasks are all started before the first is awaited, so the four run side by side.
    // Awaiting each one inside the first loop would run them one after another.
    std::vector<QCoro::Task<>> readies;
    for (const QString &id : ids)
        readies.push_back(shop.autoReadyOrder(id));
    // These awaits must finish while the table is still locked, so a refused ready may not wait
    // for the reload it asked for; otherwise the test would hang here.
    for (QCoro::Task<> &ready : readies)
        servicetest::await(std::move(ready));
    backend.sql(QStringLiteral("SELECT 1")); // ends the locking transaction
    EXPECT_TRUE(waitFor([&] { return statusIn(shop.orders(), ids.first()) == "completed"; }));
    // Settling before the count lets a surplus third reload show up. Four refusals give two
    // reloads: the first starts one, which the lock holds, and the other three share the next.
    servicetest::settle(client.get());
    EXPECT_EQ(reloads, 2) << "one reload, and one more for the refusals that came while it ran";
}

TEST_F(ShopControllerTest, TheSweepMovesOverdueOrdersEveryFifteenSeconds)
{
    // The deadline is taken from the manual clock, one sweep interval ahead, and written with its
    // offset so that the database reads the same instant.
    const QDateTime deadline = clock.now().addSecs(15);
    const QString due = order("preparing", "prep_deadline", "'" + ShopController::isoLocal(deadline) + "'");
    // An order without a deadline must never be moved by the sweep, however long it has been open.
    const QString open = order("preparing");
    const QString later =
        order("preparing", "prep_deadline", "'" + ShopController::isoLocal(deadline.addSecs(60)) + "'");
    // The three orders are inserted first, so the controller already holds them when the sweep
    // looks for overdue ones.
    startController();
    ASSERT_EQ(controller->orders().size(), 3);

    // 14900 ms is just short of the interval, so no sweep has run yet. The 100 ms further down
    // complete the 15000.
    clock.advance(std::chrono::milliseconds(14900));
    servicetest::settle(client.get());
    EXPECT_EQ(one(QStringLiteral("select status from orders where id = '%1'").arg(due)), "preparing");

    clock.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(waitFor([&] {
        return one(QStringLiteral("select status from orders where id = '%1'").arg(due)) == "ready";
    }));
    servicetest::settle(client.get());
    EXPECT_EQ(one(QStringLiteral("select status from orders where id = '%1'").arg(open)), "preparing");
    // This deadline lies 75 seconds after the start, so the sweep at 15 seconds must leave the
    // order alone.
    EXPECT_EQ(one(QStringLiteral("select status from orders where id = '%1'").arg(later)), "preparing");
    EXPECT_EQ(waitForNotifications(customer.id, 1).at(0).toObject().value("type").toString(), "order_ready");
}

// The sale is booked for an offline customer, so there is no app customer to notify. What has to
// follow the return is the buyer's ledger.
TEST_F(ShopControllerTest, ReturningAnInShopSaleReloadsStockAndTheBuyersBook)
{
    const QString buyer =
        one("insert into offline_customers (shop_id, name) values ('{A}', 'Sidi') returning id::text");
    const QString sale =
        one(QStringLiteral("insert into orders (shop_id, offline_customer_id, status, total, is_manual, "
                           "is_credit, credit_amount) values ('{A}', '%1', 'completed', 30, true, "
                           "true, 30) returning id::text")
                .arg(buyer));
    // The debt matches the sale's credit of 30, which gives the opening balance checked below.
    su(QStringLiteral(
           "insert into offline_debts (offline_customer_id, shop_id, amount) values ('%1', '{A}', 30)")
           .arg(buyer));
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.loadOfflineCustomers());
    ASSERT_EQ(shop.offlineCustomers().size(), 1);
    ASSERT_EQ(shop.offlineCustomers()[0].balance(), 30_dec);

    // The test does not load the customers again afterwards, so the new figures must come from a
    // reload made by returnOfflineOrder() itself.
    servicetest::await(shop.returnOfflineOrder(sale));
    EXPECT_EQ(shop.offlineCustomers()[0].balance(), 0_dec);
    // A balance of 0 with 30 settled means that the return was booked against the debt: 30 - 30 =
    // 0. Deleting the debt row would also give 0, but with nothing settled.
    EXPECT_EQ(shop.offlineCustomers()[0].settledAmount(), 30_dec);
    servicetest::settle(client.get());
    EXPECT_TRUE(notificationsOf(customer.id).isEmpty());
}

} // namespace

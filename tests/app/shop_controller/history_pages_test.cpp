// What the controller holds of a shop's orders and products: the live orders after sign-in, the
// history a page at a time, the period's total as the database sums it, and a live change of an
// order or a product merged as one row.
#include "presentation/controllers/gate/app_gate_controller.h"
#include "shop_fixture.h"

#include "services_test_support.h"

#include "app_harness.h"
#include "data/models/order_line.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using shoptest::ShopControllerTest;

QStringList idsOf(const QList<OrderModel> &orders)
{
    QStringList ids;
    for (const OrderModel &order : orders)
        ids.append(order.id());
    return ids;
}

// The GET requests on the orders table, with their query, while it lives.
class OrderReads : public QObject
{
public:
    explicit OrderReads(QNetworkAccessManager *network)
    {
        // The bottom bar's and dashboard's counters are read after every change; counted apart.
        connect(network, &QNetworkAccessManager::finished, this, [this](QNetworkReply *reply) {
            const QString path = reply->url().path();
            if (path.endsWith(QLatin1String("/rpc/shop_live_counters")))
                ++counters;
            else if (path.contains(QLatin1String("/rest/v1/")) || path.contains(QLatin1String("/rpc/")))
                all.append(path + QLatin1Char('?') + reply->url().query());
        });
    }
    QStringList all;
    int counters = 0;
};

TEST_F(ShopControllerTest, AfterSignInTheControllerHoldsOnlyTheLiveOrders)
{
    const QString old = QStringLiteral("created_at");
    const QString threeDaysAgo = QStringLiteral("now() - interval '3 days'");
    const QString waiting = order("pending", old, threeDaysAgo);
    const QString preparing = order("preparing", old, threeDaysAgo);
    order("completed", old, threeDaysAgo);
    order("cancelled", old, QStringLiteral("now() - interval '1 day'"));
    const QString doneToday = order("completed");
    order("pending", QStringLiteral("is_archived"), QStringLiteral("true"));
    startController();

    QStringList expected = idsOf(controller->orders());
    EXPECT_EQ(controller->orders().size(), 3);
    EXPECT_EQ(expected.first(), doneToday) << "newest created first";
    expected.sort();
    QStringList live{waiting, preparing, doneToday};
    live.sort();
    EXPECT_EQ(expected, live) << "in progress, or finished today; never archived";
    EXPECT_TRUE(controller->orderHistory().isEmpty()) << "the history is read by the screens";
}

// Signing in reads the counters, not the lists: each list is read once a screen holds it, and a
// live change of a list not held moves the counters without reading or merging a row.
TEST_F(ShopControllerTest, SignInReadsNoListAndAChangeOfAListNotHeldMovesOnlyTheCounters)
{
    su("insert into products (shop_id, name_ar, name_fr, price, stock, capital_cost) "
       "values ('{A}', 'p', 'p', 10, 5, 2)");
    order("pending");
    OrderReads reads(client->network());
    startController(false);
    EXPECT_TRUE(reads.all
                    .filter(QRegularExpression(
                        QStringLiteral("/rest/v1/(orders|shop_products|shop_customers|payment_proofs)\\?")))
                    .isEmpty())
        << reads.all.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(controller->orders().isEmpty() && controller->products().isEmpty() &&
                controller->clients().isEmpty() && controller->pendingPayments().isEmpty());
    ASSERT_TRUE(controller->counters());
    EXPECT_EQ(controller->counters()->clients, 2);
    EXPECT_EQ(controller->counters()->newOrders, 1);
    EXPECT_EQ(controller->stockValue(), 10);

    reads.all.clear();
    const int countersBefore = reads.counters;
    order("pending");
    su("update products set capital_cost = 3 where shop_id = '{A}'");
    ASSERT_TRUE(
        waitFor([&] { return controller->counters()->newOrders == 2 && controller->stockValue() == 15; }));
    servicetest::settle(client.get());
    EXPECT_GT(reads.counters, countersBefore);
    EXPECT_TRUE(reads.all.isEmpty()) << reads.all.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(controller->orders().isEmpty() && controller->products().isEmpty());

    // A screen holds the products: read once, then kept live.
    controller->want(ShopList::Products);
    ASSERT_TRUE(waitFor([&] { return controller->products().size() == 1; }));
    su("update products set stock = 2 where shop_id = '{A}'");
    ASSERT_TRUE(waitFor([&] { return controller->products().value(0).stock() == 2; }));
    EXPECT_TRUE(controller->orders().isEmpty()) << "the orders are still not held";
}

// The live orders are read a page at a time: a change beyond the pages held waits for its page,
// and a countdown that ends on a row not held is still ended, through the backend.
TEST_F(ShopControllerTest, LiveOrdersComeAPageAtATimeAndTheSweepReachesRowsNotHeld)
{
    const int extra = 30;
    su(QStringLiteral("insert into orders (shop_id, customer_id, status, total, created_at) "
                      "select '{A}', '{U}', 'pending', 1, now() - n * interval '1 minute' "
                      "from generate_series(1, %1) n")
           .arg(ShopController::livePageSize + extra));
    const QString oldest = one("select id::text from orders order by created_at limit 1");
    startController();
    ASSERT_EQ(controller->orders().size(), ShopController::livePageSize);
    EXPECT_FALSE(controller->ordersArea().ordersComplete());
    EXPECT_FALSE(idsOf(controller->orders()).contains(oldest));

    // Beyond the pages held: not placed, and its countdown ended by the sweep all the same.
    su(QStringLiteral("update orders set status = 'preparing', prep_deadline = now() - interval '1 minute' "
                      "where id = '%1'")
           .arg(oldest));
    QTest::qWait(300);
    EXPECT_FALSE(idsOf(controller->orders()).contains(oldest));
    clock.advance(std::chrono::milliseconds(ShopController::autoReadyPeriodMs));
    EXPECT_TRUE(waitFor([&] {
        return one(QStringLiteral("select status from orders where id = '%1'").arg(oldest)) == "ready";
    }));

    servicetest::await(controller->loadMoreOrders());
    EXPECT_EQ(controller->orders().size(), ShopController::livePageSize + extra);
    EXPECT_TRUE(controller->ordersArea().ordersComplete());
    EXPECT_EQ(controller->orders().last().id(), oldest);
    const QStringList ids = idsOf(controller->orders());
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size()) << "no row twice";
    // Read again, every row held stays held.
    servicetest::await(controller->loadOrders());
    EXPECT_EQ(controller->orders().size(), ShopController::livePageSize + extra);
}

TEST_F(ShopControllerTest, HistoryPagesFollowOneAnotherWithoutDuplicatesOrGapsAcrossTies)
{
    // 130 finished orders on three instants only, so both page ends fall among equal times, and
    // live orders that the history leaves out. Totals with cents check the sum is exact.
    su(QStringLiteral(
        "insert into orders (shop_id, customer_id, status, total, created_at) "
        "select '{A}', '{U}', (array['completed', 'cancelled', 'withdrawn', 'completed'])[1 + n % 4], "
        "10.25 + n, date_trunc('minute', now()) - interval '2 days' - (n % 3) * interval '1 hour' "
        "from generate_series(1, 130) n"));
    order("pending");
    order("ready", QStringLiteral("created_at"), QStringLiteral("now() - interval '2 days'"));
    const QJsonArray rows = su(QStringLiteral(
        "select id::text as id from orders where shop_id = '{A}' "
        "and status in ('completed', 'cancelled', 'withdrawn') order by created_at desc, id desc"));
    QStringList expected;
    for (const QJsonValue &row : rows)
        expected.append(row.toObject().value(QStringLiteral("id")).toString());
    ASSERT_EQ(expected.size(), 130);

    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.setHistoryRange(std::nullopt));
    ASSERT_EQ(shop.orderHistory().size(), ShopController::historyPageSize);
    EXPECT_FALSE(shop.historyComplete());
    for (int page = 0; page < 5 && !shop.historyComplete(); ++page)
        servicetest::await(shop.loadMoreOrderHistory());
    EXPECT_TRUE(shop.historyComplete());
    EXPECT_EQ(idsOf(shop.orderHistory()), expected);

    const QString sum = one(
        QStringLiteral("select sum(total)::text from orders where shop_id = '{A}' and status = 'completed'"));
    ASSERT_TRUE(shop.historyTotal().has_value());
    EXPECT_EQ(shop.historyTotal()->toString(), Decimal::parse(sum)->toString());

    // A period of one of the three instants: its rows only, and its own total.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(
        one(QStringLiteral("select extract(epoch from max(created_at))::bigint::text from orders "
                           "where shop_id = '{A}' and status = 'completed'"))
            .toLongLong());
    const DateRange range{at.addSecs(-60), at.addSecs(60)};
    servicetest::await(shop.setHistoryRange(range));
    const QString inPeriod = one(QStringLiteral(
        "select count(*)::text from orders where shop_id = '{A}' and status in "
        "('completed', 'cancelled', 'withdrawn') and created_at = (select max(created_at) from orders "
        "where shop_id = '{A}' and status = 'completed')"));
    EXPECT_EQ(shop.orderHistory().size(), inPeriod.toInt());
    EXPECT_TRUE(shop.historyComplete());
    const QString periodSum = one(QStringLiteral(
        "select sum(total)::text from orders where shop_id = '{A}' and status = 'completed' and "
        "created_at = (select max(created_at) from orders where shop_id = '{A}' and status = 'completed')"));
    EXPECT_EQ(shop.historyTotal()->toString(), Decimal::parse(periodSum)->toString());
}

TEST_F(ShopControllerTest, PeriodFiguresEqualTheOrdersWhateverDaysTheyCut)
{
    // Orders every 7 hours over 20 days, of every status, then changed and deleted afterwards:
    // the figures kept per day must follow.
    su(QStringLiteral("insert into orders (shop_id, customer_id, status, total, created_at, is_archived) "
                      "select '{A}', '{U}', (array['completed', 'cancelled', 'pending', 'completed', "
                      "'withdrawn'])[1 + n % 5], "
                      "1.5 * n, now() - n * interval '7 hours', n % 7 = 0 from generate_series(1, 70) n"));
    su(QStringLiteral("update orders set status = 'completed' where shop_id = '{A}' and status = 'pending' "
                      "and total < 30; update orders set total = total + 0.25 where shop_id = '{A}' and "
                      "status = 'completed' and total > 60; delete from orders where shop_id = '{A}' and "
                      "total between 40 and 50"));
    const QDateTime now = clock.now();
    const QList<std::pair<QDateTime, QDateTime>> periods{
        {now.addDays(-30), now}, // every day whole but the edges
        {now.addDays(-9).addSecs(-3 * 3600), now.addDays(-2).addSecs(5 * 3600)},
        {now.addSecs(-20 * 3600), now.addSecs(-10 * 3600)}, // within two days
        {now.addDays(-5), now.addDays(-5)}};                // one instant
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    for (const auto &[from, to] : periods) {
        servicetest::await(shop.setHistoryRange(DateRange{from, to}));
        const QJsonArray sum =
            su(QStringLiteral("select coalesce(sum(total), 0)::text as s from orders where "
                              "shop_id = '{A}' and status = 'completed' and "
                              "created_at >= $1::timestamptz and created_at <= $2::timestamptz"),
               {ShopController::isoLocal(from), ShopController::isoLocal(to)});
        ASSERT_TRUE(shop.historyTotal().has_value());
        EXPECT_EQ(shop.historyTotal()->toString(),
                  Decimal::parse(sum.at(0).toObject().value(QStringLiteral("s")).toString())->toString())
            << from.toString(Qt::ISODate).toStdString();

        const QList<int> counts = servicetest::await(shop.orderCounts({ChartRange{from, {}, to}}));
        const QJsonArray count =
            su(QStringLiteral("select count(*)::int as n from orders where shop_id = '{A}' "
                              "and created_at >= $1::timestamptz and "
                              "created_at < $2::timestamptz and (not is_archived or "
                              "status in ('completed', 'cancelled', 'withdrawn'))"),
               {ShopController::isoLocal(from), ShopController::isoLocal(to)});
        EXPECT_EQ(counts, QList<int>{count.at(0).toObject().value(QStringLiteral("n")).toInt()});
    }
}

TEST_F(ShopControllerTest, ALiveChangeIsReadAsOneRowAndMergedWhereItBelongs)
{
    const QString first = order("pending");
    const QString second = order("accepted");
    startController();
    servicetest::await(controller->setHistoryRange(std::nullopt));
    ASSERT_EQ(controller->orders().size(), 2);
    ASSERT_TRUE(controller->orderHistory().isEmpty());
    servicetest::settle(client.get());

    OrderReads reads(client->network());
    su(QStringLiteral("update orders set status = 'completed', total = 42 where id = '%1'").arg(first));
    ASSERT_TRUE(waitFor([&] { return controller->orderHistory().size() == 1; }));
    ASSERT_TRUE(waitFor(
        [&] { return controller->historyTotal() && controller->historyTotal()->toString() == "42"; }));
    servicetest::settle(client.get());
    // The row itself and the period's total; no list is read again.
    ASSERT_EQ(reads.all.size(), 2) << reads.all.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(reads.all.filter(QStringLiteral("/rest/v1/orders")).value(0).contains(first));
    EXPECT_EQ(reads.all.filter(QStringLiteral("shop_completed_orders_total")).size(), 1);
    EXPECT_EQ(controller->orderHistory().first().id(), first);
    // Finished today, it stays live beside the other order, now completed.
    ASSERT_EQ(controller->orders().size(), 2);
    for (const OrderModel &order : controller->orders())
        EXPECT_EQ(order.status(), order.id() == first ? "completed" : "accepted");

    reads.all.clear();
    su(QStringLiteral("delete from orders where id = '%1'").arg(second));
    ASSERT_TRUE(waitFor([&] { return controller->orders().size() == 1; }));
    servicetest::settle(client.get());
    EXPECT_TRUE(reads.all.isEmpty()) << "a deletion is merged without a read";
}

} // namespace

namespace {

QString productId(const QJsonArray &rows)
{
    return rows.at(0).toObject().value(QStringLiteral("i")).toString();
}

// A sale moves the stock of a few products: each changed row is read alone and merged where it
// is held, a new product comes in first and a deleted one leaves, without reading the list again.
TEST_F(ShopControllerTest, ALiveProductChangeIsReadAsItsRowNotTheWholeList)
{
    const QString insert = QStringLiteral("insert into products (shop_id, name_ar, name_fr, price, stock, created_at)"
                                          " values ('{A}', '%1', '%1', 10, 5, now() - interval '%2 minutes')"
                                          " returning id::text as i");
    const QString older = productId(su(insert.arg(QStringLiteral("older")).arg(20)));
    const QString newer = productId(su(insert.arg(QStringLiteral("newer")).arg(10)));
    startController();
    ASSERT_EQ(controller->products().size(), 2);
    servicetest::settle(client.get());

    OrderReads reads(client->network());
    su(QStringLiteral("update products set stock = 2 where id = '%1'").arg(older));
    ASSERT_TRUE(waitFor([&] { return controller->products().value(1).stock() == 2; }));
    servicetest::settle(client.get());
    ASSERT_EQ(reads.all.size(), 1) << reads.all.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(reads.all.at(0).contains(QStringLiteral("shop_products")) && reads.all.at(0).contains(older));
    EXPECT_EQ(controller->products().value(0).id(), newer) << "the row stays in its place";

    const QString added = productId(su(insert.arg(QStringLiteral("added")).arg(0)));
    ASSERT_TRUE(waitFor([&] { return controller->products().size() == 3; }));
    EXPECT_EQ(controller->products().value(0).id(), added);
    EXPECT_EQ(controller->products().value(2).id(), older);

    reads.all.clear();
    su(QStringLiteral("delete from products where id = '%1'").arg(newer));
    ASSERT_TRUE(waitFor([&] { return controller->products().size() == 2; }));
    servicetest::settle(client.get());
    EXPECT_TRUE(reads.all.isEmpty()) << "a deletion is merged without a read";
    EXPECT_EQ(controller->products().value(0).id(), added);
    EXPECT_EQ(controller->products().value(1).id(), older);
}

// A sale at the counter reads back the products it moved, not the shop's whole list.
TEST_F(ShopControllerTest, ACounterSaleReadsBackOnlyTheProductsItSold)
{
    const QString insert = QStringLiteral("insert into products (shop_id, name_ar, name_fr, price, stock)"
                                          " values ('{A}', '%1', '%1', 10, 5) returning id::text as i");
    const QString sold = productId(su(insert.arg(QStringLiteral("sold"))));
    const QString untouched = productId(su(insert.arg(QStringLiteral("untouched"))));
    startController();
    servicetest::settle(client.get());
    ProductModel product;
    for (const ProductModel &held : controller->products())
        product = held.id() == sold ? held : product;
    ASSERT_EQ(product.id(), sold);

    OrderReads reads(client->network());
    servicetest::await(controller->posSale(
        std::nullopt, {OrderLine::of(product, 2_dec, product.price(), product.unitType())}, SalePayment::Cash,
        0_dec));
    // The read-back of the sold product lands after the sale answers: wait for what the stock
    // screen would show, then check nothing else moved and nothing else was read.
    const auto stockOf = [&](const QString &id) {
        for (const ProductModel &held : controller->products()) {
            if (held.id() == id)
                return held.stock();
        }
        return -1_dec;
    };
    ASSERT_TRUE(waitFor([&] { return stockOf(sold) == 3; })) << stockOf(sold).toString().toStdString();
    servicetest::settle(client.get());
    for (const ProductModel &held : controller->products())
        EXPECT_EQ(held.stock(), held.id() == sold ? 3 : 5) << held.nameFr().toStdString();
    const QStringList productReads = reads.all.filter(QStringLiteral("/rest/v1/shop_products"));
    ASSERT_FALSE(productReads.isEmpty());
    for (const QString &read : productReads) {
        EXPECT_TRUE(read.contains(sold)) << read.toStdString();
        EXPECT_FALSE(read.contains(untouched)) << read.toStdString();
    }
}

// A debt entry written elsewhere reads that client's figures again, not every client's.
TEST_F(ShopControllerTest, ADebtEntryReadsTheFiguresOfItsClientOnly)
{
    startController();
    servicetest::settle(client.get());
    const auto balanceOfU = [&] {
        for (const ShopCustomerModel &held : controller->clients()) {
            if (held.customerId() == customer.id)
                return held.debtBalance().value_or(Decimal());
        }
        return -1_dec;
    };
    ASSERT_EQ(balanceOfU(), 0);

    OrderReads reads(client->network());
    su(QStringLiteral("insert into debts (shop_id, customer_id, amount) values ('{A}', '{U}', 70)"));
    ASSERT_TRUE(waitFor([&] { return balanceOfU() == 70; }));
    servicetest::settle(client.get());
    EXPECT_TRUE(reads.all.filter(QStringLiteral("shop_client_figures?")).isEmpty())
        << reads.all.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(reads.all.filter(QStringLiteral("shop_client_figures_of")).size(), 1);
    for (const QString &read : reads.all.filter(QStringLiteral("/rest/v1/shop_customers")))
        EXPECT_TRUE(read.contains(customer.id)) << read.toStdString();
}

} // namespace

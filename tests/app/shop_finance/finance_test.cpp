// The period figures on the gateway with local time off UTC, their failure policy and bounds on a
// scripted server, and the live counts over the loaded lists.
#include "app_harness.h"
#include "core/utils/date_range.h"
#include "core/utils/fmt.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "shop_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

using namespace shoptest;

namespace {

// The seeded orders and debts spell out their dates, so this day must stay in step with the
// '2026-03-10' literals below.
const QDate kDay(2026, 3, 10);

// Without a time zone argument QDateTime takes local time, so the bounds fall at midnight in
// +04:00 and not in UTC.
QDateTime localMidnight(const QDate &date)
{
    return QDateTime(date, QTime(0, 0));
}

// Rows sit on both edges of the day, 00:00:00 and 23:59:59 inside and the next midnight outside,
// so a bound shifted to UTC changes a sum. The 999 order is left out because it is only ready.
TEST_F(ShopControllerTest, AMidnightOrderCountsInItsOwnDayOnlyAndDatedRowsKeepTheirDate)
{
    // Stamped in local time (+04:00): the day D runs from D 00:00 to D+1 00:00 exclusive.
    su("insert into orders (id, shop_id, customer_id, status, total, credit_amount, created_at) values"
       " ('00000000-0000-4000-8000-000000000001', '{A}', '{U}', 'completed', 100, 30, "
       "'2026-03-10T00:00:00+04:00'),"
       " ('00000000-0000-4000-8000-000000000002', '{A}', '{U}', 'completed', 50, 0, "
       "'2026-03-10T23:59:59+04:00'),"
       " ('00000000-0000-4000-8000-000000000003', '{A}', '{U}', 'completed', 1000, 0, "
       "'2026-03-11T00:00:00+04:00'),"
       " ('00000000-0000-4000-8000-000000000004', '{A}', '{U}', 'ready', 999, 0, "
       "'2026-03-10T12:00:00+04:00');"
       "insert into order_items (order_id, product_name_ar, product_name_fr, unit_type, quantity, unit_price,"
       "                         subtotal, profit) values"
       " ('00000000-0000-4000-8000-000000000001', 'a', 'a', 'par_unite', 2, 50, 100, 5),"
       " ('00000000-0000-4000-8000-000000000002', 'b', 'b', 'par_unite', 1, 50, 50, 10);"
       "insert into shop_expenses (shop_id, name, amount, expense_date, is_archived, is_deleted) values"
       " ('{A}', 'rent', 40, '2026-03-10', false, false), ('{A}', 'old', 60, '2026-03-10', true, false),"
       " ('{A}', 'undone', 500, '2026-03-10', false, true), ('{A}', 'next', 1000, '2026-03-11', false, "
       "false);"
       "insert into inventory_losses (shop_id, product_name, quantity, cost_price, reason, loss_date) values"
       " ('{A}', 'p', 2, 3, 'damage', '2026-03-10'), ('{A}', 'p', 5, 5, 'damage', '2026-03-11');"
       "insert into offline_customers (id, shop_id, name) values"
       " ('00000000-0000-4000-8000-0000000000f1', '{A}', 'Sidi');"
       "insert into debts (customer_id, shop_id, amount, created_at) values"
       " ('{U}', '{A}', 100, '2026-03-10T12:00:00+04:00'), ('{U}', '{A}', -40, '2026-03-10T13:00:00+04:00'),"
       " ('{U}', '{A}', 900, '2026-03-11T00:00:00+04:00');"
       "insert into offline_debts (offline_customer_id, shop_id, amount, created_at) values"
       " ('00000000-0000-4000-8000-0000000000f1', '{A}', 7, '2026-03-10T00:00:00+04:00'),"
       " ('00000000-0000-4000-8000-0000000000f1', '{A}', -3, '2026-03-10T20:00:00+04:00')");
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    // The dashboard's picked day: from D 00:00 to D 00:00.
    const FinanceSummary day =
        servicetest::await(shop.computeFinance(localMidnight(kDay), localMidnight(kDay)));
    EXPECT_EQ(day.revenue, 150);
    EXPECT_EQ(day.completedOrders, 2);
    // An item's profit is per unit: 2 x 5 + 1 x 10 = 20, where adding the profit column alone
    // would give 15.
    EXPECT_EQ(day.grossProfit, 20);
    // 40 + 60: an archived expense stays in the figures, the deleted 500 does not.
    EXPECT_EQ(day.expenses, 100);
    EXPECT_EQ(day.inventoryLoss, 6);
    // Gross profit less expenses and losses: 20 - 100 - 6, the loss being quantity times cost, 2 x
    // 3.
    EXPECT_EQ(day.netProfit, -86);
    // The app customers' book and the offline one both count: 100 + 7 added, 40 + 3 settled below.
    // Positive and negative rows are summed apart, not netted.
    EXPECT_EQ(day.debtAdded, 107);
    EXPECT_EQ(day.debtSettled, 43);
    // Revenue less the part sold on credit, plus what was repaid: 163.
    EXPECT_EQ(day.cashReceived, 150 - 30 + 43);

    const FinanceSummary next = servicetest::await(
        shop.computeFinance(localMidnight(kDay.addDays(1)), localMidnight(kDay.addDays(1))));
    EXPECT_EQ(next.revenue, 1000);
    EXPECT_EQ(next.completedOrders, 1);
    EXPECT_EQ(next.expenses, 1000);
    EXPECT_EQ(next.inventoryLoss, 25);
    EXPECT_EQ(next.debtAdded, 900);
    EXPECT_EQ(next.debtSettled, 0);

    // The statistics screen: `from` only.
    const FinanceSummary since = servicetest::await(shop.computeFinance(localMidnight(kDay), std::nullopt));
    // With no end the next day comes in as well, 150 + 1000. With no bounds at all the three
    // completed orders count and the ready one still does not.
    EXPECT_EQ(since.revenue, 1150);
    EXPECT_EQ(servicetest::await(shop.computeFinance()).completedOrders, 3);
}

// The statistics' revenue bars: each completed sale in the bucket of its local day, summed exactly.
TEST_F(ShopControllerTest, SalesPerBucketSumCompletedSalesOnTheirLocalDay)
{
    // The two 1000s lie one second before the first bucket and exactly at the end of the last, so
    // either would show at once. 0.1 and 0.2 share a bucket because in binary their sum is not
    // exactly 0.3.
    su("insert into orders (shop_id, customer_id, status, total, created_at) values"
       " ('{A}', '{U}', 'completed', 0.1, '2026-03-10T00:00:00+04:00'),"
       " ('{A}', '{U}', 'completed', 0.2, '2026-03-10T23:59:59+04:00'),"
       // 9 March 23:00 in Dubai, though the 10th in UTC.
       " ('{A}', '{U}', 'completed', 7, '2026-03-09T19:00:00Z'),"
       " ('{A}', '{U}', 'completed', 12.5, '2026-03-04T00:00:00+04:00'),"
       " ('{A}', '{U}', 'completed', 1000, '2026-03-03T23:59:59+04:00'),"
       " ('{A}', '{U}', 'completed', 1000, '2026-03-11T00:00:00+04:00'),"
       " ('{A}', '{U}', 'ready', 999, '2026-03-10T12:00:00+04:00')");
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    // Seven buckets of one day, 4 to 10 March. The reference time is noon, yet the last bucket
    // takes the sale of 23:59:59, so it runs to the end of the day.
    const QList<ChartRange> ranges = chartRanges(ChartPeriod::day, QDateTime(kDay, QTime(12, 0)));
    // Oldest first, with a zero for a day without sales so that positions match the ranges: 12.5
    // on the 4th, 7 on the 9th.
    EXPECT_EQ(servicetest::await(shop.salesPerBucket(shopA.id, ranges)),
              (QList<Decimal>{12.5_dec, 0_dec, 0_dec, 0_dec, 0_dec, 7_dec, 0.3_dec}));
    EXPECT_TRUE(servicetest::await(shop.salesPerBucket(shopA.id, {})).isEmpty());
}

TEST_F(ShopControllerTest, RankingsCountAnOrderOnItsLocalDay)
{
    // Local time is +04:00: the first order is on D here but on D-1 in UTC, the last on D+1 here
    // but on D in UTC.
    su("insert into orders (id, shop_id, customer_id, status, total, credit_amount, created_at) values"
       " ('00000000-0000-4000-8000-000000000001', '{A}', '{U}', 'completed', 100, 0, "
       "'2026-03-10T00:30:00+04:00'),"
       " ('00000000-0000-4000-8000-000000000002', '{A}', '{U}', 'completed', 50, 0, "
       "'2026-03-10T23:59:59+04:00'),"
       " ('00000000-0000-4000-8000-000000000003', '{A}', '{U}', 'completed', 1000, 0, "
       "'2026-03-11T00:00:00+04:00');"
       "insert into order_items (order_id, product_name_ar, product_name_fr, unit_type, quantity, unit_price,"
       "                         subtotal, profit) values"
       " ('00000000-0000-4000-8000-000000000001', 'a', 'a', 'par_unite', 2, 50, 100, 5),"
       " ('00000000-0000-4000-8000-000000000002', 'b', 'b', 'par_unite', 1, 50, 50, 10),"
       " ('00000000-0000-4000-8000-000000000003', 'c', 'c', 'par_unite', 1, 1000, 1000, 10)");
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    const QList<TopCustomerStat> day =
        servicetest::await(shop.topCustomers(localMidnight(kDay), localMidnight(kDay)));
    ASSERT_EQ(day.size(), 1);
    // One entry per customer: both orders of the day are merged, 100 + 50, and the 1000 of the
    // next midnight is left to the next call.
    EXPECT_EQ(day[0].totalPurchases(), 150_dec);
    EXPECT_EQ(day[0].ordersCount(), 2);
    const QList<TopCustomerStat> next = servicetest::await(
        shop.topCustomers(localMidnight(kDay.addDays(1)), QDateTime(kDay.addDays(1), QTime(23, 0))));
    ASSERT_EQ(next.size(), 1);
    EXPECT_EQ(next[0].totalPurchases(), 1000_dec);
    EXPECT_EQ(next[0].ordersCount(), 1);

    const QList<TopProductStat> products =
        servicetest::await(shop.topProducts(localMidnight(kDay), localMidnight(kDay)));
    QStringList names;
    for (const TopProductStat &p : products)
        names << p.nameFr();
    // Product a leads on quantity, 2 to 1, and on subtotal, 100 to 50, so the expected order holds
    // whichever of them ranks.
    EXPECT_EQ(names, (QStringList{"a", "b"}));
    // In UTC the first order was made at 20:30 on the 9th, so grouping by UTC days would list
    // product a here.
    const QDateTime before = localMidnight(kDay.addDays(-1));
    EXPECT_TRUE(servicetest::await(shop.topProducts(before, before)).isEmpty());
}

// A return writes a negative debt row just as a repayment does. The figures must tell them apart,
// or goods handed back would look like money taken in.
TEST_F(ShopControllerTest, ACreditSaleReturnedIsNoCashReceivedButARepaymentIs)
{
    su("update shop_customers set credit_enabled = true, credit_limit = 2000 where customer_id = '{U}'");
    const QString sale =
        one("insert into orders (shop_id, customer_id, status, total, credit_amount, is_credit)"
            " values ('{A}', '{U}', 'preparing', 500, 500, true) returning id::text");
    su("insert into debts (customer_id, shop_id, amount, description) values"
       " ('{U}', '{A}', 500, 'credit_purchase'), ('{U}', '{A}', 100, 'manual_debt')");
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.returnOrder(sale, QString::fromUtf8("abîmé")));
    // The return cancels the credit with a row of its own and leaves the original 500 in place,
    // which is why the debt added below stays 500 + 100.
    ASSERT_EQ(one("select count(*)::text from debts where amount = -500"), "1");
    servicetest::await(shop.recordManualPayment(customer.id, 40_dec));

    const QDateTime today(clock.now().date(), QTime(0, 0));
    const FinanceSummary f = servicetest::await(shop.computeFinance(today, today));
    EXPECT_EQ(f.revenue, 0);
    EXPECT_EQ(f.debtAdded, 600);
    // Only the payment: counting the -500 of the return would make this 540, and the cash received
    // with it.
    EXPECT_EQ(f.debtSettled, 40);
    EXPECT_EQ(f.cashReceived, 40);
}

// The replies are scripted here, so the request body can be inspected and malformed answers tried.
// The outcome must be either whole figures or an exception.
TEST(ShopFinanceRequests, BoundsCarryTheOffsetOneRequestSumsAllAndAFailedOrBadAnswerFailsTheFigures)
{
    kit::ScopedClock scoped(nullptr);
    servicetest::ScriptedBackend scripted;
    scripted.start(QStringLiteral("00000000-0000-4000-8000-0000000000aa"));
    const QByteArray good = R"({"revenue":80,"completed_orders":2,"credit":0,"gross_profit":4,"expenses":12.5,
                                "inventory_loss":7.25,"debt_added":115,"debt_settled":5})";
    // The handler captures both variables by reference, so each step below changes the reply by
    // assigning to them, without installing a new handler.
    QByteArray answer;
    bool failing = false;
    scripted.server.handler = [&](const testsupport::RecordedRequest &request) {
        using testsupport::ScriptedResponse;
        if (!failing && request.path().endsWith("/rpc/shop_finance_summaries"))
            return ScriptedResponse::json(200, answer);
        return ScriptedResponse::json(500, R"({"message":"down"})");
    };
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    const QDateTime day(kDay, QTime(0, 0));
    answer = '[' + good + ']';
    const FinanceSummary summary = servicetest::await(shop.computeFinance(day, day));
    EXPECT_EQ(summary.revenue, 80);
    EXPECT_EQ(summary.completedOrders, 2);
    EXPECT_EQ(summary.grossProfit, 4);
    EXPECT_EQ(summary.expenses, 12.5_dec);
    EXPECT_EQ(summary.inventoryLoss, 7.25_dec);
    // The reply carries no net figure; it is derived from the others: 4 - 12.5 - 7.25 = -15.75.
    EXPECT_EQ(summary.netProfit, 4_dec - 12.5_dec - 7.25_dec);
    EXPECT_EQ(summary.debtAdded, 115);
    EXPECT_EQ(summary.debtSettled, 5);
    EXPECT_EQ(summary.cashReceived, 85);

    // One request: the instants carry the offset, the dated records take the days.
    ASSERT_EQ(scripted.server.requests.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(scripted.server.requests.first().body).object();
    const QJsonObject period = body.value("p_periods").toArray().first().toObject();
    EXPECT_EQ(period.value("from").toString(), "2026-03-10T00:00:00.000+04:00");
    // The instant is exclusive and so falls on the 11th, while last_day below is inclusive and
    // stays on the 10th.
    EXPECT_EQ(period.value("before").toString(), "2026-03-11T00:00:00.000+04:00");
    EXPECT_EQ(period.value("first_day").toString(), "2026-03-10");
    EXPECT_EQ(period.value("last_day").toString(), "2026-03-10");
    // Open sides are sent as nothing.
    servicetest::await(shop.computeFinance(day, std::nullopt));
    const QJsonObject open = QJsonDocument::fromJson(scripted.server.requests.last().body)
                                 .object()
                                 .value("p_periods")
                                 .toArray()
                                 .first()
                                 .toObject();
    // QJsonValue::isNull is false for a missing key, so these lines require the key to be present
    // with an explicit null.
    EXPECT_TRUE(open.value("before").isNull());
    EXPECT_TRUE(open.value("last_day").isNull());

    // The chart buckets: every period in the one request, answered in order.
    answer = '[' + good + ',' + QByteArray(good).replace("\"revenue\":80", "\"revenue\":0.3") + ']';
    // Both periods are the same and only the second reply has a revenue of 0.3, so the check on
    // two[1] shows that answers are matched by position.
    const QList<FinanceSummary> two = servicetest::await(shop.computeFinances({{day, day}, {day, day}}));
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[1].revenue, 0.3_dec);

    // A period whose figures were not read, or not read whole, has no figures: none is shown as
    // complete.
    for (const QByteArray &bad :
         {QByteArray("[]"), '[' + good + ',' + good + ']', QByteArray(R"({"revenue":1})"),
          '[' + QByteArray(good).replace("12.5", "\"x\"") + ']', '[' + QByteArray(good).replace("115", "null") + ']',
          '[' + QByteArray(good).replace("\"completed_orders\":2,", "") + ']'}) {
        // In order: no row for the period, two rows for one, an object in place of the array, text
        // for a number, null for a number, and a missing field. None may pass as a zero.
        answer = bad;
        EXPECT_THROW(servicetest::await(shop.computeFinance(day, day)), std::exception) << bad.constData();
    }
    failing = true;
    EXPECT_THROW(servicetest::await(shop.computeFinance(day, day)), std::exception);
    scripted.settle();
}

// The dashboard's stock figures are counted by the database as of the shop's own day: a week
// ahead in stock only, the value at cost of what is in stock.
TEST_F(ShopControllerTest, ExpiringSoonRunsFromTodayToSevenDaysAheadInStockOnly)
{
    // Hides the fixture's clock. It is declared before the scope that points to it, so it is
    // destroyed later. The afternoon hour checks that a product expiring today still counts.
    kit::ManualClock clock(QDateTime(kDay, QTime(15, 30)));
    kit::ScopedClock scoped(&clock);
    const QString day = kDay.toString(Qt::ISODate);
    // Around the window: today and +7 days are in, -1 and +8 are out, and so are a product with no
    // stock, one with no expiry date and one of the other shop.
    su(QStringLiteral(
           "insert into products (shop_id, name_ar, name_fr, price, stock, capital_cost, expiry_date)"
           " values ('{A}', 'week', 'week', 1, 1, 2, date '%1' + 7),"
           " ('{A}', 'today', 'today', 1, 0.5, 4, date '%1'),"
           " ('{A}', 'eight', 'eight', 1, 1, 0, date '%1' + 8),"
           " ('{A}', 'yesterday', 'yesterday', 1, 1, 0, date '%1' - 1),"
           " ('{A}', 'empty', 'empty', 1, 0, 0, date '%1'),"
           " ('{A}', 'none', 'none', 1, 3, 10, null),"
           " ('{B}', 'other', 'other', 1, 5, 7, date '%1')")
           .arg(day));
    ShopController *shop = startController(false);
    QStringList ids;
    for (const ProductModel &p : servicetest::await(shop->expiringSoon()))
        ids << p.nameFr();
    EXPECT_EQ(ids, (QStringList{"today", "week"}));
    EXPECT_EQ(shop->expiringSoonCount(), 2);
    // Stock times cost: 1 x 2 + 0.5 x 4 + 3 x 10. The product without an expiry date counts, the
    // other shop's 5 x 7 does not.
    EXPECT_EQ(shop->stockValue(), 2 + 2 + 30);
    // Signing in read none of the lists a screen shows.
    EXPECT_TRUE(shop->products().isEmpty());
    EXPECT_FALSE(shop->wants(ShopList::Products));
}

// The totals join two sources: app clients come as ready counts, offline customers are counted
// from the loaded list. Both are set by hand here, so no read is needed.
TEST(ShopFinanceFigures, DebtCountsIgnoreNegativeBalancesAndSettledNeedsHistory)
{
    const auto offline = [](Decimal balance, bool history) {
        OfflineCustomerModel::Fields f;
        f.balance = balance;
        f.hasDebtHistory = history;
        return OfflineCustomerModel(f);
    };
    // The app clients as the backend counts them (50 owed, one settled at -10, two with no book).
    ShopCounters counted;
    counted.clients = 4;
    counted.clientsInDebt = 1;
    counted.clientsSettled = 1;
    counted.clientsOwed = 50_dec;
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    shop.counters = std::optional(counted);
    shop.offlineCustomers =
        QList<OfflineCustomerModel>{offline(20_dec, true), offline(0_dec, true), offline(-5_dec, true)};
    // 50 + 20: the offline balance of -5 must not lower what the others owe.
    EXPECT_EQ(shop.totalOutstandingDebt(), 70_dec);
    EXPECT_EQ(shop.customersInDebt(), 2);
    // One app client, plus the two offline customers at 0 and -5 who have a debt history.
    EXPECT_EQ(shop.customersSettled(), 3);
    EXPECT_EQ(shop.totalCustomers(), 7);

    // Many small balances: a sum in binary drifts off the cent (0.1 + 0.2 + ... is not 0.3 + ...).
    QList<OfflineCustomerModel> manyOffline;
    for (int i = 0; i < 1000; ++i)
        manyOffline.append(offline(0.2_dec, true));
    // The controller was given a copy, so the changed value has to be assigned again. The new sum
    // is 100 + 1000 x 0.2 = 300.
    counted.clientsOwed = 100_dec;
    shop.counters = std::optional(counted);
    shop.offlineCustomers = manyOffline;
    EXPECT_EQ(shop.totalOutstandingDebt(), 300_dec);
    EXPECT_EQ(Fmt::exact(shop.totalOutstandingDebt()), QStringLiteral("300"));
}

} // namespace

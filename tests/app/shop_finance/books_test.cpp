// Expenses, stock losses and rankings: writes against the gateway, request shapes and reader
// failures against a scripted server.
#include "shop_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace shoptest;

namespace {

QJsonObject lastBody(const servicetest::ScriptedBackend &scripted, const QByteArray &pathEnd)
{
    QJsonObject body;
    for (const testsupport::RecordedRequest &r : scripted.server.requests) {
        if (r.path().endsWith(pathEnd))
            body = QJsonDocument::fromJson(r.body).object();
    }
    return body;
}

TEST(ShopBooksRequests, RankingsSendLocalDayBoundsAndDefaultsAndKeepTheBackendsOrder)
{
    kit::ScopedClock scoped(nullptr);
    servicetest::ScriptedBackend scripted;
    scripted.start(QStringLiteral("00000000-0000-4000-8000-0000000000aa"));
    QByteArray answer = R"([{"customer_name":"Zed","total_purchases":9,"orders_count":2},
                            {"customer_name":null,"is_offline":true,"offline_customer_id":"o1"}])";
    scripted.server.handler = [&](const testsupport::RecordedRequest &) {
        return testsupport::ScriptedResponse::json(200, answer);
    };
    ShopController shop;
    const QList<TopCustomerStat> customers =
        servicetest::await(shop.topCustomers(QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
                                             QDateTime(QDate(2026, 3, 15), QTime(23, 50)), "all", "all", 5));
    EXPECT_EQ(lastBody(scripted, "/rpc/top_customers_by_purchases"), (QJsonObject{{"p_start", "2026-03-01T00:00:00.000+04:00"},
                                                                                  {"p_end", "2026-03-16T00:00:00.000+04:00"},
                                                                                  {"p_payment", "all"},
                                                                                  {"p_kind", "all"},
                                                                                  {"p_limit", 5}}));
    ASSERT_EQ(customers.size(), 2);
    EXPECT_EQ(customers[0].customerName(), "Zed");
    EXPECT_EQ(customers[1].customerName(), "");
    EXPECT_TRUE(customers[1].isOffline());

    answer = "[]";
    EXPECT_TRUE(servicetest::await(shop.topProducts(QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
                                                    QDateTime(QDate(2026, 3, 2), QTime(0, 0))))
                    .isEmpty());
    EXPECT_EQ(lastBody(scripted, "/rpc/top_products_by_sales"),
              (QJsonObject{
                  {"p_start", "2026-03-01T00:00:00.000+04:00"},
                  {"p_end", "2026-03-03T00:00:00.000+04:00"},
                  {"p_payment", "all"},
                  {"p_limit", 50}}));
    answer = R"({"rows":[]})";
    EXPECT_THROW(
        servicetest::await(shop.topCustomers(QDateTime::currentDateTime(), QDateTime::currentDateTime())),
        std::exception);
    scripted.settle();
}

TEST(ShopBooksRequests, ArchivingALossWritesNoStampAndOrdersReadersSwallowFailures)
{
    kit::ScopedClock scoped(nullptr);
    servicetest::ScriptedBackend scripted;
    scripted.start(QStringLiteral("00000000-0000-4000-8000-0000000000aa"));
    scripted.server.handler = [](const testsupport::RecordedRequest &request) {
        if (request.method == "PATCH")
            return testsupport::ScriptedResponse::json(200, "[]");
        return testsupport::ScriptedResponse::json(500, R"({"message":"down"})");
    };
    ShopController shop;
    servicetest::await(shop.archiveLoss("l1", true));
    EXPECT_EQ(lastBody(scripted, "/inventory_losses"), (QJsonObject{{"is_archived", true}}));
    EXPECT_TRUE(servicetest::await(shop.getCustomerOrders("u1")).isEmpty());
    EXPECT_THROW(servicetest::await(shop.getClientDebts("u1")), std::exception);
    EXPECT_THROW(servicetest::await(shop.getCustomerPayments("u1")), std::exception);
    EXPECT_THROW(servicetest::await(shop.getCustomerLogs("u1")), std::exception);
    scripted.settle();
}

TEST_F(ShopControllerTest, ExpensesKeepTheirLocalDateAndCancelledOnesLeaveEveryRead)
{
    ShopController shop;
    // 02:00 in Dubai is still the previous day in UTC; the local date is stored.
    servicetest::await(shop.addExpense(25, "rent", QDateTime(QDate(2026, 3, 10), QTime(2, 0)), "d", "Rent"));
    const QString receipt = QStringLiteral("http://127.0.0.1/storage/v1/object/public/payment-receipts/s/r.jpg");
    servicetest::await(
        shop.addExpense(5, "other", QDateTime(QDate(2026, 3, 10), QTime(23, 30)), "", "Tea", receipt));
    EXPECT_EQ(one("select string_agg(name || '/' || expense_date || '/' || coalesce(receipt_url, '~'), ',' "
                  "order by name) from shop_expenses"),
              "Rent/2026-03-10/~,Tea/2026-03-10/" + receipt);
    const QString rent = one("select id::text from shop_expenses where name = 'Rent'");
    const QString tea = one("select id::text from shop_expenses where name = 'Tea'");
    clock.setNow(QDateTime(QDate(2026, 3, 11), QTime(8, 0)));
    servicetest::await(shop.archiveExpense(rent, true));
    servicetest::await(shop.archiveExpense(rent, false));
    EXPECT_EQ(
        one("select is_archived || '/' || (updated_at = '2026-03-11T08:00:00+04:00') from shop_expenses "
            "where name = 'Rent'"),
        "false/true");
    servicetest::await(shop.updateExpense(rent, {{"amount", 30}}));
    servicetest::await(shop.undoExpense(tea));
    // Shop B's id changes nothing of A's rows.
    su("insert into shop_expenses (shop_id, name, amount, expense_date) values ('{B}', 'B', 1, "
       "'2026-03-10')");
    servicetest::await(shop.undoExpense(one("select id::text from shop_expenses where name = 'B'")));
    EXPECT_EQ(one("select is_deleted from shop_expenses where name = 'B'"), "false");
    const QList<ExpenseModel> expenses = servicetest::await(shop.loadExpenses());
    ASSERT_EQ(expenses.size(), 1);
    EXPECT_EQ(expenses[0].amount(), 30);
}

TEST_F(ShopControllerTest, ALossAndItsUndoLeaveTheProductsWithTheBackendsStock)
{
    const QString milk = one("insert into products (shop_id, name_ar, name_fr, price, stock, capital_cost) "
                             "values ('{A}', 'm', 'Milk', 10, 8, 6) returning id::text");
    ShopController shop;
    servicetest::await(shop.recordLoss(milk, "expiry", QDateTime(QDate(2026, 3, 10), QTime(1, 0)), 3));
    ASSERT_EQ(shop.products().size(), 1);
    EXPECT_EQ(shop.products()[0].stock(), 5);
    const QList<LossModel> losses = servicetest::await(shop.loadLosses());
    ASSERT_EQ(losses.size(), 1);
    EXPECT_EQ(one("select loss_date::text from inventory_losses"), "2026-03-10");
    servicetest::await(shop.archiveLoss(losses[0].id(), true));
    EXPECT_EQ(servicetest::await(shop.loadLosses()).size(), 1);
    servicetest::await(shop.undoLoss(losses[0].id()));
    EXPECT_EQ(shop.products()[0].stock(), 8);
    EXPECT_TRUE(servicetest::await(shop.loadLosses()).isEmpty());
}

} // namespace

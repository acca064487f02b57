// The measuring shops of backend/seed/large.sql (scripts/backend seed --large, bench/app): each
// owner signs in with its PIN and sees, through the gateway and its row rules, exactly its own
// rows at the promised sizes; loading again replaces the shops and keeps the customers.
#include "backend_fixture.h"
#include "demo_data.h"

#include <gtest/gtest.h>

#include <QFile>

namespace seedtest {

namespace {

// Returns void because ASSERT_TRUE may only be used in a void function. A failed open ends this
// helper alone: the test is marked failed, yet its caller carries on with its next line.
void loadLargeShops()
{
    // The directory macro must expand to a string literal, since it is joined to the path at
    // compile time. The script is thus found in the source tree, whatever directory the test runs
    // from.
    QFile file(QStringLiteral(KORVANI_SOURCE_DIR "/backend/seed/large.sql"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    testsupport::Backend::instance().sql(QString::fromUtf8(file.readAll()));
}

// What one shop must hold after a load. The owner's username doubles as the login name and the
// trace label.
struct Shape
{
    const char *username;
    int customers, products, orders;
};

// The whole-table counts of the reload test are sums over both entries: 20000 + 200 = 20200 orders
// and 5000 + 50 = 5050 customer links. Change a size here and those numbers must change too.
const Shape kShops[] = {{"bench_large", 5000, 5000, 20000}, {"bench_small", 50, 50, 200}};

// Both owners share one PIN, so the username alone picks the shop. The status check is an EXPECT
// because a function that returns a value cannot use ASSERT; the response body is printed when the
// login is refused.
QString signedIn(const char *username)
{
    const Reply r = login(QString::fromLatin1(username), QStringLiteral("246810"));
    EXPECT_EQ(r.status, 200) << r.body.constData();
    return accessTokenOf(r);
}

// Takes the first column of the first row whatever its name, so a query needs no alias. The query
// must return at least one row, which a count(*) without group by does even when nothing matches.
int scalar(const QString &query)
{
    return testsupport::Backend::instance().sql(query).at(0).toObject().begin().value().toInt();
}

} // namespace

TEST(LargeShops, EachOwnerSeesItsOwnRowsAtTheirSizes)
{
    // Starts from a reset database, so that rows left by another test cannot add to the counts.
    testsupport::Backend::instance().resetDatabase();
    loadLargeShops();
    // Both shops are loaded before either is read, so exact sizes test separation as well as
    // completeness: an owner who also saw the other shop's orders would get 20200 instead of 20000
    // or 200.
    for (const Shape &shop : kShops) {
        SCOPED_TRACE(shop.username);
        const QString token = signedIn(shop.username);
        EXPECT_EQ(rows(token, QStringLiteral("shop_customers?select=id")).size(), shop.customers);
        EXPECT_EQ(rows(token, QStringLiteral("products?select=id")).size(), shop.products);
        EXPECT_EQ(rows(token, QStringLiteral("orders?select=id")).size(), shop.orders);
        // Every list a shop screen shows has rows.
        for (const char *table : {"debts", "payment_proofs", "messages", "shop_expenses", "inventory_losses"})
            EXPECT_GT(rows(token, QStringLiteral("%1?select=id&limit=1").arg(QLatin1String(table))).size(), 0)
                << table;
    }
    // As the procedures would leave them: each order's total is the sum of its lines, a credit
    // order's credit is in the customer's book, no preparation is already overdue.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from public.orders o where o.total <> "
                              "(select sum(i.subtotal) from public.order_items i where i.order_id = o.id)")),
        0);
    // A book entry is matched to an order by customer, shop and exact amount. Orders without
    // credit are left out by the first condition.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from public.orders o where o.credit_amount > 0 and not exists "
                              "(select 1 from public.debts d where d.customer_id = o.customer_id "
                              "and d.shop_id = o.shop_id and d.amount = o.credit_amount)")),
        0);
    // A deadline equal to now() already counts as overdue here, while an order with no deadline is
    // not counted, as a comparison with null is not true.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from public.orders "
                                    "where status = 'preparing' and prep_deadline <= now()")),
              0);
    // Availability must agree with stock in both directions: a product with stock 0 marked
    // available is counted, and so is one with stock 3 marked unavailable.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from public.products where is_available <> (stock > 0)")), 0);
    // The figures the triggers keep are as a recount of the stored rows gives them.
    const QString shops =
        QStringLiteral("(select id from public.users where username in ('bench_large', 'bench_small'))");
    // Each pair holds the query for the kept figures and the one that recounts them from the base
    // rows. EXCEPT compares columns by position, so both lists must keep the same order and
    // compatible types. In the client pair the full join keeps customers who have only orders or
    // only debts, with zeros for the other side; debts of 30 and -10 give owed 30, repaid 10,
    // entries 2.
    const QString kept[][2] = {
        {QStringLiteral("select shop_id, day, completed_total, counted, completed, credit_total, profit_total"
                        " from private.shop_order_days where shop_id in %1"),
         QStringLiteral("select o.shop_id, (o.created_at at time zone 'UTC')::date,"
                        " coalesce(sum(o.total) filter (where o.status = 'completed'), 0),"
                        " count(*) filter (where not o.is_archived"
                        "  or o.status in ('completed', 'cancelled', 'withdrawn')),"
                        " count(*) filter (where o.status = 'completed'),"
                        " coalesce(sum(o.credit_amount) filter (where o.status = 'completed'), 0),"
                        " coalesce(sum(private.order_profit(o.id)) filter (where o.status = 'completed'), 0)"
                        " from public.orders o where o.shop_id in %1 group by 1, 2")},
        {QStringLiteral("select shop_id, customer_id, orders, owed, repaid, entries"
                        " from private.shop_client_figures where shop_id in %1"),
         QStringLiteral("select coalesce(o.shop_id, d.shop_id), coalesce(o.customer_id, d.customer_id),"
                        " coalesce(o.orders, 0), coalesce(d.owed, 0), coalesce(d.repaid, 0),"
                        " coalesce(d.entries, 0)"
                        " from (select shop_id, customer_id, count(*) as orders from public.orders"
                        "  where shop_id in %1 group by 1, 2) o"
                        " full join (select shop_id, customer_id,"
                        "  coalesce(sum(amount) filter (where amount > 0), 0) as owed,"
                        "  coalesce(-sum(amount) filter (where amount < 0), 0) as repaid,"
                        "  count(*) as entries from public.debts where shop_id in %1 group by 1, 2) d"
                        " on d.shop_id = o.shop_id and d.customer_id = o.customer_id")},
        {QStringLiteral("select shop_id, day, on_credit, product_id, sold_name_ar, quantity, amount, orders,"
                        " sold_name_fr, photo_url from private.shop_product_days where shop_id in %1"),
         QStringLiteral("select o.shop_id, (o.created_at at time zone 'UTC')::date, o.credit_amount > 0,"
                        " i.product_id, case when i.product_id is null then i.product_name_ar end,"
                        " sum(i.quantity), sum(i.subtotal), count(distinct o.id),"
                        " max(i.product_name_fr) filter (where i.product_id is null), max(i.photo_url)"
                        " from public.orders o join public.order_items i on i.order_id = o.id"
                        " where o.shop_id in %1 and o.status = 'completed' group by 1, 2, 3, 4, 5")}};
    // The two EXCEPTs give the difference in both directions: kept rows that no recount yields,
    // and recounted rows that were not kept. One wrong figure therefore counts as 2, once from
    // each side. EXCEPT treats nulls as equal, so empty names and photos do not show up as
    // differences. The shops subquery is put into both texts first, and those texts then fill the
    // outer query.
    for (const auto &[stored, recount] : kept) {
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from ((%1 except %2) union all (%2 except %1)) x")
                             .arg(stored.arg(shops), recount.arg(shops))),
                  0)
            << stored.toStdString();
    }
}

// Loads twice without a reset in between, so the second run of the script meets the rows of the
// first.
TEST(LargeShops, LoadingAgainReplacesTheShopsAndKeepsTheCustomers)
{
    auto &backend = testsupport::Backend::instance();
    backend.resetDatabase();
    loadLargeShops();
    // The owner's id serves as the mark of the account row: a different id after the second load
    // shows that the row was made anew and not updated in place.
    const QString before =
        backend.sql(QStringLiteral("select id from public.users where username = 'bench_large'"))
            .at(0)["id"]
            .toString();
    loadLargeShops();
    const QString after =
        backend.sql(QStringLiteral("select id from public.users where username = 'bench_large'"))
            .at(0)["id"]
            .toString();
    EXPECT_NE(before, after);
    // The escaped underscore matches only itself, where a bare one would match any character. The
    // dot keeps the owner's own name, bench_large, out of the count. Customers added a second time
    // would bring it to 10000.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from public.users where username like 'bench\\_large.%'")),
        5000);
    // These counts span whole tables with no shop filter, so rows left from the first load would
    // show even if they belonged to no current shop. The 40400 lines are two per order on average.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from public.orders")), 20200);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from public.order_items")), 40400);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from public.shop_customers")), 5050);
    // Signs in only after the second load, because the owner's account now has another id.
    const QString token = signedIn("bench_large");
    EXPECT_EQ(rows(token, QStringLiteral("orders?select=id")).size(), 20000);
}

} // namespace seedtest

// Figures worked out on the client from read rows: the stock expired and not yet written off, and
// the average basket of a period. Exact decimals throughout.
#include "data/models/finance_summary.h"
#include "data/models/pending_expiry.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The name doubles as the id, so tests can compare results by readable names. Expiry is stored as
// midnight at the start of the given day, in local time; without a date the field stays unset.
ProductModel shelfItem(const QString &name, Decimal stock, Decimal capitalCost, std::optional<QDate> expiry)
{
    ProductModel::Fields f;
    f.id = name;
    f.nameAr = f.nameFr = name;
    f.stock = stock;
    f.capitalCost = capitalCost;
    if (expiry)
        f.expiryDate = QDateTime(*expiry, QTime(0, 0));
    return ProductModel(f);
}

TEST(PendingExpiry, KeepsExpiredStockWithinThePeriod)
{
    // Late in the day: what expired yesterday is pending, what expires today is not yet.
    const QDateTime now(QDate(2026, 3, 10), QTime(22, 30));
    const QDate today = now.date();
    const QList<ProductModel> products{
        shelfItem(QStringLiteral("today"), 5_dec, 10_dec, today),
        shelfItem(QStringLiteral("yesterday"), 5_dec, 10_dec, today.addDays(-1)),
        shelfItem(QStringLiteral("empty"), 0_dec, 10_dec, today.addDays(-1)),
        shelfItem(QStringLiteral("lastMonth"), 2_dec, 10_dec, today.addDays(-40)),
        shelfItem(QStringLiteral("never"), 2_dec, 10_dec, std::nullopt),
    };
    // Runs from 4 March 00:00 to 10 March 23:59:59. Yesterday, 9 March, falls inside; lastMonth,
    // 40 days back, is 29 January and falls outside.
    const DateRange week{QDateTime(today.addDays(-6), QTime(0, 0)), QDateTime(today, QTime(23, 59, 59))};
    struct Case
    {
        // Without a range, expired stock counts however old it is: 5 x 10 + 2 x 10 = 70. The week
        // leaves only yesterday's 5 x 10 = 50.
        std::optional<DateRange> range;
        QStringList pending;
        Decimal total;
    } cases[] = {{std::nullopt, {"yesterday", "lastMonth"}, 70_dec}, {week, {"yesterday"}, 50_dec}};
    for (const Case &c : cases) {
        const QList<ProductModel> pending = pendingExpired(products, c.range, now);
        QStringList ids;
        for (const ProductModel &p : pending)
            ids << p.id();
        // Compares order as well as content: the result must keep the order of the products passed
        // in.
        EXPECT_EQ(ids, c.pending);
        EXPECT_EQ(pendingExpiryTotal(pending), c.total);
    }
}

// An item is worth stock times capital cost, so 0.25 of a unit at 40 gives 10. Three at 0.1 must
// equal exactly 0.3, where binary doubles give 0.30000000000000004.
TEST(PendingExpiry, IsWorthItsStockAtItsCapitalCost)
{
    const QDate expired(2026, 1, 1);
    struct Case
    {
        const char *what;
        Decimal stock, cost, value;
    } cases[] = {
        {"whole units", 3_dec, 12.5_dec, 37.5_dec},
        {"weighed stock", 0.25_dec, 40_dec, 10_dec},
        {"tenths that binary misses", 3_dec, 0.1_dec, 0.3_dec},
        {"no cost recorded", 7_dec, 0_dec, 0_dec},
    };
    QList<ProductModel> all;
    Decimal sum;
    for (const Case &c : cases) {
        const ProductModel product = shelfItem(QString::fromLatin1(c.what), c.stock, c.cost, expired);
        EXPECT_EQ(pendingExpiryValue(product), c.value) << c.what;
        all.append(product);
        sum += c.value;
    }
    // The total must match the expected values added up: 37.5 + 10 + 0.3 + 0 = 47.8.
    EXPECT_EQ(pendingExpiryTotal(all), sum);
    // An empty list totals zero.
    EXPECT_EQ(pendingExpiryTotal({}), 0_dec);
}

// Zero orders must give an average of zero even with 150 of revenue, since there is nothing to
// divide by. Otherwise it is plain division: 300 over 4 orders is 75, and 0.3 over 3 is exactly
// 0.1.
TEST(FinanceSummary, AverageBasketIsTheRevenuePerCompletedOrder)
{
    struct Case
    {
        const char *what;
        Decimal revenue;
        int orders;
        Decimal average;
    } cases[] = {
        {"no order", 0_dec, 0, 0_dec},          {"revenue without an order", 150_dec, 0, 0_dec},
        {"one order", 112.5_dec, 1, 112.5_dec}, {"an even split", 300_dec, 4, 75_dec},
        {"tenths", 0.3_dec, 3, 0.1_dec},
    };
    for (const Case &c : cases) {
        // Starts fresh for each case, with only the two inputs of the average set.
        FinanceSummary f;
        f.revenue = c.revenue;
        f.completedOrders = c.orders;
        EXPECT_EQ(f.averageBasket(), c.average) << c.what;
    }
}

} // namespace

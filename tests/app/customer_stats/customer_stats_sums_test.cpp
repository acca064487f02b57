// The customer's debt chart on its own: what each bucket adds up, exactly, without the screen.
#include "presentation/controllers/customer/customer_stats.h"

#include <gtest/gtest.h>

namespace {

// Checks CustomerStats::sumDebts against seven day buckets. entry builds a debt with just a shop,
// a signed amount and a time; each case passes such debts with the ranges from chartRanges and
// compares the returned bars in one go, oldest day first.
DebtModel entry(Decimal amount, const QDateTime &at)
{
    DebtModel::Fields f;
    f.shopId = QStringLiteral("s1");
    f.amount = amount;
    f.createdAt = at;
    return DebtModel(f);
}

TEST(CustomerStatsSums, EachBucketAddsTheDebtTakenOnItsLocalDays)
{
    // With now on 10 March the seven ranges run from 4 to 10 March, so bar 0 is the 4th, bar 1 the
    // 5th and bar 6 today.
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    const QList<ChartRange> days = chartRanges(ChartPeriod::day, now);
    struct Case
    {
        const char *what;
        QList<DebtModel> debts;
        QList<double> bars;
    } cases[] = {
        {"nothing owed", {}, {0, 0, 0, 0, 0, 0, 0}},
        {"tenths that binary misses",
         {entry(0.1_dec, QDateTime(QDate(2026, 3, 10), QTime(8, 0))),
          entry(0.2_dec, QDateTime(QDate(2026, 3, 10), QTime(9, 0)))},
         {0, 0, 0, 0, 0, 0, 0.3}},
        {"repayments and zero entries never count",
         {entry(50_dec, QDateTime(QDate(2026, 3, 5), QTime(8, 0))),
          entry(-50_dec, QDateTime(QDate(2026, 3, 5), QTime(9, 0))),
          entry(0_dec, QDateTime(QDate(2026, 3, 6), QTime(9, 0)))},
         {0, 50, 0, 0, 0, 0, 0}},
        {"outside the period",
         {entry(9_dec, QDateTime(QDate(2026, 3, 3), QTime(23, 59))),
          entry(9_dec, QDateTime(QDate(2026, 3, 11), QTime(0, 0)))},
         {0, 0, 0, 0, 0, 0, 0}},
        // The program runs four hours east of UTC: 20:00 UTC is the next local day.
        {"a UTC stamp on its local day",
         {entry(12.5_dec, QDateTime(QDate(2026, 3, 3), QTime(20, 0), Qt::UTC))},
         {12.5, 0, 0, 0, 0, 0, 0}},
    };
    // The bars are compared as exact doubles: adding 0.1 and 0.2 in binary gives
    // 0.30000000000000004 and would fail against 0.3, so the sum has to be made in Decimal before
    // it is converted.
    for (const Case &c : cases)
        EXPECT_EQ(CustomerStats::sumDebts(days, c.debts), c.bars) << c.what;
}

} // namespace

// The chart buckets of every period kind and how instants fall into them. The program runs with
// TZ=Asia/Dubai, four hours east of UTC.
#include "core/utils/chart_buckets.h"
#include "core/utils/date_range.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Builds a time in the program's local zone, so midnight here is midnight in Dubai, 20:00 UTC the
// day before.
QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

QStringList labelsOf(const QList<ChartRange> &ranges)
{
    QStringList labels;
    for (const ChartRange &range : ranges)
        labels.append(range.label);
    return labels;
}

TEST(ChartRanges, EachPeriodEndsWithTheBucketOfToday)
{
    // Beside the expected borders of the first and last buckets, each case gives a fixed "now", so
    // the result does not depend on the day the test runs.
    struct Case
    {
        const char *what;
        ChartPeriod period;
        MonthLabels months;
        QDateTime now;
        qsizetype count;
        QDateTime firstFrom, lastFrom, lastTo;
        QStringList labels; // all of them, or only the last when one is given
    };
    // Buckets are counted back from the one holding now. Seven days ending on 2 March 2026 start
    // on 24 February, as that month has 28 days. Weeks start on Monday: Sunday 22 March still
    // belongs to the week of the 16th, and seven weeks before that is 26 January. Six months
    // ending in February 2027 cross the year and start in September 2026.
    const Case cases[] = {
        {"day",
         ChartPeriod::day,
         MonthLabels::abbreviated,
         at(2026, 3, 2, 9),
         7,
         at(2026, 2, 24),
         at(2026, 3, 2),
         at(2026, 3, 3),
         {"24/2", "25/2", "26/2", "27/2", "28/2", "1/3", "2/3"}},
        {"week on a Monday",
         ChartPeriod::week,
         MonthLabels::abbreviated,
         at(2026, 3, 16, 8),
         8,
         at(2026, 1, 26),
         at(2026, 3, 16),
         at(2026, 3, 23),
         {"26/1", "2/2", "9/2", "16/2", "23/2", "2/3", "9/3", "16/3"}},
        {"week on a Sunday",
         ChartPeriod::week,
         MonthLabels::abbreviated,
         at(2026, 3, 22, 23, 59),
         8,
         at(2026, 1, 26),
         at(2026, 3, 16),
         at(2026, 3, 23),
         {"16/3"}},
        {"months in February",
         ChartPeriod::month,
         MonthLabels::abbreviated,
         at(2027, 2, 10),
         6,
         at(2026, 9, 1),
         at(2027, 2, 1),
         at(2027, 3, 1),
         {"Sep", "Oct", "Nov", "Déc", "Jan", "Fév"}},
        {"numbered months in February",
         ChartPeriod::month,
         MonthLabels::numeric,
         at(2027, 2, 10),
         6,
         at(2026, 9, 1),
         at(2027, 2, 1),
         at(2027, 3, 1),
         {"9/2026", "10/2026", "11/2026", "12/2026", "1/2027", "2/2027"}},
        {"December rolls into January",
         ChartPeriod::month,
         MonthLabels::abbreviated,
         at(2026, 12, 31, 23),
         6,
         at(2026, 7, 1),
         at(2026, 12, 1),
         at(2027, 1, 1),
         {"Jul", "Aoû", "Sep", "Oct", "Nov", "Déc"}},
        {"years",
         ChartPeriod::year,
         MonthLabels::numeric,
         at(2026, 6, 1),
         5,
         at(2022, 1, 1),
         at(2026, 1, 1),
         at(2027, 1, 1),
         {"2022", "2023", "2024", "2025", "2026"}},
    };
    for (const Case &c : cases) {
        const QList<ChartRange> ranges = chartRanges(c.period, c.now, c.months);
        // Fatal on purpose: first() and last() below need a list that is not empty.
        ASSERT_EQ(ranges.size(), c.count) << c.what;
        EXPECT_EQ(ranges.first().from, c.firstFrom) << c.what;
        EXPECT_EQ(ranges.last().from, c.lastFrom) << c.what;
        EXPECT_EQ(ranges.last().to, c.lastTo) << c.what;
        const QStringList labels = labelsOf(ranges);
        // A single label is compared with the last bucket only; a full list must match in number
        // and order.
        if (c.labels.size() == 1)
            EXPECT_EQ(labels.last(), c.labels.first()) << c.what;
        else
            EXPECT_EQ(labels, c.labels) << c.what;
        // Each bucket ends exactly where the next begins, so no instant can fall between two or
        // into both.
        for (qsizetype i = 1; i < ranges.size(); ++i)
            EXPECT_EQ(ranges.at(i - 1).to, ranges.at(i).from) << c.what << " bucket " << i;
        // The start belongs to the bucket and the end does not; now must lie in the last one.
        EXPECT_TRUE(ranges.last().from <= c.now && c.now < ranges.last().to) << c.what;
    }
}

TEST(ChartRanges, AnInstantAtFromCountsThereAndOneAtToInTheNextBucket)
{
    // The buckets run from 4 to 10 March. Two instants fall on the 9th and two on the 10th, one of
    // them at midnight sharp. 3 March 23:59 is too early and 11 March 00:00 is the end of the last
    // bucket, so neither is counted.
    const QList<ChartRange> ranges = chartRanges(ChartPeriod::day, at(2026, 3, 10, 12));
    const QList<QDateTime> dates{at(2026, 3, 9),         at(2026, 3, 9, 23, 59), at(2026, 3, 10),
                                 at(2026, 3, 3, 23, 59), at(2026, 3, 11),        at(2026, 3, 10, 0, 1)};
    const QList<double> counts = chartCounts(ranges, dates);
    EXPECT_EQ(counts, (QList<double>{0, 0, 0, 0, 0, 2, 2}));
}

TEST(ChartBuckets, AnInstantFallsInTheBucketOfItsLocalDay)
{
    // Its UTC date is the 9th but its local day is the 10th, so it tells bucketing by local day
    // from bucketing by the stored date.
    const QDateTime utc(QDate(2026, 3, 9), QTime(20, 0), Qt::UTC); // 10 March 00:00 in Dubai
    struct Case
    {
        const char *what;
        ChartPeriod period;
        QDateTime now, instant;
        qsizetype bucket;
    };
    // The expected index counts from the oldest bucket, and -1 means none holds the instant. For
    // now in March 2026 the months run from October (0) to March (5), so 31 January falls in 3 and
    // 28 February in 4; the years run from 2022 (0) to 2026 (4).
    const Case cases[] = {
        {"at a day's start", ChartPeriod::day, at(2026, 3, 10, 12), at(2026, 3, 10), 6},
        {"a second before a day's end", ChartPeriod::day, at(2026, 3, 10, 12),
         QDateTime(QDate(2026, 3, 9), QTime(23, 59, 59)), 5},
        {"before the first day", ChartPeriod::day, at(2026, 3, 10, 12), at(2026, 3, 3, 23, 59), -1},
        {"at the last day's end", ChartPeriod::day, at(2026, 3, 10, 12), at(2026, 3, 11), -1},
        {"a UTC instant on the next local day", ChartPeriod::day, at(2026, 3, 10, 12), utc, 6},
        {"a UTC instant a second earlier", ChartPeriod::day, at(2026, 3, 10, 12), utc.addSecs(-1), 5},
        {"the Monday of this week", ChartPeriod::week, at(2026, 3, 22, 23, 59), at(2026, 3, 16), 7},
        {"the Sunday before", ChartPeriod::week, at(2026, 3, 22, 23, 59), at(2026, 3, 15, 23, 59), 6},
        {"the end of a 28-day February", ChartPeriod::month, at(2026, 3, 15), at(2026, 2, 28, 23, 59), 4},
        {"the 1st of March", ChartPeriod::month, at(2026, 3, 15), at(2026, 3, 1), 5},
        {"the 31st of January", ChartPeriod::month, at(2026, 3, 15), at(2026, 1, 31, 12), 3},
        {"the 29th of a leap February", ChartPeriod::month, at(2028, 3, 10), at(2028, 2, 29, 12), 4},
        {"the first year's first day", ChartPeriod::year, at(2026, 6, 1), at(2022, 1, 1), 0},
        {"the day before it", ChartPeriod::year, at(2026, 6, 1), at(2021, 12, 31, 23, 59), -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chartBucketOf(chartRanges(c.period, c.now), c.instant), c.bucket) << c.what;
}

TEST(ChartBuckets, CountsAndSumsLeaveOutWhatNoBucketHolds)
{
    const ChartRange oneDay{at(2026, 3, 10), QStringLiteral("10/3"), at(2026, 3, 11)};
    // The first two instants lie inside the day; the third equals its end and is left out.
    EXPECT_EQ(chartCounts({oneDay}, {at(2026, 3, 10), at(2026, 3, 10, 23, 59), at(2026, 3, 11)}),
              QList<double>{2});
    // No buckets give an empty list, not a list with a zero.
    EXPECT_TRUE(chartCounts({}, {at(2026, 3, 10)}).isEmpty());

    // A type of the test's own: chartSums learns the time and the amount of a row through the two
    // accessors it is given.
    struct Row
    {
        QDateTime at;
        Decimal amount;
    };
    const QList<ChartRange> ranges = chartRanges(ChartPeriod::day, at(2026, 3, 10, 12));
    const QList<Row> rows{
        {at(2026, 3, 10, 8), 0.1_dec},
        {at(2026, 3, 10, 9), 0.2_dec}, // 0.30000000000000004 in binary
        {at(2026, 3, 4), 12.5_dec},
        {at(2026, 3, 3, 23, 59), 1000_dec}, // before the first bucket
        {at(2026, 3, 11), 1000_dec},        // at the last bucket's end
        {at(2026, 3, 5), -2_dec},
        {at(2026, 3, 5, 1), 2_dec},
    };
    // Index 0 is 4 March with 12.5, index 1 is 5 March where -2 and 2 cancel out, and index 6 is
    // 10 March with 0.1 + 0.2. The two rows of 1000 lie outside, so a wrong border would show at
    // once.
    const QList<Decimal> sums = chartSums(ranges, rows, &Row::at, &Row::amount);
    EXPECT_EQ(sums, (QList<Decimal>{12.5_dec, 0_dec, 0_dec, 0_dec, 0_dec, 0_dec, 0.3_dec}));
    // The values become doubles only after the exact sum, which gives 0.3 rather than the drift
    // that adding doubles would bring.
    EXPECT_EQ(chartValues(sums), (QList<double>{12.5, 0, 0, 0, 0, 0, 0.3}));
    // The accessors may also be lambdas. Counting 1 for each row gives 1 in the first bucket,
    // which holds only the row of 4 March.
    EXPECT_EQ(chartSums(ranges, rows, [](const Row &row) { return row.at; },
                        [](const Row &) { return 1_dec; })
                  .first(),
              1_dec);
}

} // namespace

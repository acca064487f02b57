// The chart buckets of every period kind and how instants fall into them.
#include "core/utils/date_range.h"
#include "presentation/screens/shop/dashboard_charts.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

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
        ASSERT_EQ(ranges.size(), c.count) << c.what;
        EXPECT_EQ(ranges.first().from, c.firstFrom) << c.what;
        EXPECT_EQ(ranges.last().from, c.lastFrom) << c.what;
        EXPECT_EQ(ranges.last().to, c.lastTo) << c.what;
        const QStringList labels = labelsOf(ranges);
        if (c.labels.size() == 1)
            EXPECT_EQ(labels.last(), c.labels.first()) << c.what;
        else
            EXPECT_EQ(labels, c.labels) << c.what;
        for (qsizetype i = 1; i < ranges.size(); ++i)
            EXPECT_EQ(ranges.at(i - 1).to, ranges.at(i).from) << c.what << " bucket " << i;
        EXPECT_TRUE(ranges.last().from <= c.now && c.now < ranges.last().to) << c.what;
    }
}

TEST(ChartRanges, AnInstantAtFromCountsThereAndOneAtToInTheNextBucket)
{
    const QList<ChartRange> ranges = chartRanges(ChartPeriod::day, at(2026, 3, 10, 12));
    const QList<QDateTime> dates{at(2026, 3, 9),         at(2026, 3, 9, 23, 59), at(2026, 3, 10),
                                 at(2026, 3, 3, 23, 59), at(2026, 3, 11),        at(2026, 3, 10, 0, 1)};
    const QList<double> counts = ChartsSection::countIn(ranges, dates);
    EXPECT_EQ(counts, (QList<double>{0, 0, 0, 0, 0, 2, 2}));
}

} // namespace

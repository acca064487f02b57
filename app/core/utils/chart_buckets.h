#pragma once

#include "core/utils/date_range.h"
#include "core/utils/decimal.h"

#include <QDateTime>
#include <QList>

#include <functional>
#include <utility>

// Putting dated rows into the buckets of a chart's time axis (see chartRanges).

// The bucket holding `instant` (its `from` included, its `to` not), or -1 when none does.
// Instants are compared as they are: a row's zone never moves it to another bucket.
qsizetype chartBucketOf(const QList<ChartRange> &ranges, const QDateTime &instant);

// Each bucket as the [from, to) span the backend counts in.
QList<std::pair<QDateTime, QDateTime>> chartSpans(const QList<ChartRange> &ranges);

// How many of `instants` fall in each bucket, as the charts take their values.
QList<double> chartCounts(const QList<ChartRange> &ranges, const QList<QDateTime> &instants);

// Each bucket's sum of the rows dated in it: `at` and `amount` read a row (a member or a function).
// Rows outside every bucket count nowhere.
template<typename Row, typename At, typename Amount>
QList<Decimal> chartSums(const QList<ChartRange> &ranges, const QList<Row> &rows, At at, Amount amount)
{
    QList<Decimal> sums(ranges.size());
    for (const Row &row : rows) {
        if (const qsizetype bucket = chartBucketOf(ranges, std::invoke(at, row)); bucket >= 0)
            sums[bucket] += std::invoke(amount, row);
    }
    return sums;
}

// The bars of summed amounts: the charts take doubles, so amounts become them only once summed.
QList<double> chartValues(const QList<Decimal> &sums);

/*
 * Sorts instants into the half-open buckets of a chart axis and turns bucket totals into plottable
 * numbers. Results keep the order of the ranges, so index i in a list of counts or spans belongs
 * to range i.
 */
#include "core/utils/chart_buckets.h"

qsizetype chartBucketOf(const QList<ChartRange> &ranges, const QDateTime &instant)
{
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        // Where one bucket's end is the next one's start, an instant exactly on that border
        // belongs to the later bucket.
        if (ranges.at(i).from <= instant && instant < ranges.at(i).to)
            return i;
    }
    return -1;
}

QList<std::pair<QDateTime, QDateTime>> chartSpans(const QList<ChartRange> &ranges)
{
    QList<std::pair<QDateTime, QDateTime>> spans;
    spans.reserve(ranges.size());
    for (const ChartRange &range : ranges)
        spans.append({range.from, range.to});
    return spans;
}

QList<double> chartCounts(const QList<ChartRange> &ranges, const QList<QDateTime> &instants)
{
    QList<double> counts(ranges.size(), 0.0);
    for (const QDateTime &instant : instants) {
        if (const qsizetype bucket = chartBucketOf(ranges, instant); bucket >= 0)
            counts[bucket] += 1;
    }
    return counts;
}

QList<double> chartValues(const QList<Decimal> &sums)
{
    QList<double> values;
    values.reserve(sums.size());
    for (const Decimal &sum : sums)
        values.append(sum.toDouble());
    return values;
}

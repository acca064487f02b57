/*
 * Turns filter presets into date ranges and chart periods into lists of buckets, both counted in
 * local calendar days. The two kinds of range end differently: a DateRange includes its last
 * second, while a ChartRange stops just before its end. resolvePreset() takes today from the kit
 * clock, whereas chartRanges() is given its present moment by the caller.
 */
#include "core/utils/date_range.h"

#include <kit/clock.h>

namespace {

constexpr qint64 sixDays = 6 * 86'400;

QDateTime startOf(const QDate &day)
{
    return QDateTime(day, QTime(0, 0, 0));
}

QDateTime endOf(const QDate &day)
{
    return QDateTime(day, QTime(23, 59, 59));
}

} // namespace

std::optional<DateRange> resolvePreset(DatePreset preset, const std::optional<DateRange> &custom)
{
    const QDate today = kit::Clock::current().now().toLocalTime().date();
    switch (preset) {
    case DatePreset::all:
        return std::nullopt;
    case DatePreset::today:
        return DateRange{startOf(today), endOf(today)};
    // Today is the seventh day: on the 15th the range starts on the 9th.
    case DatePreset::week:
        // In seconds rather than days, as the range has always been measured.
        return DateRange{startOf(today).addSecs(-sixDays), endOf(today)};
    case DatePreset::month:
        return DateRange{startOf(QDate(today.year(), today.month(), 1)), endOf(today)};
    case DatePreset::custom:
        if (!custom)
            return std::nullopt;
        // Only the dates of the custom range are used; its times of day give way to whole days.
        return DateRange{startOf(custom->start.date()), endOf(custom->end.date())};
    }
    return std::nullopt;
}

bool dateInRange(const QDateTime &date, const std::optional<DateRange> &range)
{
    if (!range)
        return true;
    return !(date < range->start) && !(date > range->end);
}

namespace {

QString dayMonth(const QDate &day)
{
    return QStringLiteral("%1/%2").arg(day.day()).arg(day.month());
}

QString monthLabel(const QDate &first, MonthLabels labels)
{
    static const char16_t *const names[] = {u"Jan", u"Fév", u"Mar", u"Avr", u"Mai", u"Jun",
                                            u"Jul", u"Aoû", u"Sep", u"Oct", u"Nov", u"Déc"};
    if (labels == MonthLabels::numeric)
        return QStringLiteral("%1/%2").arg(first.month()).arg(first.year());
    // The table starts at 0 and months at 1. The date must be valid, since an invalid one has
    // month 0.
    return QString::fromUtf16(names[first.month() - 1]);
}

} // namespace

QList<ChartRange> chartRanges(ChartPeriod period, const QDateTime &now, MonthLabels monthLabels)
{
    const QDate today = now.toLocalTime().date();
    QList<ChartRange> ranges;
    // In each case a bucket ends where the next one starts, so there are no gaps or overlaps. The
    // last bucket runs to the end of its own period, past now.
    switch (period) {
    case ChartPeriod::day:
        for (int i = 0; i < 7; ++i) {
            const QDate day = today.addDays(i - 6);
            ranges.append({startOf(day), dayMonth(day), startOf(day.addDays(1))});
        }
        break;
    case ChartPeriod::week: {
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so a Monday moves by 0 days and a
        // Sunday goes back 6.
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        for (int i = 0; i < 8; ++i) {
            const QDate first = monday.addDays(7 * (i - 7));
            ranges.append({startOf(first), dayMonth(first), startOf(first.addDays(7))});
        }
        break;
    }
    case ChartPeriod::month: {
        const QDate thisMonth(today.year(), today.month(), 1);
        for (int i = 0; i < 6; ++i) {
            // Counting from the first of the month keeps addMonths() from shortening a day such as
            // the 31st. In March 2024 the buckets run from October 2023 to March 2024.
            const QDate first = thisMonth.addMonths(i - 5);
            ranges.append({startOf(first), monthLabel(first, monthLabels), startOf(first.addMonths(1))});
        }
        break;
    }
    case ChartPeriod::year:
        for (int i = 0; i < 5; ++i) {
            // The last step, i = 4, is the current year: 2024 gives 2020 to 2024.
            const QDate first(today.year() + i - 4, 1, 1);
            ranges.append({startOf(first), QString::number(first.year()), startOf(first.addYears(1))});
        }
        break;
    }
    return ranges;
}

#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The period choices of list filters, in the order their chips are shown.
enum class DatePreset { all, today, week, month, custom };

// A period between two local date-times, both included. No range (an empty optional) means no
// date limit.
struct DateRange
{
    QDateTime start;
    QDateTime end;

    friend bool operator==(const DateRange &, const DateRange &) = default;
};

// The range of a preset on the current day of the kit clock: days run from 00:00:00 to 23:59:59
// with no milliseconds. `custom` is read only for DatePreset::custom; without it that gives none,
// as does DatePreset::all.
std::optional<DateRange> resolvePreset(DatePreset preset, const std::optional<DateRange> &custom = {});

// True without a range; otherwise neither before the start nor after the end.
bool dateInRange(const QDateTime &date, const std::optional<DateRange> &range);

// One bucket of a chart's time axis: `from` included, `to` excluded.
struct ChartRange
{
    QDateTime from;
    QString label;
    QDateTime to;

    friend bool operator==(const ChartRange &, const ChartRange &) = default;
};

// The bucket kinds of the period charts.
enum class ChartPeriod { day, week, month, year };

// How monthly buckets are labelled: "Jan" ... "Déc" in both languages, or "m/yyyy".
enum class MonthLabels { abbreviated, numeric };

// The buckets of a period chart that ends with the one holding `now`'s local date, oldest first:
// 7 days, 8 Monday-based weeks, 6 months or 5 years, each from 00:00 of its first day. Days and
// weeks step by calendar days, so a daylight-saving change never moves a midnight. Day and week
// labels are "d/m" of `from`; years are "yyyy".
QList<ChartRange> chartRanges(ChartPeriod period, const QDateTime &now,
                              MonthLabels monthLabels = MonthLabels::abbreviated);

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
    case DatePreset::week:
        // In seconds rather than days, as the range has always been measured.
        return DateRange{startOf(today).addSecs(-sixDays), endOf(today)};
    case DatePreset::month:
        return DateRange{startOf(QDate(today.year(), today.month(), 1)), endOf(today)};
    case DatePreset::custom:
        if (!custom)
            return std::nullopt;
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

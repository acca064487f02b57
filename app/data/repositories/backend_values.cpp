/*
 * Formats times and sort options for backend queries; the day bounds take the local calendar date
 * first and then pass through isoLocal, so they carry an offset too.
 */
#include "data/repositories/backend_values.h"

namespace backend_values {

QString isoLocal(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    // Qt::ISODateWithMs writes the offset only for zoned times; fixing the offset makes it explicit.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QString dayStart(const QDateTime &time)
{
    return isoLocal(QDateTime(time.toLocalTime().date(), QTime(0, 0)));
}

// Adds a calendar day, not 24 hours, so days of 23 or 25 hours at a clock change still end at the
// next midnight.
QString dayAfter(const QDateTime &time)
{
    return isoLocal(QDateTime(time.toLocalTime().date().addDays(1), QTime(0, 0)));
}

// Pads month and day to two digits: 7 March 2024 gives "2024-03-07".
QString date(const QDateTime &time)
{
    const QDate day = time.date();
    return QStringLiteral("%1-%2-%3")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

supabase::OrderOptions descending()
{
    supabase::OrderOptions options;
    options.ascending = false;
    options.nullsFirst = false;
    return options;
}

} // namespace backend_values

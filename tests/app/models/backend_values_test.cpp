// The values the repositories send: times with their UTC offset, day bounds and the newest-first
// ordering. The program runs with TZ=Asia/Dubai (+04:00, no daylight saving).
#include "data/repositories/backend_values.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

TEST(BackendValues, TimesAreSentAsLocalTimeWithTheirOffset)
{
    const QDate day(2025, 3, 5);
    struct Case
    {
        const char *name;
        QDateTime time;
        const char *iso;
        const char *dayStart;
        const char *dayAfter;
    } cases[] = {
        {"local", QDateTime(day, QTime(14, 7, 9, 123)), "2025-03-05T14:07:09.123+04:00",
         "2025-03-05T00:00:00.000+04:00", "2025-03-06T00:00:00.000+04:00"},
        // Read as UTC from a row: shown and bounded in the device's own day.
        {"utc", QDateTime(day, QTime(22, 30), QTimeZone::utc()), "2025-03-06T02:30:00.000+04:00",
         "2025-03-06T00:00:00.000+04:00", "2025-03-07T00:00:00.000+04:00"},
        {"other offset", QDateTime(day, QTime(1, 0), QTimeZone(-5 * 3600)),
         "2025-03-05T10:00:00.000+04:00", "2025-03-05T00:00:00.000+04:00", "2025-03-06T00:00:00.000+04:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(backend_values::isoLocal(c.time), QLatin1String(c.iso));
        EXPECT_EQ(backend_values::dayStart(c.time), QLatin1String(c.dayStart));
        EXPECT_EQ(backend_values::dayAfter(c.time), QLatin1String(c.dayAfter));
        // What is sent reads back as the same instant.
        EXPECT_EQ(QDateTime::fromString(backend_values::isoLocal(c.time), Qt::ISODateWithMs), c.time);
    }
}

TEST(BackendValues, NewestFirstPutsRowsWithoutAValueLast)
{
    const supabase::OrderOptions options = backend_values::descending();
    EXPECT_FALSE(options.ascending);
    ASSERT_TRUE(options.nullsFirst.has_value()) << "the server's default for descending is nulls first";
    EXPECT_FALSE(*options.nullsFirst);
    EXPECT_TRUE(options.referencedTable.isEmpty());
}

} // namespace

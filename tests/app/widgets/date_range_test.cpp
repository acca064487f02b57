/*
 * Checks date filtering from the bottom up: presets resolved into ranges, instants tested against
 * them, then the chip row and its picker dialog driven by real clicks. "Today" comes from a manual
 * clock, which has to be installed before anything is resolved or built. A tap on a chip reports a
 * freshly resolved range, except the custom chip, which opens the picker and reports once its save
 * button is clicked. An empty optional stands for no limit throughout.
 */
#include "core/utils/date_range.h"
#include "l10n/app_localizations.h"
#include "presentation/widgets/common/chip_row.h"
#include "presentation/widgets/common/date_range_filter.h"
#include "presentation/widgets/common/date_range_picker.h"
#include "widget_test_support.h"
#include "test_environment.h"

#include <kit/clock.h>
#include <kit/overlay.h>

#include <QCalendarWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Without a zone argument QDateTime takes the system's local time, so the expected days hold in
// whatever zone the tests run.
QDateTime local(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

TEST(DateRange, PresetsOnTheManualClock)
{
    // resolvePreset() is given no date, so the installed clock decides which day is today: here 15
    // July 2025, in mid-afternoon to show that the hour is dropped.
    kit::ManualClock clock(local(2025, 7, 15, 14, 30));
    kit::ScopedClock scoped(&clock);

    EXPECT_FALSE(resolvePreset(DatePreset::all));
    EXPECT_FALSE(resolvePreset(DatePreset::custom)) << "custom without a range";
    // A custom range passed along with another preset is ignored.
    EXPECT_FALSE(resolvePreset(DatePreset::all, DateRange{local(2025, 7, 1), local(2025, 7, 2)}));
    EXPECT_TRUE(dateInRange(local(1999, 1, 1), std::nullopt));

    struct Case
    {
        const char *what;
        DatePreset preset;
        std::optional<DateRange> custom;
        QDateTime start, end;
    };
    // The week starts six days back, 15 - 6 = 9 July, and week and month both stop at the end of
    // today. Custom bounds lose their hours: 18:00 on the 3rd becomes that day's midnight, and
    // 06:00 on the 12th becomes 23:59:59.
    const Case cases[] = {
        {"today", DatePreset::today, {}, local(2025, 7, 15), local(2025, 7, 15, 23, 59, 59)},
        {"week: seven days, today included",
         DatePreset::week,
         {},
         local(2025, 7, 9),
         local(2025, 7, 15, 23, 59, 59)},
        {"month", DatePreset::month, {}, local(2025, 7, 1), local(2025, 7, 15, 23, 59, 59)},
        {"custom whole days", DatePreset::custom, DateRange{local(2025, 7, 3, 18), local(2025, 7, 12, 6)},
         local(2025, 7, 3), local(2025, 7, 12, 23, 59, 59)},
        {"custom of one day", DatePreset::custom, DateRange{local(2025, 6, 20), local(2025, 6, 20)},
         local(2025, 6, 20), local(2025, 6, 20, 23, 59, 59)},
        {"custom ignores today", DatePreset::custom, DateRange{local(2023, 1, 1), local(2023, 2, 1)},
         local(2023, 1, 1), local(2023, 2, 1, 23, 59, 59)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<DateRange> range = resolvePreset(c.preset, c.custom);
        // Fatal, because the lines below dereference the optional.
        ASSERT_TRUE(range);
        EXPECT_EQ(range->start, c.start);
        EXPECT_EQ(range->end, c.end);
        EXPECT_EQ(range->end.time().msec(), 0);
    }

    const std::optional<DateRange> day = resolvePreset(DatePreset::today);
    struct Stamp
    {
        QDateTime at;
        bool in;
    };
    // Both bounds belong to the range. The end is 23:59:59.000 exactly, so half a second later is
    // already outside. Instants are compared, not clock readings, so the UTC copy of noon gives
    // the same answer.
    const Stamp stamps[] = {
        {local(2025, 7, 15), true},
        {local(2025, 7, 15, 23, 59, 59, 0), true},
        {local(2025, 7, 15, 23, 59, 59, 500), false},
        {local(2025, 7, 14, 23, 59, 59, 999), false},
        {local(2025, 7, 15, 12).toUTC(), true}, // the same instant in another zone
    };
    for (const Stamp &s : stamps)
        EXPECT_EQ(dateInRange(s.at, day), s.in) << s.at.toString(Qt::ISODateWithMs).toStdString();

    // The same day at both ends still covers the whole day, since the end is moved to 23:59:59;
    // the next midnight is out.
    const std::optional<DateRange> oneDay =
        resolvePreset(DatePreset::custom, DateRange{local(2025, 6, 20), local(2025, 6, 20)});
    EXPECT_TRUE(dateInRange(local(2025, 6, 20, 18, 45), oneDay));
    EXPECT_FALSE(dateInRange(local(2025, 6, 21), oneDay));
}

// The edge where the month's start and today coincide: on 1 August the range is one day long, and
// the last second of July stays out.
TEST(DateRange, MonthOnTheFirstIsThatDay)
{
    kit::ManualClock clock(local(2025, 8, 1, 10));
    kit::ScopedClock scoped(&clock);
    const std::optional<DateRange> month = resolvePreset(DatePreset::month);
    ASSERT_TRUE(month);
    EXPECT_EQ(month->start, local(2025, 8, 1));
    EXPECT_EQ(month->end, local(2025, 8, 1, 23, 59, 59));
    EXPECT_FALSE(dateInRange(local(2025, 7, 31, 23, 59, 59), month));
}

// Puts a French column with one filter on screen, the clock fixed at 15 July 2025, 14:30. Every
// report of the filter lands in `reports` in order, so a test checks both what was reported and
// that nothing else was. The overlay is a shared instance, hosted on the column for the test and
// emptied afterwards.
class DateRangeFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        applyTheme();
        // Set before any tap, as the picker is looked up among the column's children.
        overlay.setHost(&column.column);
        auto *layout = new QVBoxLayout(&column.column);
        layout->setContentsMargins(0, 0, 0, 0);
        filter =
            new DateRangeFilter([this](const std::optional<DateRange> &range) { reports.push_back(range); });
        layout->addWidget(filter);
        layout->addStretch();
        ASSERT_TRUE(column.show());
    }
    void TearDown() override
    {
        // Closes dialogs until closeTop() finds none left, so that a test that stopped halfway
        // leaves nothing open in the shared overlay.
        while (overlay.closeTop())
            ;
        environment.restore();
        flushDeletes();
    }

    void tap(DatePreset preset) { QTest::mouseClick(filter->chip(preset), Qt::LeftButton); }

    // Null while no picker exists. It returns the first match, so tests that reopen the dialog
    // call flushDeletes() in between, lest a closed picker still awaiting deletion be found.
    DateRangePicker *picker() const { return column.column.findChild<DateRangePicker *>(); }

    // Collects every selected chip, so comparing with a one-item list also proves that the other
    // chips are not selected.
    QStringList selectedChips() const
    {
        QStringList selected;
        for (DatePreset p :
             {DatePreset::all, DatePreset::today, DatePreset::week, DatePreset::month, DatePreset::custom})
            if (ChipRow::isSelected(filter->chip(p)))
                selected << filter->chip(p)->text();
        return selected;
    }

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    // Declared ahead of `scoped`, which keeps its address, and of the column, so that the widgets
    // are built and destroyed while this clock exists.
    kit::ManualClock clock{local(2025, 7, 15, 14, 30)};
    kit::ScopedClock scoped{&clock};
    LanguageColumn column{QStringLiteral("fr")};
    kit::Overlay &overlay = kit::Overlay::instance();
    DateRangeFilter *filter = nullptr;
    std::vector<std::optional<DateRange>> reports;
};

TEST_F(DateRangeFilterTest, StartsOnAllAndReportsEveryTapRecomputed)
{
    EXPECT_TRUE(reports.empty()) << "the initial state is never reported";
    EXPECT_EQ(filter->height(), 44);
    EXPECT_EQ(selectedChips(), QStringList{"Tout"});

    tap(DatePreset::today);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (DateRange{local(2025, 7, 15), local(2025, 7, 15, 23, 59, 59)}));
    EXPECT_EQ(selectedChips(), QStringList{"Aujourd'hui"});

    // The selected chip again, a day later: reported again, from the new day.
    clock.setNow(local(2025, 7, 16, 0, 10));
    tap(DatePreset::today);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], (DateRange{local(2025, 7, 16), local(2025, 7, 16, 23, 59, 59)}));

    tap(DatePreset::all);
    ASSERT_EQ(reports.size(), 3u);
    // "All" is reported too, as an empty optional rather than as a very wide range.
    EXPECT_FALSE(reports[2]);
}

TEST_F(DateRangeFilterTest, CustomThenWeekThenCustomOpensOnTheLastRangeAndCancelReportsNothing)
{
    tap(DatePreset::custom);
    DateRangePicker *first = picker();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(overlay.openCount(), 1);
    EXPECT_TRUE(reports.empty()) << "nothing until a range is confirmed";
    EXPECT_EQ(first->startCalendar()->minimumDate(), QDate(2022, 1, 1));
    // Neither calendar goes past the clock's today, so a future day can't be picked.
    EXPECT_EQ(first->startCalendar()->maximumDate(), QDate(2025, 7, 15));
    EXPECT_EQ(first->endCalendar()->maximumDate(), QDate(2025, 7, 15));
    first->startCalendar()->setSelectedDate(QDate(2025, 7, 3));
    first->endCalendar()->setSelectedDate(QDate(2025, 7, 12));
    saveShot(&column.column, QStringLiteral("date_range_picker_fr"));
    QTest::mouseClick(first->saveButton(), Qt::LeftButton);
    ASSERT_EQ(reports.size(), 1u);
    // The report is the resolved range, its end at 23:59:59, while lastCustomRange() keeps the
    // picked days themselves, both at midnight. The chip's label shows those days as day/month.
    EXPECT_EQ(reports[0], (DateRange{local(2025, 7, 3), local(2025, 7, 12, 23, 59, 59)}));
    EXPECT_EQ(filter->lastCustomRange(), (DateRange{local(2025, 7, 3), local(2025, 7, 12)}));
    EXPECT_EQ(selectedChips(), QStringList{"3/7 - 12/7"});
    flushDeletes();

    tap(DatePreset::week);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], (DateRange{local(2025, 7, 9), local(2025, 7, 15, 23, 59, 59)}));
    EXPECT_EQ(selectedChips(), QStringList{"Semaine"});
    EXPECT_EQ(filter->chip(DatePreset::custom)->text(), QStringLiteral("3/7 - 12/7")) << "the label stays";
    saveShot(&column.column, QStringLiteral("date_range_filter_fr"));

    tap(DatePreset::custom);
    DateRangePicker *second = picker();
    ASSERT_NE(second, nullptr);
    // The picker reopens on the last confirmed days, although the week preset was chosen in
    // between.
    EXPECT_EQ(second->startCalendar()->selectedDate(), QDate(2025, 7, 3));
    EXPECT_EQ(second->endCalendar()->selectedDate(), QDate(2025, 7, 12));
    QTest::mouseClick(second->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(overlay.openCount(), 0);
    EXPECT_EQ(reports.size(), 2u) << "a cancelled pick reports nothing";
    // Opening the picker doesn't move the selection for good: after a cancel the chip that was
    // selected before is still the selected one.
    EXPECT_EQ(selectedChips(), QStringList{"Semaine"});
    flushDeletes();

    // Dismissed with Escape: the same.
    tap(DatePreset::custom);
    ASSERT_NE(picker(), nullptr);
    EXPECT_TRUE(overlay.closeTop());
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(selectedChips(), QStringList{"Semaine"});
}

// Picking 5 July as the last day after 10 July as the first pulls the last day up to the 10th, so
// the saved range is that single day and never runs backwards.
TEST_F(DateRangeFilterTest, PickerKeepsTheLastDayFromBeforeTheFirst)
{
    tap(DatePreset::custom);
    DateRangePicker *p = picker();
    ASSERT_NE(p, nullptr);
    p->startCalendar()->setSelectedDate(QDate(2025, 7, 10));
    p->endCalendar()->setSelectedDate(QDate(2025, 7, 5));
    EXPECT_EQ(p->endCalendar()->selectedDate(), QDate(2025, 7, 10));
    QTest::mouseClick(p->saveButton(), Qt::LeftButton);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (DateRange{local(2025, 7, 10), local(2025, 7, 10, 23, 59, 59)}));
}

// chipLabel() needs no widget: the preset, the last custom range and a language's texts are
// enough. The custom chip shows its plain word until a range exists, then the dates, written alike
// in both languages.
TEST(DateRangeFilterLabels, ChipTextsInBothLanguages)
{
    const std::optional<DateRange> none;
    const DateRange picked{local(2025, 7, 3), local(2025, 7, 12)};
    struct Case
    {
        DatePreset preset;
        std::optional<DateRange> last;
        QString ar, fr;
    };
    const Case cases[] = {
        {DatePreset::all, none, QStringLiteral("الكل"), QStringLiteral("Tout")},
        {DatePreset::today, none, QStringLiteral("اليوم"), QStringLiteral("Aujourd'hui")},
        {DatePreset::week, none, QStringLiteral("أسبوع"), QStringLiteral("Semaine")},
        {DatePreset::month, none, QStringLiteral("شهر"), QStringLiteral("Mois")},
        {DatePreset::custom, none, QStringLiteral("مخصص"), QStringLiteral("Période")},
        {DatePreset::custom, picked, QStringLiteral("3/7 - 12/7"), QStringLiteral("3/7 - 12/7")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DateRangeFilter::chipLabel(c.preset, c.last, AppLocalizationsAr::instance()), c.ar);
        EXPECT_EQ(DateRangeFilter::chipLabel(c.preset, c.last, AppLocalizationsFr::instance()), c.fr);
    }
}

// Builds its own column, since the fixture's is always French. The filter gets no callback here,
// so this also covers picking and saving with nobody listening: the chip still takes the new
// label.
TEST(DateRangeFilterShots, ArabicRowAndPicker)
{
    applyTheme();
    kit::ManualClock clock(local(2025, 7, 15, 14, 30));
    kit::ScopedClock scoped(&clock);
    LanguageColumn column(QStringLiteral("ar"));
    kit::Overlay &overlay = kit::Overlay::instance();
    overlay.setHost(&column.column);
    auto *layout = new QVBoxLayout(&column.column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *filter = new DateRangeFilter;
    layout->addWidget(filter);
    layout->addStretch();
    ASSERT_TRUE(column.show());
    EXPECT_EQ(filter->chip(DatePreset::all)->text(), QStringLiteral("الكل"));
    // Right to left: the first chip sits at the right.
    EXPECT_GT(filter->chip(DatePreset::all)->mapTo(filter, QPoint()).x(),
              filter->chip(DatePreset::today)->mapTo(filter, QPoint()).x());
    QTest::mouseClick(filter->chip(DatePreset::custom), Qt::LeftButton);
    auto *picker = column.column.findChild<DateRangePicker *>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->saveButton()->text(), QStringLiteral("حفظ"));
    picker->startCalendar()->setSelectedDate(QDate(2025, 7, 3));
    picker->endCalendar()->setSelectedDate(QDate(2025, 7, 12));
    saveShot(&column.column, QStringLiteral("date_range_picker_ar"));
    QTest::mouseClick(picker->saveButton(), Qt::LeftButton);
    EXPECT_EQ(filter->chip(DatePreset::custom)->text(), QStringLiteral("3/7 - 12/7"));
    saveShot(&column.column, QStringLiteral("date_range_filter_ar"));
    // The overlay outlives this test's column, so it must let go of the host before the column is
    // destroyed at the end of the scope.
    overlay.setHost(nullptr);
    flushDeletes();
}

} // namespace

// Every calendar of the interface in the interface language: the credit expiry picker, the stock
// date picker and the period picker, in Arabic and French, in the 480-px column.
#include "l10n/app_localizations.h"
#include "presentation/screens/shop/customer_dialogs.h"
#include "presentation/screens/shop/stock_date_picker.h"
#include "presentation/widgets/common/date_range_picker.h"
#include "presentation/widgets/common/localized_calendar.h"
#include "test_environment.h"
#include "widget_test_support.h"

#include <kit/clock.h>
#include <kit/overlay.h>

#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

// One row of the picker table. The shared signature lets a single loop drive three pickers that
// take different arguments; what a picker returns is dropped, because the test only looks at the
// open calendar.
struct Picker
{
    const char *name;
    const char *calendar; // the object name of its (first) calendar
    std::function<QCoro::Task<>()> open;
};

// The far bound, end of 2030, is the second argument here and the third in openStock; the August
// date swaps places with it. Keep the two orders apart when changing dates.
QCoro::Task<> openExpiry()
{
    co_await CustomerDialogs::pickDate(QDate(2025, 7, 16), QDate(2030, 12, 31), QDate(2025, 8, 14));
}

QCoro::Task<> openStock()
{
    co_await StockDatePicker::pick(QDate(2025, 7, 16), QDate(2025, 8, 14), QDate(2030, 12, 31),
                                   AppLocalizations::current());
}

// Ends on 15 July 2025, the day the test's clock is set to, and starts with no range chosen.
QCoro::Task<> openRange()
{
    co_await DateRangePicker::pick(QDate(2022, 1, 1), QDate(2025, 7, 15), std::nullopt,
                                   AppLocalizations::current());
}

TEST(LocalizedCalendars, EveryPickerNamesMonthsAndDaysInTheInterfaceLanguageWhole)
{
    testsupport::TestEnvironment environment;
    applyTheme();
    // A fixed day keeps the pickers' dates in step with the clock: 16 July, the first date given
    // to the two single-date pickers, is the day after it.
    kit::ManualClock clock(QDateTime(QDate(2025, 7, 15), QTime(14, 30)));
    kit::ScopedClock scoped(&clock);
    const Picker pickers[] = {
        {"credit expiry", "expiryCalendar", openExpiry},
        {"stock date", "stockCalendar", openStock},
        {"period", "rangeStart", openRange},
    };
    // What is expected of the calendar in one language. The first day is spelled out here rather
    // than taken from QLocale, so the test does not depend on the locale data for it.
    struct Language
    {
        const char *code;
        QLocale::Language language;
        Qt::DayOfWeek firstDay;
        Qt::LayoutDirection direction;
    };
    const Language languages[] = {
        {"ar", QLocale::Arabic, Qt::Saturday, Qt::RightToLeft},
        {"fr", QLocale::French, Qt::Monday, Qt::LeftToRight},
    };
    for (const Language &language : languages) {
        LanguageColumn column(QString::fromLatin1(language.code));
        kit::Overlay &overlay = kit::Overlay::instance();
        overlay.setHost(&column.column);
        ASSERT_TRUE(column.show());
        const QLocale locale(language.language);
        for (const Picker &picker : pickers) {
            SCOPED_TRACE(std::string(language.code) + " " + picker.name);
            // Runs until the picker waits for its answer. The task is kept so that it can be
            // finished once the checks are done.
            QCoro::Task<> shown = picker.open();
            auto *calendar =
                column.column.findChild<LocalizedCalendar *>(QString::fromLatin1(picker.calendar));
            ASSERT_NE(calendar, nullptr) << "built as the interface's calendar";
            ASSERT_TRUE(QTest::qWaitFor([&] { return calendar->isVisible(); }, 2000));
            // Lets pending layout work run, since the column widths measured below depend on the
            // final size.
            QCoreApplication::processEvents();

            EXPECT_EQ(calendar->locale().language(), language.language);
            EXPECT_EQ(calendar->firstDayOfWeek(), language.firstDay);
            EXPECT_EQ(calendar->layoutDirection(), language.direction);
            // QCalendarWidget gives its inner widgets these object names. They are not documented
            // API, hence the null checks before use.
            auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
            ASSERT_NE(month, nullptr);
            EXPECT_EQ(month->text(), locale.standaloneMonthName(calendar->monthShown()));

            // The header: the language's names from its first day, none cut.
            const QStringList names = calendar->dayNames();
            ASSERT_EQ(names.size(), 7);
            auto *days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
            ASSERT_NE(days, nullptr);
            const QFont bold = calendar->headerTextFormat().font();
            // Sized to the header's own font: the view does not cut them by a larger one.
            EXPECT_EQ(days->textElideMode(), Qt::ElideNone);
            // This column is a number and hides the LanguageColumn of the same name until the loop
            // ends.
            for (int column = 0; column < 7; ++column) {
                // Qt counts days from Monday as 1 to Sunday as 7. From Saturday, column 0 gives (6
                // - 1 + 0) % 7 + 1 = 6, column 1 gives 7, column 2 wraps to 1, and column 5 gives
                // 4, which is why Thursday is looked up at index 5 below.
                const int day = (int(language.firstDay) - 1 + column) % 7 + 1;
                const QString name = names.at(column);
                EXPECT_TRUE(name == locale.dayName(day, QLocale::LongFormat) ||
                            name == locale.dayName(day, QLocale::ShortFormat) ||
                            name == locale.standaloneDayName(day, QLocale::NarrowFormat))
                    << name.toStdString();
                EXPECT_LE(QFontMetrics(bold).horizontalAdvance(name), days->columnWidth(column))
                    << name.toStdString();
            }
            // In the column, Arabic days read whole and French ones at least in their short form.
            if (language.language == QLocale::Arabic)
                EXPECT_EQ(names.value(5), locale.dayName(Qt::Thursday, QLocale::LongFormat));
            else
                EXPECT_GT(names.value(0).size(), 1);
            saveShot(&column.column,
                     QStringLiteral("calendar_%1_%2")
                         .arg(QString::fromLatin1(picker.calendar), QString::fromLatin1(language.code)));
            // Closing the overlay lets the picker's coroutine resume; waiting for it then makes
            // sure it has ended before the next picker opens in the same column.
            EXPECT_TRUE(overlay.closeTop());
            QCoro::waitFor(std::move(shown));
        }
        overlay.setHost(nullptr);
        flushDeletes();
    }
}

// Narrower than the whole names: the short forms, never a cut name.
TEST(LocalizedCalendars, ANarrowCalendarFallsBackToNamesThatFit)
{
    applyTheme();
    // The casts give both entries one pointer type, which the braced list needs.
    for (const AppLocalizations *l10n :
         {static_cast<const AppLocalizations *>(&AppLocalizationsAr::instance()),
          static_cast<const AppLocalizations *>(&AppLocalizationsFr::instance())}) {
        SCOPED_TRACE(l10n->localeName().toStdString());
        LocalizedCalendar calendar(*l10n);
        // Seven columns in 200 px leave less than 29 px each.
        calendar.resize(200, 220);
        calendar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar));
        QCoreApplication::processEvents();
        auto *days = calendar.findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        ASSERT_NE(days, nullptr);
        const QFont bold = calendar.headerTextFormat().font();
        const QStringList names = calendar.dayNames();
        ASSERT_EQ(names.size(), 7);
        for (int column = 0; column < 7; ++column)
            EXPECT_LE(QFontMetrics(bold).horizontalAdvance(names.at(column)), days->columnWidth(column))
                << names.at(column).toStdString();
        // About 65 px a column now. The same calendar is resized, so the form of the names has to
        // be chosen again on resize and not just once when it is built.
        calendar.resize(460, 260);
        QCoreApplication::processEvents();
        EXPECT_EQ(calendar.horizontalHeaderFormat(), QCalendarWidget::LongDayNames)
            << "whole names again once they fit";
    }
}

} // namespace

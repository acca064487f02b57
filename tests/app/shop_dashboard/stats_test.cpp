// The shop's statistics screen over the real gateway: each period's figures end with today, each
// of its four reads keeps its figures when it fails, and its boxes open their screens.
#include "dashboard_fixture.h"

#include "widget_test_support.h"

#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "presentation/screens/shop/shop_stats_screen.h"
#include "presentation/screens/shop/stats_box.h"
#include "presentation/widgets/common/bar_chart_card.h"

#include "kit/spawn.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace dashtest;

namespace {

using Figure = ShopStatsScreen::Figure;
using Period = ShopStatsScreen::Period;

QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Takes the task by value so that the coroutine's own frame owns it until the route ends, and
// drops the route's QVariant, as kit::spawn is handed a task without a result.
QCoro::Task<> leave(QCoro::Task<QVariant> route)
{
    co_await std::move(route);
}

class ShopStats : public DashboardTest
{
protected:
    void SetUp() override
    {
        // The base comes first: it sets the clock and shows the router window. setPages() then
        // puts this list in place of the dashboard's pages, and /home has to stay in it because
        // the base teardown navigates there.
        DashboardTest::SetUp();
        QList<kit::RoutePage> pages{{QStringLiteral("/shop/stats"),
                                     [this](const QVariant &) { return new ShopStatsScreen(session()); },
                                     {},
                                     {}}};
        for (const char *name :
             {"/home", "/shop/dashboard", "/shop/expenses", "/shop/losses", "/shop/debts", "/shop/stock",
              "/shop/clients", "/shop/top-customers", "/shop/top-products"}) {
            const QString route = QString::fromLatin1(name);
            pages.append({route,
                          [this, route](const QVariant &argument) {
                              visits.append({route, argument});
                              return new QLabel(route);
                          },
                          {},
                          {}});
        }
        router.setPages(pages);
    }

    // Starts the controller on first use, puts the statistics alone on the stack and waits for the
    // first load to end. The result may be null with only a recorded failure, so tests check it
    // before use.
    ShopStatsScreen *openStats()
    {
        if (!controller)
            startController();
        kit::spawn(leave(router.offAllNamed(QStringLiteral("/shop/stats"))), "test route");
        QCoreApplication::processEvents();
        auto *screen = qobject_cast<ShopStatsScreen *>(router.currentScreen());
        EXPECT_NE(screen, nullptr);
        if (screen)
            EXPECT_TRUE(waitFor([&] { return !screen->isLoading(); }));
        return screen;
    }

    void choose(ShopStatsScreen *screen, Period period)
    {
        click(screen->periodButton(period));
        // Checked before the wait: if the tap did not start a load at once, the wait below would
        // pass on the figures of the period before.
        ASSERT_TRUE(screen->isLoading()) << "a tap reloads at once";
        ASSERT_TRUE(waitFor([&] { return !screen->isLoading(); }));
    }

    // Pictures of the chart and of the end of the list, once the bars have grown.
    void showLower(ShopStatsScreen *screen, const QString &chartShot, const QString &endShot)
    {
        auto *scroll = screen->findChild<QScrollArea *>(QStringLiteral("statsScroll"));
        ASSERT_NE(scroll, nullptr);
        scroll->ensureWidgetVisible(screen->revenueChart(), 0, 0);
        // The pauses are for the pictures alone: 300 ms for the bars to grow, 50 ms for the
        // scrolled area to be painted.
        QTest::qWait(300);
        shot(chartShot);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::qWait(50);
        shot(endShot);
    }

    // Sales on both sides of each period's start, one tomorrow; expenses of today, before the
    // week and later this month or next; customer U joined this week, S tomorrow.
    void seedPeriods()
    {
        // The periods are nested: today has 100, the week adds 50 for 150, the month adds 7 and 20
        // for 177, and the year adds 300 for 477. The 1000 falls one second before 2026 and the
        // 5000 on the first instant of tomorrow, so neither enters a period's figures.
        const QString today = completedOrder(100, QStringLiteral("2026-03-15T10:00:00+04:00"));
        // The only item row of the seed: its profit of 30 is per unit, so two units give the gross
        // profit of 60 that every period expects.
        su(QStringLiteral("insert into order_items (order_id, product_name_ar, product_name_fr, unit_type, "
                          "quantity, unit_price, subtotal, profit) values ('%1', 'ش', 'Thé', 'par_unite', 2, "
                          "50, 100, 30)")
               .arg(today));
        completedOrder(50, QStringLiteral("2026-03-09T00:00:00+04:00"));
        completedOrder(7, QStringLiteral("2026-03-08T23:59:59+04:00"));
        completedOrder(20, QStringLiteral("2026-03-01T00:00:00+04:00"));
        completedOrder(300, QStringLiteral("2026-02-10T12:00:00+04:00"));
        completedOrder(1000, QStringLiteral("2025-12-31T23:59:59+04:00"));
        completedOrder(5000, QStringLiteral("2026-03-16T00:00:00+04:00"));
        // Expenses up to today come to 10 for the day and the week, and to 10 + 500 = 510 for the
        // month and the year. Those of 20 March and 2 April are dated after today and stay out.
        su("insert into shop_expenses (shop_id, name, amount, expense_date) values "
           "('{A}', 'today', 10, '2026-03-15'), ('{A}', 'before the week', 500, '2026-03-08'), "
           "('{A}', 'later this month', 77, '2026-03-20'), ('{A}', 'next month', 999, '2026-04-02')");
        // U joins within the week but not today, so the day expects no new customer and the longer
        // periods one. S joins tomorrow and is new in none, though it still belongs to the total
        // of 2.
        su("update shop_customers set joined_at = '2026-03-10T12:00:00+04:00' where customer_id = '{U}'");
        su("update shop_customers set joined_at = '2026-03-16T00:00:00+04:00' where customer_id = '{S}'");
    }
};

TEST(ShopStatsPeriods, EachPeriodStartsOnTodaysLocalDate)
{
    struct Case
    {
        Period period;
        QDateTime now;
        QDateTime start;
        QString firstLabel, lastLabel;
    };
    // The week's start and the week's bar follow different rules. The start is six days before
    // today, so Monday 16 March gives 10 March, while the bars are Monday-based and the last one
    // is labelled 16/3, the first 26/1, seven weeks earlier. The month case sits one minute into 1
    // February 2027 so that its chart crosses the new year, and the year case one minute before
    // its own year ends.
    const Case cases[] = {
        {Period::day, local(2026, 3, 15, 14), local(2026, 3, 15), "9/3", "15/3"},
        {Period::week, local(2026, 3, 15, 14), local(2026, 3, 9), "19/1", "9/3"},
        {Period::week, local(2026, 3, 16, 0), local(2026, 3, 10), "26/1", "16/3"},
        {Period::month, local(2027, 2, 1, 0, 1), local(2027, 2, 1), "9/2026", "2/2027"},
        {Period::year, local(2026, 12, 31, 23, 59), local(2026, 1, 1), "2022", "2026"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.now.toString(Qt::ISODate)));
        EXPECT_EQ(ShopStatsScreen::periodStart(c.period, c.now), c.start);
        const QList<ChartRange> ranges = ShopStatsScreen::periodRanges(c.period, c.now);
        ASSERT_FALSE(ranges.isEmpty());
        EXPECT_EQ(ranges.first().label, c.firstLabel);
        EXPECT_EQ(ranges.last().label, c.lastLabel);
        // The last bucket must hold now itself: its from may equal now, as it does at midnight on
        // 16 March, but its to must lie after it.
        EXPECT_LE(ranges.last().from, c.now);
        EXPECT_GT(ranges.last().to, c.now) << "the last bucket holds today";
    }
}

TEST_F(ShopStats, EveryPeriodEndsWithTodayAndStartsWhereItShould)
{
    seedPeriods();
    ShopStatsScreen *screen = openStats();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->period(), Period::week) << "the screen opens on the week";

    struct Case
    {
        Period period;
        Decimal revenue;
        int orders;
        Decimal expenses;
        int newCustomers;
        bool netNegative;
    };
    // Tomorrow's sale, the membership starting tomorrow and the expenses dated after today count
    // nowhere.
    const Case cases[] = {
        {Period::day, 100_dec, 1, 10_dec, 0, false},
        {Period::week, 150_dec, 2, 10_dec, 1, false},
        {Period::month, 177_dec, 4, 510_dec, 1, true},
        {Period::year, 477_dec, 5, 510_dec, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.period));
        choose(screen, c.period);
        EXPECT_EQ(screen->finance().revenue, c.revenue);
        EXPECT_EQ(screen->box(Figure::revenue)->value(), Fmt::money(c.revenue));
        EXPECT_EQ(screen->box(Figure::completedOrders)->value(), QString::number(c.orders));
        EXPECT_EQ(screen->box(Figure::averageBasket)->value(), Fmt::money(c.revenue.dividedBy(c.orders)));
        EXPECT_EQ(screen->box(Figure::expenses)->value(), Fmt::money(c.expenses));
        EXPECT_EQ(screen->box(Figure::grossProfit)->value(), Fmt::money(60.0_dec));
        // Net is gross less expenses: 60 - 10 = 50 in the day and the week, 60 - 510 = -450 in the
        // month and the year, where the accent turns red.
        EXPECT_EQ(screen->box(Figure::netProfit)->value(), Fmt::money(60_dec - c.expenses));
        EXPECT_EQ(screen->box(Figure::netProfit)->accent(),
                  c.netNegative ? AppTheme::error() : AppTheme::accentStrong());
        EXPECT_EQ(screen->box(Figure::newCustomers)->value(), QString::number(c.newCustomers));
        EXPECT_EQ(screen->box(Figure::totalCustomers)->value(), QStringLiteral("2"));
    }

    // Week: eight Monday-based weeks, this one holding Monday 9 March to today.
    choose(screen, Period::week);
    const QList<QPair<QString, double>> weeks = screen->revenueBars();
    ASSERT_EQ(weeks.size(), 8);
    // The bar is 100 + 50. The 7 of Sunday 8 March at 23:59:59 is alone in the bar before, since
    // the 20 of 1 March belongs to the week that began on 23 February.
    EXPECT_EQ(weeks.at(7), qMakePair(QStringLiteral("9/3"), 150.0)) << "midnight of Monday opens the week";
    EXPECT_EQ(weeks.at(6), qMakePair(QStringLiteral("2/3"), 7.0)) << "Sunday 1 March is the week before";
    EXPECT_EQ(screen->revenueChart()->values().size(), 8);
    // The highest bar is the 300 of 10 February, and 300 × 1.2 = 360. The 1000 of December lies
    // before the first week, 19 January, so it does not raise the scale.
    EXPECT_DOUBLE_EQ(screen->revenueChart()->top(), 360) << "1.2 times the week of 10 February";
    shot(QStringLiteral("shop_stats_fr"));
    showLower(screen, QStringLiteral("shop_stats_chart_fr"), QStringLiteral("shop_stats_end_fr"));

    choose(screen, Period::year);
    const QList<QPair<QString, double>> years = screen->revenueBars();
    ASSERT_EQ(years.size(), 5);
    EXPECT_EQ(years.at(0).first, QStringLiteral("2022"));
    EXPECT_EQ(years.at(3), qMakePair(QStringLiteral("2025"), 1000.0)) << "one second before the year";
}

TEST_F(ShopStats, NoSaleShowsZerosAFlatChartAndReTappingReloads)
{
    ShopStatsScreen *screen = openStats();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->box(Figure::completedOrders)->value(), QStringLiteral("0"));
    EXPECT_EQ(screen->box(Figure::averageBasket)->value(), Fmt::money(0.0_dec));
    EXPECT_EQ(screen->box(Figure::netProfit)->accent(), AppTheme::accentStrong()) << "zero is not a loss";
    EXPECT_EQ(screen->box(Figure::topCustomers)->value(), QStringLiteral("»"));
    // 1.2 times a highest bar of 0 would leave the chart without a scale, so an empty one is given
    // a top of 10.
    EXPECT_DOUBLE_EQ(screen->revenueChart()->top(), 10);

    completedOrder(80, QStringLiteral("2026-03-15T09:00:00+04:00"));
    // The week is already the chosen period, so only a reload on the second tap can bring in the
    // new sale.
    choose(screen, Period::week);
    EXPECT_EQ(screen->box(Figure::revenue)->value(), Fmt::money(80.0_dec));
    EXPECT_EQ(screen->revenueBars().last().second, 80);
}

TEST_F(ShopStats, TheLaterOfTwoQuickLoadsKeepsItsFiguresWhateverAnswersLast)
{
    seedPeriods();
    ShopStatsScreen *screen = openStats();
    ASSERT_NE(screen, nullptr);
    for (int round = 0; round < 3; ++round) {
        // Both loads wait on the lock, then answer in any order; the year's figures stay.
        backend.sql(QStringLiteral("BEGIN; LOCK TABLE public.orders IN ACCESS EXCLUSIVE MODE;"));
        screen->choosePeriod(Period::day);
        screen->choosePeriod(Period::year);
        EXPECT_TRUE(screen->isLoading());
        backend.sql(QStringLiteral("SELECT 1")); // ends the locking transaction
        ASSERT_TRUE(waitFor([&] { return !screen->isLoading(); }));
        servicetest::settle(client.get());
        EXPECT_FALSE(screen->isLoading()) << "round " << round;
        // The day's answer would be 100, so 477 with five yearly bars shows that the later choice
        // supplied both the figures and the chart.
        EXPECT_EQ(screen->finance().revenue, 477) << "round " << round;
        EXPECT_EQ(screen->revenueBars().size(), 5) << "round " << round;
        EXPECT_EQ(screen->box(Figure::revenue)->value(), Fmt::money(477.0_dec)) << "round " << round;
    }
}

TEST_F(ShopStats, AFailingReadKeepsItsFiguresWhileTheOthersMoveOn)
{
    ShopStatsScreen *screen = openStats();
    ASSERT_NE(screen, nullptr);
    // One value from each of the four reads, so that a block that stayed behind can be told from
    // one that moved on. lastBar is the current week's.
    struct Snapshot
    {
        Decimal revenue;
        int customers, newCustomers;
        double lastBar;
    };
    const auto snapshot = [screen] {
        return Snapshot{screen->finance().revenue, screen->box(Figure::totalCustomers)->value().toInt(),
                        screen->newCustomerCount(), screen->revenueBars().last().second};
    };
    struct Case
    {
        const char *tables;
        bool financeKept, customersKept, newKept, chartKept;
        // A procedure refused along with the tables.
        const char *procedure = nullptr;
    };
    // The app clients are counted by one procedure and the offline ones read; the period's figures
    // are summed by one procedure.
    const Case cases[] = {
        {"public.orders", true, false, false, true, "public.shop_finance_summaries(uuid, json)"},
        {"public.offline_customers", false, true, false, false},
        {"public.shop_customers", false, true, true, false,
         "public.shop_live_counters(date, timestamptz, timestamptz)"},
    };
    int round = 0;
    // Each case refuses one source and expects just the blocks built from it to stay. Without
    // orders the finance and the bars stay; without offline_customers only the total does, as it
    // adds app and offline clients; without shop_customers the total and the new customers stay.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tables);
        ++round;
        const Snapshot before = snapshot();
        // Something new for every block: a sale today, a customer without account, and customer U
        // joining today or leaving the period.
        completedOrder(10, QStringLiteral("2026-03-15T08:00:00+04:00"));
        su(QStringLiteral("insert into offline_customers (shop_id, name) values ('{A}', 'walk-in %1')")
               .arg(round));
        // U's date alternates so that the new-customer count changes from round to round: 1 in odd
        // rounds, 0 in even ones. In round 3 the kept value is thus 0 against a fresh 1.
        su(round % 2
               ? "update shop_customers set joined_at = '2026-03-15T09:00:00+04:00' where customer_id = '{U}'"
               : "update shop_customers set joined_at = '2026-01-01T09:00:00+04:00' where customer_id = "
                 "'{U}'");
        const Snapshot fresh{before.revenue + 10_dec, before.customers + 1, round % 2 ? 1 : 0,
                             before.lastBar + 10};

        su(QStringLiteral("revoke select on %1 from authenticated").arg(QLatin1String(c.tables)));
        if (c.procedure)
            su(QStringLiteral("revoke execute on function %1 from authenticated").arg(QLatin1String(c.procedure)));
        // The refused read must end like any other, for choose() waits until the loading is over.
        choose(screen, Period::week);
        const Snapshot after = snapshot();
        EXPECT_EQ(after.revenue, c.financeKept ? before.revenue : fresh.revenue);
        EXPECT_EQ(after.customers, c.customersKept ? before.customers : fresh.customers);
        EXPECT_EQ(after.newCustomers, c.newKept ? before.newCustomers : fresh.newCustomers);
        EXPECT_EQ(after.lastBar, c.chartKept ? before.lastBar : fresh.lastBar);
        EXPECT_FALSE(screen->isLoading());

        // The rights go back before the next case. The reload then has to bring every block to the
        // fresh values, so a kept figure lasts only as long as the refusal.
        su(QStringLiteral("grant select on %1 to authenticated").arg(QLatin1String(c.tables)));
        if (c.procedure)
            su(QStringLiteral("grant execute on function %1 to authenticated").arg(QLatin1String(c.procedure)));
        choose(screen, Period::week);
        const Snapshot healed = snapshot();
        EXPECT_EQ(healed.revenue, fresh.revenue);
        EXPECT_EQ(healed.customers, fresh.customers);
        EXPECT_EQ(healed.newCustomers, fresh.newCustomers);
        EXPECT_EQ(healed.lastBar, fresh.lastBar);
    }
}

TEST_F(ShopStats, AnUnreadExpenseOrLossSumLeavesNoFigureOfThePeriodShownAsRead)
{
    completedOrder(50, QStringLiteral("2026-03-15T08:00:00+04:00"));
    ShopStatsScreen *screen = openStats();
    ASSERT_NE(screen, nullptr);
    // These ten boxes hang on one read. The test before shows that finance() itself keeps its old
    // revenue when this read is refused; the boxes show a dash in its place, so that an old number
    // is not taken for a current one.
    const QList<Figure> period{Figure::revenue,         Figure::grossProfit,   Figure::netProfit,
                               Figure::completedOrders, Figure::cashReceived,  Figure::averageBasket,
                               Figure::expenses,        Figure::inventoryLoss, Figure::debtAdded,
                               Figure::debtSettled};
    // The period's figures, expenses and losses included, come in one read.
    su("revoke execute on function public.shop_finance_summaries(uuid, json) from authenticated");
    choose(screen, Period::week);
    EXPECT_TRUE(screen->financeFailed());
    for (const Figure figure : period)
        EXPECT_EQ(screen->box(figure)->value(), QStringLiteral("—")) << int(figure);

    su("grant execute on function public.shop_finance_summaries(uuid, json) to authenticated");
    choose(screen, Period::week);
    EXPECT_FALSE(screen->financeFailed());
    EXPECT_EQ(screen->box(Figure::revenue)->value(), Fmt::money(50.0_dec));
    // The sale has no item rows, so it adds revenue but no profit, and without expenses the net is
    // 0.
    EXPECT_EQ(screen->box(Figure::netProfit)->value(), Fmt::money(0.0_dec));
}

TEST_F(ShopStats, BoxesWithATargetOpenItAndTheOthersDoNothing)
{
    ShopStatsScreen *screen = openStats();
    ASSERT_NE(screen, nullptr);
    const QList<QPair<Figure, QString>> targets{
        {Figure::expenses, "/shop/expenses"},        {Figure::inventoryLoss, "/shop/losses"},
        {Figure::outstandingDebt, "/shop/debts"},    {Figure::stockValue, "/shop/stock"},
        {Figure::expiringSoon, "/shop/stock"},       {Figure::totalCustomers, "/shop/clients"},
        {Figure::customersInDebt, "/shop/debts"},    {Figure::topCustomers, "/shop/top-customers"},
        {Figure::topProducts, "/shop/top-products"},
    };
    for (const auto &[figure, route] : targets) {
        SCOPED_TRACE(qPrintable(route));
        visits.clear();
        // The chevron marks the boxes that open something; those without a target are checked
        // below to have none.
        ASSERT_NE(screen->box(figure)->chevron(), nullptr);
        click(screen->box(figure));
        ASSERT_TRUE(waitFor([&] { return !visits.isEmpty(); }));
        EXPECT_EQ(visits.first().first, route);
        EXPECT_FALSE(visits.first().second.isValid()) << "no argument";
        router.back();
        ASSERT_TRUE(waitFor([&] { return router.currentScreen() == screen; }));
    }
    visits.clear();
    for (Figure figure : {Figure::revenue, Figure::netProfit, Figure::debtAdded, Figure::newCustomers}) {
        EXPECT_EQ(screen->box(figure)->chevron(), nullptr);
        click(screen->box(figure));
    }
    // One pass of the event loop lets a route that a click had opened reach visits before the list
    // is found empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(visits.isEmpty());

    language(QStringLiteral("ar"));
    window->setLayoutDirection(Qt::RightToLeft);
    // Opened again so that the labels are built in Arabic; from here on the pointer is the new
    // screen's, the earlier one having been taken off the stack.
    screen = openStats();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->periodButton(Period::month)->text(), QStringLiteral("الشهر"));
    EXPECT_EQ(screen->box(Figure::averageBasket)->label(), QStringLiteral("متوسط قيمة الطلب"));
    shot(QStringLiteral("shop_stats_ar"));
    showLower(screen, QStringLiteral("shop_stats_chart_ar"), QStringLiteral("shop_stats_end_ar"));
    window->setLayoutDirection(Qt::LeftToRight);
}

} // namespace

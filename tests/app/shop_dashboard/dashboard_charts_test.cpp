// The dashboard's activity and finance charts over the controller's lists and the backend.
#include "dashboard_fixture.h"

#include "presentation/screens/shop/dashboard_charts.h"
#include "presentation/screens/shop/shop_dashboard_screen.h"
#include "presentation/widgets/common/bar_chart_card.h"

#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using namespace dashtest;

namespace {

// The tests insert rows around local midnights with an explicit +04:00 offset, open the dashboard
// and read the bars back by label, so an order put in the wrong day shows up as a wrong bar.
class DashboardCharts : public DashboardTest
{
protected:
    // Looks a bar up by its label, as labels and values share their index. A missing label gives
    // -1, which cannot be mistaken for an empty bar of 0.
    static double valueAt(const BarChartCard *chart, const QString &label)
    {
        const qsizetype i = chart->labels().indexOf(label);
        return i < 0 ? -1 : chart->values().at(i);
    }

    // Scrolls the section into view and takes its picture once the bars have grown.
    void showCharts(ShopDashboardScreen *screen, const QString &name)
    {
        auto *scroll = screen->findChild<QScrollArea *>(QStringLiteral("dashboardScroll"));
        ASSERT_NE(scroll, nullptr);
        // The picture's name decides which section is shown. The cast gives both branches a common
        // pointer type, which the conditional expression needs.
        scroll->ensureWidgetVisible(name.contains(u"finance")
                                        ? static_cast<QWidget *>(screen->financeCharts())
                                        : screen->chartsSection(),
                                    0, 0);
        QTest::qWait(300);
        shot(name);
    }
};

TEST_F(DashboardCharts, ActivityCountsEachOrderOnceAndCustomersByTheirJoinDay)
{
    // A completed order is counted once, by the database, whatever list holds it.
    completedOrder(30, QStringLiteral("2026-03-14T00:00:00+04:00"));
    // One second before midnight belongs to the 13th and midnight itself to the 15th; with the
    // completed order on the 14th, each of the three days gets one.
    su("insert into orders (shop_id, customer_id, status, total, created_at) values"
       " ('{A}', '{U}', 'pending', 10, '2026-03-13T23:59:59+04:00'),"
       " ('{A}', '{U}', 'pending', 10, '2026-03-15T00:00:00+04:00');"
       "update shop_customers set joined_at = '2026-03-15T10:00:00+04:00' where customer_id = '{U}';"
       "update shop_customers set joined_at = '2020-01-01T00:00:00+04:00' where customer_id = '{S}';"
       "insert into offline_customers (shop_id, name, created_at) values ('{A}', 'Sidi', "
       "'2026-03-14T09:00:00+04:00')");
    ShopDashboardScreen *screen = openDashboard();
    ASSERT_NE(screen, nullptr);
    ChartsSection *charts = screen->chartsSection();
    // The three orders of 13, 14 and 15 March all lie in the week from Monday the 9th. The bars
    // fill only once the counts have arrived, hence the wait.
    EXPECT_TRUE(waitFor([&] { return valueAt(charts->ordersChart(), QStringLiteral("9/3")) == 3; }))
        << "the week of Monday 9 March";
    EXPECT_EQ(charts->period(), ChartPeriod::week);
    EXPECT_EQ(charts->ordersChart()->labels().size(), 8);
    EXPECT_TRUE(controller->orderHistory().isEmpty()) << "no history is read for the charts";

    click(charts->head()->chip(ChartPeriod::day));
    EXPECT_EQ(charts->period(), ChartPeriod::day);
    // The labels depend only on the period and are checked right after the click; the counts are
    // waited for.
    EXPECT_EQ(charts->ordersChart()->labels(),
              (QStringList{"9/3", "10/3", "11/3", "12/3", "13/3", "14/3", "15/3"}));
    EXPECT_TRUE(waitFor([&] {
        return charts->ordersChart()->values() == (QList<double>{0, 0, 0, 0, 1, 1, 1});
    })) << "counted by the database";
    // The offline customer of the 14th and the app customer who joined on the 15th count alike.
    // The one who joined in 2020 lies before the first bucket and appears nowhere.
    EXPECT_EQ(charts->clientsChart()->values(), (QList<double>{0, 0, 0, 0, 0, 1, 1}));

    click(charts->head()->chip(ChartPeriod::month));
    EXPECT_EQ(charts->ordersChart()->labels(), (QStringList{"Oct", "Nov", "Déc", "Jan", "Fév", "Mar"}));
    EXPECT_TRUE(waitFor([&] { return charts->ordersChart()->values().last() == 3; }));
    // Switching the activity section to months must leave the finance section on its starting
    // week.
    EXPECT_EQ(screen->financeCharts()->period(), ChartPeriod::week) << "each section keeps its own period";
    showCharts(screen, QStringLiteral("shop_dashboard_activity_charts_fr"));
}

TEST_F(DashboardCharts, FinanceBucketsSumOnlyTheirOwnDaysAndAFailureLeavesNoCharts)
{
    completedOrder(30, QStringLiteral("2026-03-14T00:00:00+04:00"));
    completedOrder(80, QStringLiteral("2026-03-15T00:00:00+04:00"));
    // Expenses carry a plain date without a time, yet must land in the same daily buckets as the
    // orders.
    su("insert into shop_expenses (shop_id, name, amount, expense_date) values"
       " ('{A}', 'rent', 50, '2026-03-14'), ('{A}', 'fuel', 5, '2026-03-13')");
    ShopDashboardScreen *screen = openDashboard();
    ASSERT_NE(screen, nullptr);
    FinanceChartsSection *finance = screen->financeCharts();
    EXPECT_TRUE(finance->isShowingCharts());
    EXPECT_EQ(finance->buckets().size(), 8);

    struct Case
    {
        ChartPeriod period;
        qsizetype buckets;
    };
    // Day comes last because the checks below read daily labels. Each load is awaited before the
    // next click, so the bucket count read belongs to the period just chosen.
    for (const Case c : {Case{ChartPeriod::month, 6}, Case{ChartPeriod::day, 7}}) {
        click(finance->head()->chip(c.period));
        ASSERT_TRUE(waitFor([&] { return !finance->isLoading(); }));
        EXPECT_EQ(finance->buckets().size(), c.buckets);
    }
    // The charts are, in order, revenue, profit and expenses.
    const QList<BarChartCard *> charts = finance->charts();
    EXPECT_EQ(valueAt(charts.at(0), QStringLiteral("14/3")), 30);
    EXPECT_EQ(valueAt(charts.at(0), QStringLiteral("15/3")), 80) << "midnight belongs to the new day";
    // On the 14th, 30 earned less 50 spent is below zero, and the bar is drawn as 0 rather than
    // downwards.
    EXPECT_EQ(valueAt(charts.at(1), QStringLiteral("14/3")), 0) << "a loss shows as an empty profit bar";
    EXPECT_EQ(valueAt(charts.at(2), QStringLiteral("14/3")), 50);
    EXPECT_EQ(valueAt(charts.at(2), QStringLiteral("13/3")), 5);
    EXPECT_EQ(charts.at(0)->top(), 100) << "80 tops the scale at 100";
    showCharts(screen, QStringLiteral("shop_dashboard_finance_charts_fr"));

    // A failed read drops every bucket.
    su("revoke execute on function public.shop_finance_summaries(uuid, json) from authenticated");
    // The right to call the function is gone, so the read started by this click fails. The buckets
    // loaded before must not stay on screen under the new period.
    click(finance->head()->chip(ChartPeriod::day));
    ASSERT_TRUE(waitFor([&] { return !finance->isLoading(); }));
    EXPECT_TRUE(finance->buckets().isEmpty());
    EXPECT_FALSE(finance->isShowingCharts());
    // Given back before the next click, as that read would fail too; the section then has to
    // recover by itself, with no reopening of the dashboard.
    su("grant execute on function public.shop_finance_summaries(uuid, json) to authenticated");
    click(finance->head()->chip(ChartPeriod::week));
    ASSERT_TRUE(waitFor([&] { return !finance->isLoading(); }));
    EXPECT_EQ(finance->buckets().size(), 8);
    EXPECT_TRUE(finance->isShowingCharts());
}

} // namespace

// The customer's statistics screen over the real client, gateway and PostgreSQL: figures, period
// charts, ranked lists and the export, in a 480-px window.
#include "customer_home_fixture.h"
#include "widget_test_support.h"

#include "app_harness.h"

#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "presentation/screens/customer/customer_shop_log_screen.h"
#include "presentation/screens/customer/customer_stats_screen.h"
#include "presentation/widgets/common/bar_chart_card.h"
#include "presentation/widgets/common/chip_row.h"
#include "presentation/widgets/common/clamped_label.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/progress_spinner.h"

#include "korvani/platform.h"

#include "kit/spawn.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

#include <numeric>

// The class's private parts these tests reach, through its one seam for tests.
struct CustomerStatsScreen::ForTests
{
    // As a member of the screen class, this struct may call its private export. decltype(auto)
    // hands the result back exactly as the method returns it, so the caller can spawn it like any
    // other task.
    template<typename... A> static decltype(auto) exportStatement(CustomerStatsScreen *self, A &&...a)
    {
        return self->_exportStatement(std::forward<A>(a)...);
    }
};

namespace {

// Figure positions in the grid.
enum Figure {
    // The order of these names is the order of the cards: value() uses each one as an index into
    // statCards(), so moving a card means moving its name here.
    Pending,
    TotalOrders,
    Completed,
    Followed,
    InDebt,
    Repaid,
    TotalDebt,
    Spent,
    Cash,
    Credit,
    ThisMonth,
    Average,
    PerMonth
};

// Opens to let a held share end.
class Gate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    // A signal declared in a .cpp file needs the .moc include at the end of it; without that
    // include the test would not link.
    void opened();
};

// A share sheet that holds each share until released, or fails it.
class HeldShareSheet : public platform::ShareSheet
{
public:
    // The call is counted before the failure is decided, so a refused share counts too. Since this
    // is a coroutine, the exception is kept in the task and reaches the exporter when it awaits
    // the share, not when it calls it.
    QCoro::Task<> shareFiles(QStringList, QString) override
    {
        ++calls;
        if (fail)
            throw platform::PlatformException(QStringLiteral("share_failed"), QStringLiteral("refused"));
        co_await qCoro(&gate, &Gate::opened);
    }

    int calls = 0;
    bool fail = false;
    // A signal is not remembered: releasing before a share is waiting on the gate has no effect on
    // a later one. Tests therefore wait for calls to rise before they release.
    void release() { Q_EMIT gate.opened(); }
    Gate gate;
};

// Records the addresses the app asks to open.
class RecordingOpener : public platform::BrowserOpen
{
public:
    // Answers true, as if the address had been opened, without starting anything on the machine
    // that runs the tests.
    QCoro::Task<bool> openUrl(QUrl url) override
    {
        opened.append(url);
        co_return true;
    }

    QList<QUrl> opened;
};

// A test stores rows with order() and debt(), opens the screen with open(), then reads its cards,
// charts and lists. Dates are counted from the test clock, and exports go to a temporary folder
// and a share sheet the test controls.
class CustomerStatsScreenTest : public customerhome::CustomerScreensTest
{
protected:
    // The open "saved here" dialog of an export, or none.
    QWidget *exportDialog() const
    {
        QWidget *found = window->findChild<QWidget *>(QStringLiteral("exportSavedDialog"));
        // A closed dialog may stay in the window's children until it is deleted, so a hidden one
        // counts as none.
        return found && found->isVisible() ? found : nullptr;
    }

    void SetUp() override
    {
        CustomerScreensTest::SetUp();
        QList<kit::RoutePage> pages{{QStringLiteral("/customer/stats"),
                                     [this](const QVariant &) { return new CustomerStatsScreen(session()); },
                                     {},
                                     {}}};
        for (const char *name : {"/home", "/customer/debts", "/customer/home", "/customer/shops"})
            pages.append(testsupport::standIn(QString::fromLatin1(name)));
        router.setPages(pages);
        openOnly(QStringLiteral("/home"));
        // On Unix, Qt takes its temporary folder from TMPDIR, so the exported workbook lands in a
        // folder that is removed along with the fixture.
        qputenv("TMPDIR", m_tmp.path().toUtf8());
        // Installed afresh for each test, because a test may have replaced the sheet or set it to
        // none.
        platform::install<platform::ShareSheet>(m_share);
    }

    void TearDown() override
    {
        // A share still held ends before the window goes.
        m_share->release();
        // Gives work queued by the released export a chance to run while the screen and window it
        // reports to still exist.
        QCoreApplication::processEvents();
        CustomerScreensTest::TearDown();
    }

    // An order of the customer at a shop, items as (product id or "", French name).
    QString order(const QString &shop, const QString &status, double total, const QDateTime &createdAt,
                  double credit = 0, bool archived = false, const QList<QPair<QString, QString>> &items = {})
    {
        // The serial is padded with zeros to the twelve digits that end a UUID, so the first order
        // ends in 000000000001 and each later one differs.
        const QString id =
            QStringLiteral("00000000-0000-4000-9000-%1").arg(++m_serial, 12, 10, QLatin1Char('0'));
        su(QStringLiteral(
               "insert into orders (id, shop_id, customer_id, status, total, credit_amount,"
               " is_archived, created_at) values ($1, $2, '{U}', $3, $4, $5, $6, $7::timestamptz)"),
           {id, shop, status, total, credit, archived, createdAt.toUTC().toString(Qt::ISODateWithMs)});
        for (const auto &[productId, name] : items) {
            // An item with an empty id gets no product row, and nullif() below turns its reference
            // into null: a line known by its name alone. A product already stored is left as it
            // is, so several orders can share one.
            if (!productId.isEmpty())
                su(QStringLiteral("insert into products (id, shop_id, name_ar, name_fr, price, stock)"
                                  " values ($1, $2, $3, $4, 10, 5) on conflict (id) do nothing"),
                   {productId, shop, QStringLiteral("ع ") + name, name});
            // The quantity is fixed at 2, which lets a test tell a count of order lines from a
            // count of units. The line subtotals are not tied to the order total the test passes.
            su(QStringLiteral(
                   "insert into order_items (order_id, product_id, product_name_ar, product_name_fr,"
                   " unit_type, quantity, unit_price, subtotal) values ($1, nullif($2, '')::uuid,"
                   " $3, $4, 'par_unite', 2, 10, 20)"),
               {id, productId, QStringLiteral("ع ") + name, name});
        }
        return id;
    }

    // A positive amount adds debt and a negative one repays it; the balance of a shop is the sum
    // of its rows.
    void debt(const QString &shop, double amount, const QDateTime &createdAt)
    {
        su(QStringLiteral("insert into debts (customer_id, shop_id, amount, created_at) values"
                          " ('{U}', $1, $2, $3::timestamptz)"),
           {shop, amount, createdAt.toUTC().toString(Qt::ISODateWithMs)});
    }

    QDateTime daysAgo(int days) const { return clock.now().addDays(-days); }

    // Opens the screen and waits until its reloads have answered.
    CustomerStatsScreen *open()
    {
        openOnly(QStringLiteral("/customer/stats"));
        auto *stats = screen<CustomerStatsScreen>();
        // An ASSERT may only be used in a function returning void, so this one records the failure
        // and goes on. That is why callers check the returned pointer before using it.
        EXPECT_NE(stats, nullptr);
        servicetest::settle(client.get());
        QCoreApplication::processEvents();
        return stats;
    }

    static QString value(CustomerStatsScreen *stats, Figure figure)
    {
        return stats->statCards().at(figure)->value();
    }
    // Polls, because figures change as answers arrive. Tests wait with this on one figure that
    // depends on the data, then read the others at once with value().
    bool shows(CustomerStatsScreen *stats, Figure figure, const QString &expected)
    {
        return waitFor([&] { return value(stats, figure) == expected; }, 5000);
    }
    static QStringList texts(QWidget *row, const QString &name)
    {
        QStringList all;
        // Searches for plain objects because the texts in a row are of two widget types, either of
        // which may carry the name. Anything else with that name is skipped.
        for (const QObject *child : row->findChildren<QObject *>(name)) {
            if (const auto *label = qobject_cast<const QLabel *>(child))
                all << label->text();
            else if (const auto *clamped = qobject_cast<const ClampedLabel *>(child))
                all << clamped->text();
        }
        return all;
    }
    // Pictures of the screen scrolled to the charts and to the end.
    void shots(CustomerStatsScreen *stats, const QString &name)
    {
        shot(name);
        QScrollBar *bar = stats->findChild<QScrollArea *>(QStringLiteral("statsScroll"))->verticalScrollBar();
        // Leaves 80 pixels above the chart in the picture. The scroll bar keeps the value within
        // its range, so a short page is no problem.
        bar->setValue(stats->ordersChart()->y() - 80);
        shot(name + QStringLiteral("_charts"));
        bar->setValue(bar->maximum());
        shot(name + QStringLiteral("_end"));
        bar->setValue(0);
    }
    // Counts requests since the list was last cleared, so a test clears it just before the action
    // it measures.
    int rpcCalls() const { return int(requests.count(QStringLiteral("/rest/v1/rpc/export_my_data"))); }

    // The test keeps its own share of the sheet, so it can release it or count its calls after the
    // app has been given it, or after another has been installed.
    std::shared_ptr<HeldShareSheet> m_share = std::make_shared<HeldShareSheet>();
    QTemporaryDir m_tmp;
    int m_serial = 0;
};

TEST_F(CustomerStatsScreenTest, AnOrderInBothListsCountsOnceEverywhere)
{
    const QString productId = QStringLiteral("00000000-0000-4000-a000-000000000001");
    // Completed and not archived: read both among the current orders and in the history.
    order(shopA.id, QStringLiteral("completed"), 300, daysAgo(2), 100, false,
          {{productId, QStringLiteral("Thé")}, {QString(), QStringLiteral("Sucre")}});
    order(shopA.id, QStringLiteral("pending"), 50, daysAgo(1));
    CustomerStatsScreen *stats = open();
    ASSERT_TRUE(stats);
    // The completed order is in both lists, three rows for two orders. Both lists must have
    // arrived before the figures mean anything, since one list alone would not show a double
    // count.
    ASSERT_TRUE(waitFor(
        [&] { return controller->orderHistory().size() == 1 && controller->myOrders().size() == 2; }));

    EXPECT_TRUE(shows(stats, Spent, Fmt::money(300)));
    EXPECT_EQ(value(stats, Pending), QStringLiteral("1"));
    EXPECT_EQ(value(stats, TotalOrders), QStringLiteral("2"));
    EXPECT_EQ(value(stats, Completed), QStringLiteral("1"));
    // Cash is the total less the credit part: 300 - 100 = 200.
    EXPECT_EQ(value(stats, Cash), Fmt::money(200));
    EXPECT_EQ(value(stats, Credit), Fmt::money(100));
    // The average covers completed orders alone: 300 / 1. With the pending 50 included it would be
    // 175.
    EXPECT_EQ(value(stats, Average), Fmt::money(300));
    // Two orders in two days still give 2.0, so a span shorter than a month is taken as one month
    // and not scaled up.
    EXPECT_EQ(value(stats, PerMonth), QStringLiteral("2.0"));
    const QList<double> bars = stats->ordersChart()->values();
    EXPECT_EQ(std::accumulate(bars.begin(), bars.end(), 0.0), 2.0);

    // The lists sit at fixed positions: 0 for spending by shop, 1 for products, 2 for the age of
    // debts. A section with nothing to list is null.
    RankedListCard *spending = stats->rankedList(0);
    ASSERT_NE(spending, nullptr);
    ASSERT_EQ(spending->rowWidgets().size(), 1);
    EXPECT_EQ(texts(spending->rowWidgets().at(0), QStringLiteral("rankValue")), QStringList{Fmt::money(300)});
    RankedListCard *products = stats->rankedList(1);
    ASSERT_NE(products, nullptr);
    // The line without a product id ranks by its name beside the one that has an id. Each shows
    // 1×, not 2×: the quantity of 2 is not what is counted, and neither is the order's second
    // appearance.
    ASSERT_EQ(products->rowWidgets().size(), 2);
    EXPECT_EQ(texts(products->rowWidgets().at(0), QStringLiteral("rankValue")),
              QStringList{QStringLiteral("1×")});
    EXPECT_EQ(stats->rankedList(2), nullptr);
    shots(stats, QStringLiteral("customer_stats_fr"));

    // A shop row opens that shop's history.
    click(spending->rowWidgets().at(0));
    ASSERT_TRUE(waitFor([&] { return qobject_cast<CustomerShopLogScreen *>(router.currentScreen()); }, 3000));
    EXPECT_EQ(qobject_cast<CustomerShopLogScreen *>(router.currentScreen())->shopId(), shopA.id);
}

struct DeltaCase
{
    // The number of orders placed in the week before the current one; last is the number in the
    // current week.
    int previous;
    int last;
    QString text; // empty: no badge
    bool rising;
};

class CustomerStatsDeltaTest : public CustomerStatsScreenTest, public ::testing::WithParamInterface<DeltaCase>
{
};

TEST_P(CustomerStatsDeltaTest, TheLastTwoWeeksGiveTheBadge)
{
    const DeltaCase c = GetParam();
    // The test takes its weeks from the same function and clock as the screen expects, so it holds
    // on whatever weekday it runs. Of the eight, index 7 is the current week and index 6 the one
    // before.
    const QList<ChartRange> weeks = chartRanges(ChartPeriod::week, clock.now());
    ASSERT_EQ(weeks.size(), 8);
    for (int i = 0; i < c.previous; ++i)
        order(shopA.id, QStringLiteral("pending"), 10, weeks.at(6).from.addSecs(3600 * (i + 1)));
    // The first of these falls exactly on the start of the week and must count in it, while the
    // order below, exactly on its end, must not: a range includes its start and excludes its end.
    // Using cancelled orders from another shop also shows that the bars count orders whatever
    // their status or shop.
    for (int i = 0; i < c.last; ++i)
        order(shopB.id, QStringLiteral("cancelled"), 10, weeks.at(7).from.addSecs(60 * i));
    // An order at the very start of the next week belongs to no bar.
    order(shopB.id, QStringLiteral("pending"), 10, weeks.at(7).to);
    CustomerStatsScreen *stats = open();
    ASSERT_TRUE(stats);
    ASSERT_TRUE(waitFor([&] {
        const QList<double> v = stats->ordersChart()->values();
        return v.size() == 8 && v.at(6) == c.previous && v.at(7) == c.last;
    })) << stats->ordersChart()->values().size();
    EXPECT_EQ(stats->ordersDelta()->percentText(), c.text);
    EXPECT_EQ(stats->ordersDelta()->isVisible(), !c.text.isEmpty());
    if (!c.text.isEmpty())
        EXPECT_EQ(stats->ordersDelta()->isRising(), c.rising);
    // The scale leaves a quarter of headroom above the tallest bar: 6 orders give a top of 7.5,
    // and 4 give 5.
    EXPECT_EQ(stats->ordersChart()->top(), std::max(c.previous, c.last) * 1.25);
    // Week labels are the Mondays' "d/m".
    EXPECT_EQ(
        stats->ordersChart()->labels().last(),
        QStringLiteral("%1/%2").arg(weeks.last().from.date().day()).arg(weeks.last().from.date().month()));
}

// From 3 to 6 is a rise of 3 / 3, or 100%; from 6 to 3 is a fall of 3 / 6, or 50%, shown without a
// sign. From 0 to 4 has no base to divide by, so no badge appears and the rising flag is not
// checked.
INSTANTIATE_TEST_SUITE_P(Weeks, CustomerStatsDeltaTest,
                         ::testing::Values(DeltaCase{3, 6, QStringLiteral("100%"), true},
                                           DeltaCase{6, 3, QStringLiteral("50%"), false},
                                           DeltaCase{0, 4, QString(), false}));

TEST_F(CustomerStatsScreenTest, WithoutDataEveryFigureIsZeroAndNoListShows)
{
    for (const QString &code : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        language(code);
        CustomerStatsScreen *stats = open();
        ASSERT_TRUE(stats);
        // The customer follows two shops even without any order or debt. This is the one figure
        // that is not zero, so waiting for it proves that the data has arrived and the zeros after
        // it are real.
        EXPECT_TRUE(shows(stats, Followed, QStringLiteral("2")));
        // With no orders there is no first date and no completed count to divide by; the rate and
        // the average must come out as zero.
        EXPECT_EQ(value(stats, PerMonth), QStringLiteral("0.0"));
        for (Figure f : {Pending, TotalOrders, Completed, InDebt, Repaid})
            EXPECT_EQ(value(stats, f), QStringLiteral("0")) << f;
        for (Figure f : {TotalDebt, Spent, Cash, Credit, ThisMonth, Average})
            EXPECT_EQ(value(stats, f), Fmt::money(0)) << f;
        for (BarChartCard *chart : {stats->ordersChart(), stats->debtsChart()}) {
            EXPECT_EQ(chart->values(), QList<double>(8, 0.0));
            // Five is the top of a chart whose bars are all zero, since headroom over a tallest
            // bar of 0 would leave no scale at all.
            EXPECT_EQ(chart->top(), 5.0);
        }
        EXPECT_FALSE(stats->ordersDelta()->isVisible());
        EXPECT_FALSE(stats->debtsDelta()->isVisible());
        for (int section = 0; section < 3; ++section)
            EXPECT_EQ(stats->rankedList(section), nullptr);
        // The headings must go along with their lists, or an empty section would still show its
        // title.
        EXPECT_TRUE(stats->findChildren<QLabel *>(QStringLiteral("statsSectionTitle")).isEmpty());
        EXPECT_EQ(stats->layoutDirection(), code == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        shots(stats, QStringLiteral("customer_stats_empty_") + code);
    }

    // The chips switch the period of both charts: six months, then seven days.
    CustomerStatsScreen *stats = screen<CustomerStatsScreen>();
    // This is the screen opened in the last round of the loop. The second chip, the weeks, is
    // chosen without any tap, which is why eight bars were expected above.
    EXPECT_TRUE(ChipRow::isSelected(stats->periodChips().at(1)));
    click(stats->periodChips().at(2));
    EXPECT_EQ(stats->period(), ChartPeriod::month);
    EXPECT_TRUE(ChipRow::isSelected(stats->periodChips().at(2)));
    EXPECT_FALSE(ChipRow::isSelected(stats->periodChips().at(1)));
    EXPECT_EQ(stats->ordersChart()->values().size(), 6);
    QStringList months;
    // The expected labels come from the same ranges and clock as the screen's, so the check does
    // not depend on the month in which it runs.
    for (const ChartRange &range : chartRanges(ChartPeriod::month, clock.now()))
        months << range.label;
    EXPECT_EQ(stats->ordersChart()->labels(), months);
    EXPECT_EQ(stats->debtsChart()->labels(), months);
    click(stats->periodChips().at(0));
    EXPECT_EQ(stats->debtsChart()->values().size(), 7);
}

TEST_F(CustomerStatsScreenTest, CreditAboveTheTotalAddsNoCash)
{
    order(shopA.id, QStringLiteral("completed"), 100, daysAgo(3), 100);
    CustomerStatsScreen *stats = open();
    ASSERT_TRUE(stats);
    ASSERT_TRUE(waitFor(
        [&] { return controller->orderHistory().size() == 1 && controller->myOrders().size() == 1; }));
    // The database bounds the credit part by the total; a row written before that bound held reads
    // with more credit than total, in both lists.
    OrderModel::Fields fields = controller->orderHistory().first().fields();
    fields.creditAmount = 150_dec;
    // Both lists are replaced because the order is in both, and the screen merges them: a stale
    // copy left in one could still supply the old credit of 100.
    controller->myOrders = QList<OrderModel>{OrderModel(fields)};
    controller->orderHistory = QList<OrderModel>{OrderModel(fields)};
    EXPECT_TRUE(shows(stats, Credit, Fmt::money(150)));
    // 100 - 150 would be -50; cash stops at zero, while the amount spent stays at the full total
    // of 100.
    EXPECT_EQ(value(stats, Cash), Fmt::money(0));
    EXPECT_EQ(value(stats, Spent), Fmt::money(100));
}

TEST_F(CustomerStatsScreenTest, AnArchivedCompletedOrderCountsInTheAverage)
{
    order(shopA.id, QStringLiteral("completed"), 100, daysAgo(40));
    // Being archived, this order is read in the history alone. It must count in spending and in
    // the average but not among the current completed ones.
    order(shopB.id, QStringLiteral("completed"), 300, daysAgo(70), 0, true);
    CustomerStatsScreen *stats = open();
    ASSERT_TRUE(stats);
    EXPECT_TRUE(shows(stats, Spent, Fmt::money(400)));
    // One completed order among the current ones, two in the merged list.
    EXPECT_EQ(value(stats, Completed), QStringLiteral("1"));
    // 400 spent over two completed orders. Dividing by the one current completed order would give
    // 400.
    EXPECT_EQ(value(stats, Average), Fmt::money(200));
    // One current order over 70 days (2.33 months).
    EXPECT_EQ(value(stats, PerMonth), QStringLiteral("0.4"));
    RankedListCard *spending = stats->rankedList(0);
    ASSERT_NE(spending, nullptr);
    ASSERT_EQ(spending->rowWidgets().size(), 2);
    EXPECT_EQ(texts(spending->rowWidgets().at(0), QStringLiteral("rankTitle")),
              QStringList{QStringLiteral("Beta")});
    // Each bar is filled in proportion to the largest row: Beta leads with 300, so the other
    // shop's 100 fills a third.
    EXPECT_EQ(spending->rowWidgets().at(1)->property("fill").toDouble(), 100.0 / 300.0);
}

TEST_F(CustomerStatsScreenTest, DebtFiguresListsAndTheirTaps)
{
    // Shop A: repaid in full, so settled; shop B owes 80, its oldest entry 40 days old.
    debt(shopA.id, 100, daysAgo(20));
    debt(shopA.id, -100, daysAgo(10));
    debt(shopB.id, 50, daysAgo(40));
    debt(shopB.id, 30, clock.now());
    language(QStringLiteral("ar"));
    CustomerStatsScreen *stats = open();
    ASSERT_TRUE(stats);
    EXPECT_TRUE(shows(stats, TotalDebt, Fmt::money(80)));
    // Shop B alone has a balance above zero. Shop A, at 100 - 100 = 0, moves to the repaid figure
    // instead of dropping out of both.
    EXPECT_EQ(value(stats, InDebt), QStringLiteral("1"));
    EXPECT_EQ(value(stats, Repaid), QStringLiteral("1"));
    // Repayments never count as debt added.
    const QList<double> added = stats->debtsChart()->values();
    EXPECT_EQ(added.last(), 30.0);
    // 100 + 50 + 30 = 180. Subtracting the repayment would give 80, and the 40-day-old debt still
    // falls within the eight weeks charted.
    EXPECT_EQ(std::accumulate(added.begin(), added.end(), 0.0), 180.0);

    RankedListCard *aging = stats->rankedList(2);
    ASSERT_NE(aging, nullptr);
    ASSERT_EQ(aging->rowWidgets().size(), 1);
    QWidget *row = aging->rowWidgets().at(0);
    EXPECT_EQ(texts(row, QStringLiteral("rankTitle")), QStringList{QStringLiteral("Beta")});
    // The age runs from the oldest entry, 40 days back, not from the 30 added today. At that age
    // the subtitle also takes the error colour.
    EXPECT_EQ(texts(row, QStringLiteral("rankSubtitle")), QStringList{QStringLiteral("منذ 40 يوم")});
    EXPECT_TRUE(row->findChild<QLabel *>(QStringLiteral("rankSubtitle"))
                    ->styleSheet()
                    .contains(AppTheme::error().name()));
    EXPECT_EQ(stats->layoutDirection(), Qt::RightToLeft);
    shots(stats, QStringLiteral("customer_stats_debts_ar"));

    click(row);
    ASSERT_TRUE(waitFor([&] { return qobject_cast<CustomerShopLogScreen *>(router.currentScreen()); }, 3000));
    EXPECT_EQ(qobject_cast<CustomerShopLogScreen *>(router.currentScreen())->shopId(), shopB.id);

    // The total-debts figure opens the debts screen.
    stats = open();
    // The tap above left the stats screen, so the pointer is taken again from a new opening; the
    // earlier one must not be used after that.
    ASSERT_TRUE(stats);
    ASSERT_TRUE(stats->statCards().at(TotalDebt)->isTappable());
    click(stats->statCards().at(TotalDebt));
    EXPECT_TRUE(routeIs(QStringLiteral("/customer/debts")));
}

TEST_F(CustomerStatsScreenTest, OneExportAtATimeWithItsSpinner)
{
    CustomerStatsScreen *stats = open();
    ASSERT_TRUE(stats);
    requests.clear();
    click(stats->exportButton());
    // The export is now held at the share step, its data fetched and its workbook written, so the
    // busy state below can be checked without racing it.
    ASSERT_TRUE(waitFor([&] { return m_share->calls == 1; }));
    EXPECT_TRUE(stats->isExporting());
    EXPECT_TRUE(stats->exportSpinner()->isVisible());
    EXPECT_FALSE(stats->exportButton()->isVisible());
    // A second export while the first runs does nothing.
    kit::spawn(CustomerStatsScreen::ForTests::exportStatement(stats), "second export");
    // A second request, if one had been made, would have been answered by the end of this wait, so
    // the counts below are final.
    servicetest::settle(client.get());
    EXPECT_EQ(rpcCalls(), 1);
    EXPECT_EQ(m_share->calls, 1);

    m_share->release();
    ASSERT_TRUE(waitFor([&] { return !stats->isExporting(); }));
    EXPECT_TRUE(stats->exportButton()->isVisible());
    EXPECT_FALSE(stats->exportSpinner()->isVisible());
    // A completed share needs no message: neither an error nor a word about where the file was
    // saved.
    EXPECT_TRUE(bars.isEmpty());
}

// An export fails only when nothing was written: it says so, and the button stays.
TEST_F(CustomerStatsScreenTest, AFailedExportSaysSoAndLeavesTheButton)
{
    // A temporary "folder" that is a file: no workbook can be written in it.
    const QString notAFolder = QDir(m_tmp.path()).filePath(QStringLiteral("not_a_folder"));
    {
        QFile file(notAFolder);
        // Opening for writing creates the empty file, and the end of the block closes it. A path
        // that goes through a file cannot hold another file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    qputenv("TMPDIR", notAFolder.toUtf8());
    CustomerStatsScreen *stats = open();
    ASSERT_TRUE(stats);
    click(stats->exportButton());
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.first().first, AppSnackbar::Kind::Error);
    EXPECT_EQ(bars.first().second, QStringLiteral("Échec de l'export"));
    EXPECT_TRUE(waitFor([&] { return !stats->isExporting(); }));
    EXPECT_TRUE(stats->exportButton()->isVisible());
    // The share sheet must not be reached at all when writing failed, and no dialog may name a
    // file that does not exist.
    EXPECT_EQ(m_share->calls, 0) << "nothing to share";
    EXPECT_EQ(exportDialog(), nullptr);
    // The screen stays usable: the export runs again.
    qputenv("TMPDIR", m_tmp.path().toUtf8());
    // The guard against a second export has to be lifted after a failure too, or this click would
    // do nothing. The sheet's count starts from zero here, so one call means this export got
    // through.
    click(stats->exportButton());
    EXPECT_TRUE(waitFor([&] { return m_share->calls == 1; }));
    m_share->release();
    EXPECT_TRUE(waitFor([&] { return !stats->isExporting(); }));

    qputenv("TMPDIR", notAFolder.toUtf8());
    language(QStringLiteral("ar"));
    stats = open();
    ASSERT_TRUE(stats);
    // The French failure is still in the list; without clearing it the wait below would end at
    // once and compare the wrong text.
    bars.clear();
    click(stats->exportButton());
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.first().second, QStringLiteral("تعذّر تصدير البيانات"));
    EXPECT_TRUE(waitFor([&] { return !stats->isExporting(); }));
}

// A workbook written that no share sheet takes (the share fails, or the desktop has none) is no
// failure: the screen says where it was saved and opens its folder on request.
TEST_F(CustomerStatsScreenTest, AnExportNoShareSheetTakesSaysWhereItWasSaved)
{
    auto opener = std::make_shared<RecordingOpener>();
    platform::install<platform::BrowserOpen>(opener);
    // The name carries the local date of the test clock, not the UTC one, so the two can differ
    // around midnight. The exporter must build the same path for the checks below to find the
    // file.
    const QString file = QDir(m_tmp.path())
                             .filePath(QStringLiteral("korvani_data_%1.xlsx")
                                           .arg(clock.now().toLocalTime().date().toString(Qt::ISODate)));
    const struct
    {
        const char *name;
        bool withShareSheet;
        const char *language;
        QString title;
        QString openFolder;
    } cases[] = {
        {"the share fails", true, "fr", QStringLiteral("Données enregistrées"),
         QStringLiteral("Ouvrir le dossier")},
        {"no share sheet", false, "ar", QStringLiteral("تم حفظ بياناتك"), QStringLiteral("فتح المجلد")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The flag matters in the first case; in the second no sheet is installed, so nothing is
        // there to fail.
        m_share->fail = true;
        platform::install<platform::ShareSheet>(c.withShareSheet ? m_share : nullptr);
        language(QString::fromLatin1(c.language));
        CustomerStatsScreen *stats = open();
        ASSERT_TRUE(stats);
        bars.clear();
        opener->opened.clear();
        // Both cases write to the same path. Removing the file first means that finding it
        // afterwards proves this round wrote it.
        QFile::remove(file);
        click(stats->exportButton());
        ASSERT_TRUE(waitFor([&] { return exportDialog() != nullptr; }));
        EXPECT_TRUE(bars.isEmpty()) << "no failure said: " << bars.value(0).second.toStdString();
        EXPECT_TRUE(QFileInfo(file).isFile());
        EXPECT_FALSE(stats->isExporting());
        QWidget *dialog = exportDialog();
        ASSERT_TRUE(qobject_cast<DialogCard *>(dialog));
        EXPECT_EQ(qobject_cast<DialogCard *>(dialog)->titleLabel()->text(), c.title);
        auto *path = dialog->findChild<QLabel *>(QStringLiteral("exportSavedPath"));
        ASSERT_NE(path, nullptr);
        // The full path is read from the accessible name, with the separators of the platform.
        EXPECT_EQ(path->accessibleName(), QDir::toNativeSeparators(file));
        auto *openFolder = dialog->findChild<QPushButton *>(QStringLiteral("exportSavedOpenFolder"));
        ASSERT_NE(openFolder, nullptr);
        EXPECT_EQ(openFolder->text(), c.openFolder);
        shot(QStringLiteral("customer_stats_export_saved_") + QString::fromLatin1(c.language));
        click(openFolder);
        ASSERT_TRUE(waitFor([&] { return !opener->opened.isEmpty(); }));
        // The folder is opened, not the workbook itself, and it is opened once. Doing so also
        // closes the dialog, as the next check expects.
        EXPECT_EQ(opener->opened, QList<QUrl>{QUrl::fromLocalFile(m_tmp.path())});
        EXPECT_TRUE(waitFor([&] { return exportDialog() == nullptr; }));
        EXPECT_TRUE(bars.isEmpty());
        EXPECT_TRUE(stats->exportButton()->isVisible());
    }
    // The opener is removed by hand because the fixture does not replace it, so a later test would
    // otherwise keep using this one. The share sheet needs no such step, as SetUp() installs a new
    // one.
    platform::install<platform::BrowserOpen>(nullptr);
}

} // namespace

#include "customer_stats_screen_test.moc"

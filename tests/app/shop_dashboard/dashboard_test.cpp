// The shop dashboard: its period, figures, cards and their targets, previews and the expiring sheet.
#include "dashboard_fixture.h"

#include "widget_test_support.h"

#include "core/utils/bidi.h"
#include "core/utils/fmt.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/screens/shop/dash_card.h"
#include "presentation/screens/shop/dashboard_charts.h"
#include "presentation/screens/shop/dashboard_previews.h"
#include "presentation/screens/shop/shop_dashboard_screen.h"
#include "presentation/widgets/common/date_range_picker.h"
#include "presentation/widgets/common/product_thumb.h"
#include "presentation/widgets/common/pull_to_refresh.h"

#include "presentation/controllers/auth/auth_controller.h"
#include "routes/route_arguments.h"

#include "app_harness.h"
#include "kit/overlay.h"
#include "kit/spawn.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>

using namespace dashtest;

namespace {

QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

class ShopDashboard : public DashboardTest
{
protected:
    QCoro::Task<> leaveDashboard() { co_await router.offAllNamed(QStringLiteral("/home")); }

    // Orders on both sides of the month's edges (local time +04:00).
    void seedMarch()
    {
        // The 7 falls one second before March and the 1000 on the first instant of 16 March, so
        // both stay out of the month up to the fixed 15 March. The 20 is stamped nine hours after
        // the fixed 14:00 and still counts, since today is taken whole: 100 + 20 = 120.
        completedOrder(7, QStringLiteral("2026-02-28T23:59:59+04:00"));
        completedOrder(100, QStringLiteral("2026-03-01T00:00:00+04:00"));
        completedOrder(20, QStringLiteral("2026-03-15T23:00:00+04:00"));
        completedOrder(1000, QStringLiteral("2026-03-16T00:00:00+04:00"));
    }

    // Drives the real picker from the button to the save, then waits for the period's reload. A
    // failed ASSERT here leaves only this helper, so the calling test goes on to its own checks.
    void pickWithThePicker(ShopDashboardScreen *screen, const QDate &first, const QDate &last)
    {
        click(screen->pickButton());
        DateRangePicker *picker = nullptr;
        ASSERT_TRUE(waitFor([&] { return (picker = window->findChild<DateRangePicker *>()) != nullptr; }));
        picker->startCalendar()->setSelectedDate(first);
        picker->endCalendar()->setSelectedDate(last);
        click(picker->saveButton());
        ASSERT_TRUE(waitFor([&] { return !screen->isLoadingFinance(); }));
    }
};

TEST_F(ShopDashboard, TheMonthUpToNowThenAPickedRangeCoversItsLastDayWhole)
{
    seedMarch();
    ShopDashboardScreen *screen = openDashboard();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->from(), local(2026, 3, 1));
    EXPECT_EQ(screen->to(), now);
    EXPECT_EQ(screen->periodSubtitle(), QStringLiteral("Ce mois"));
    EXPECT_TRUE(screen->clearButton()->isHidden());
    EXPECT_EQ(screen->titleText(), QStringLiteral("Alpha"));
    EXPECT_EQ(screen->periodTitle(), QStringLiteral("Aperçu de Alpha"));
    ASSERT_TRUE(screen->finance());
    EXPECT_EQ(screen->finance()->revenue, 120) << "1 March 00:00 and 15 March 23:00, nothing else";
    // The cards are addressed by position: 2 is the revenue and 5 the number of completed orders.
    // Bidi::strip comes first so that the figures can be compared with plain literals.
    EXPECT_EQ(Bidi::strip(screen->periodCards().at(2)->figure()), QStringLiteral("120 UM"));
    EXPECT_EQ(Bidi::strip(screen->periodCards().at(5)->figure()), QStringLiteral("2"));
    shot(QStringLiteral("shop_dashboard_fr"));

    struct Case
    {
        QDate first, last;
        QString subtitle;
        int revenue;
    };
    // Each range counts its first and last day whole. From 2 to 15 March only the 20 remains,
    // because the 100 was made on the 1st; 1 March alone gives 100; 28 February to 16 March takes
    // all four orders, 7 + 100 + 20 + 1000 = 1127.
    const Case cases[] = {
        {QDate(2026, 3, 2), QDate(2026, 3, 15), QStringLiteral("2/3/2026 → 15/3/2026"), 20},
        {QDate(2026, 3, 1), QDate(2026, 3, 1), QStringLiteral("1/3/2026 → 1/3/2026"), 100},
        {QDate(2026, 2, 28), QDate(2026, 3, 16), QStringLiteral("28/2/2026 → 16/3/2026"), 1127},
    };
    for (const Case &c : cases) {
        pickWithThePicker(screen, c.first, c.last);
        EXPECT_EQ(screen->from(), QDateTime(c.first, QTime(0, 0)));
        // A picked end is kept as the midnight that starts the last day, not the one that closes
        // it. The 20 at 23:00 on 15 March is counted in the first case all the same, so the day is
        // extended when the figures are read.
        EXPECT_EQ(screen->to(), QDateTime(c.last, QTime(0, 0)));
        EXPECT_FALSE(screen->isThisMonth());
        EXPECT_EQ(screen->periodSubtitle(), c.subtitle);
        EXPECT_FALSE(screen->clearButton()->isHidden());
        ASSERT_TRUE(screen->finance());
        EXPECT_EQ(screen->finance()->revenue, c.revenue) << c.subtitle.toStdString();
    }

    click(screen->clearButton());
    ASSERT_TRUE(waitFor([&] { return !screen->isLoadingFinance(); }));
    EXPECT_EQ(screen->periodSubtitle(), QStringLiteral("Ce mois"));
    EXPECT_TRUE(screen->clearButton()->isHidden());
    EXPECT_EQ(screen->finance()->revenue, 120);
}

TEST_F(ShopDashboard, NetProfitIsGreenFromZeroAndRedBelowAfterAPull)
{
    // The order has no item rows, so it brings revenue but no profit: the net starts at exactly 0,
    // the edge where the colour must still be green.
    completedOrder(50, QStringLiteral("2026-03-10T12:00:00+04:00"));
    ShopDashboardScreen *screen = openDashboard();
    ASSERT_NE(screen, nullptr);
    // The card pointer is read once and used again after the pull, so it relies on a refresh
    // updating the cards in place rather than building new ones.
    DashCard *net = screen->periodCards().at(0);
    EXPECT_EQ(Bidi::strip(net->figure()), QStringLiteral("0 UM"));
    EXPECT_EQ(net->figureColor(), AppTheme::success());

    // One unit of expense inside the month is enough to cross the edge: 0 - 1 = -1 turns the net
    // red, and card 8 shows the expense itself as a positive 1.
    su("insert into shop_expenses (shop_id, name, amount, expense_date) values ('{A}', 'rent', 1, "
       "'2026-03-10')");
    screen->refresher()->refresh();
    ASSERT_TRUE(waitFor([&] { return !screen->refresher()->isRefreshing(); }));
    EXPECT_EQ(Bidi::strip(net->figure()), QStringLiteral("-1 UM"));
    EXPECT_EQ(net->figureColor(), AppTheme::error());
    EXPECT_EQ(Bidi::strip(screen->periodCards().at(8)->figure()), QStringLiteral("1 UM"));
    EXPECT_EQ(screen->periodCards().at(8)->figureColor(), AppTheme::warning());
}

TEST_F(ShopDashboard, AnUnreadExpenseOrLossSumShowsThePeriodAsFailedNotAsComplete)
{
    completedOrder(50, QStringLiteral("2026-03-10T12:00:00+04:00"));
    // The period's figures, expenses and losses included, come in one read: without it, none.
    const QString revoke =
        QStringLiteral("revoke execute on function public.shop_finance_summaries(uuid, json) from authenticated");
    const QString grant =
        QStringLiteral("grant execute on function public.shop_finance_summaries(uuid, json) to authenticated");
    // Revoked before the screen opens, so that its very first read of the period fails and there
    // are no earlier figures to fall back on.
    su(revoke);
    ShopDashboardScreen *screen = openDashboard();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->finance().has_value());
    EXPECT_EQ(screen->periodSubtitle(), QStringLiteral("Ce mois · Chiffres de la période indisponibles"));
    // A dash in the faint ink stands for not known. A 0 here would read as a real figure, and the
    // net card would even show it in green.
    for (DashCard *card : screen->periodCards()) {
        EXPECT_EQ(card->figure(), QStringLiteral("—"));
        EXPECT_EQ(card->figureColor(), AppTheme::inkFaint());
    }

    su(grant);
    screen->refresher()->refresh();
    ASSERT_TRUE(waitFor([&] { return !screen->refresher()->isRefreshing(); }));
    ASSERT_TRUE(screen->finance().has_value());
    EXPECT_EQ(screen->periodSubtitle(), QStringLiteral("Ce mois"));
    EXPECT_EQ(Bidi::strip(screen->periodCards().at(2)->figure()), QStringLiteral("50 UM"));

    su(revoke);
    screen->refresher()->refresh();
    ASSERT_TRUE(waitFor([&] { return !screen->refresher()->isRefreshing(); }));
    EXPECT_FALSE(screen->finance().has_value()) << "the figures read before are no figures of now";
    EXPECT_EQ(screen->periodCards().at(0)->figure(), QStringLiteral("—"));
    su(grant);
}

TEST_F(ShopDashboard, TwoQuickPicksKeepTheLaterPeriodWhateverAnswersLast)
{
    seedMarch();
    ShopDashboardScreen *screen = openDashboard();
    ASSERT_NE(screen, nullptr);
    for (int round = 0; round < 3; ++round) {
        // Both loads wait on the lock, then answer in any order; the later pick's figures stay.
        backend.sql(QStringLiteral("BEGIN; LOCK TABLE public.orders IN ACCESS EXCLUSIVE MODE;"));
        // The first pick would answer 1127 and the second 20, so a late answer of the wrong load
        // shows at once in the revenue.
        screen->applyRange(QDate(2026, 2, 28), QDate(2026, 3, 16));
        screen->applyRange(QDate(2026, 3, 2), QDate(2026, 3, 15));
        EXPECT_TRUE(screen->isLoadingFinance());
        backend.sql(QStringLiteral("SELECT 1")); // ends the locking transaction
        ASSERT_TRUE(waitFor([&] { return !screen->isLoadingFinance(); }));
        ASSERT_TRUE(screen->finance());
        EXPECT_EQ(screen->finance()->revenue, 20) << "round " << round;
        // The earlier load, when it ends after, neither replaces the figures nor shows the spinner.
        servicetest::settle(client.get());
        EXPECT_EQ(screen->finance()->revenue, 20) << "round " << round;
        EXPECT_FALSE(screen->isLoadingFinance());
    }
}

TEST_F(ShopDashboard, CardsFollowTheControllerAndOpenTheirTargets)
{
    // Lait gives 4 × 2.5 = 10 of stock value. Pain expires sooner but has no stock, so it adds 0
    // to the value and is left out of the expiring count, which is therefore 1.
    product(QStringLiteral("name_ar, name_fr, price, stock, capital_cost, expiry_date"),
            QStringLiteral("'حليب', 'Lait', 10, 4, 2.5, '2026-03-17T00:00:00+04:00'"));
    product(QStringLiteral("name_ar, name_fr, price, stock, capital_cost, expiry_date"),
            QStringLiteral("'خبز', 'Pain', 10, 0, 3, '2026-03-16T00:00:00+04:00'"));
    ShopDashboardScreen *screen = openDashboard();
    ASSERT_NE(screen, nullptr);
    // settled() does not look at the controller's products, which the stock cards are figured
    // from, so they are awaited apart.
    ASSERT_TRUE(waitFor([&] { return controller->products().size() == 2; }));
    EXPECT_EQ(Bidi::strip(screen->clientCards().at(0)->figure()), QStringLiteral("2"));
    EXPECT_EQ(Bidi::strip(screen->clientCards().at(1)->figure()), QStringLiteral("0"));
    EXPECT_EQ(screen->clientCards().at(1)->figureColor(), AppTheme::success());
    EXPECT_EQ(Bidi::strip(screen->stockCards().at(0)->figure()), QStringLiteral("10 UM"));
    EXPECT_EQ(Bidi::strip(screen->stockCards().at(1)->figure()), QStringLiteral("1"));
    EXPECT_EQ(screen->stockCards().at(1)->figureColor(), AppTheme::warning());
    for (DashCard *card : screen->periodCards())
        EXPECT_FALSE(card->isTappable()) << card->label().toStdString();

    struct Target
    {
        int card;
        QString route;
        QVariant argument;
    };
    // Cards 1 to 3 lead to the same route and differ only in the argument: none for card 1, the
    // settled tab for card 2, the pending tab for card 3. The argument is compared as well, for
    // the route alone could not tell them apart.
    const Target targets[] = {
        {0, QStringLiteral("/shop/clients"), {}},
        {1, QStringLiteral("/shop/debts"), {}},
        {2, QStringLiteral("/shop/debts"), QVariant::fromValue(DebtsArgs{DebtsArgs::Tab::Settled})},
        {3, QStringLiteral("/shop/debts"), QVariant::fromValue(DebtsArgs{DebtsArgs::Tab::Pending})},
    };
    for (const Target &t : targets) {
        visits.clear();
        click(screen->clientCards().at(t.card));
        ASSERT_TRUE(waitFor([&] { return !visits.isEmpty(); })) << t.card;
        EXPECT_EQ(visits.first().first, t.route);
        EXPECT_EQ(visits.first().second, t.argument) << t.card;
        router.back();
        // Compares the pointer: going back must bring up the same dashboard, not a new one, or the
        // cards used by the next turn would belong to another screen.
        ASSERT_TRUE(waitFor([&] { return router.currentScreen() == screen; }));
    }

    // The expiring sheet lists the stocked product only; a row closes it, then opens the stock.
    click(screen->stockCards().at(1));
    QWidget *sheet = nullptr;
    ASSERT_TRUE(
        waitFor([&] { return (sheet = window->findChild<QWidget *>(QStringLiteral("expiringSheet"))); }));
    const QList<QWidget *> rows = sheet->findChildren<QWidget *>(QStringLiteral("expiringRow"));
    ASSERT_EQ(rows.size(), 1);
    bool named = false;
    for (QLabel *label : rows.first()->findChildren<QLabel *>())
        named = named || label->text() == u"Lait" || label->text() == u"Expire le 17/3/2026";
    EXPECT_TRUE(named);
    shot(QStringLiteral("shop_dashboard_expiring_fr"));
    visits.clear();
    click(rows.first());
    ASSERT_TRUE(waitFor([&] { return !visits.isEmpty(); }));
    EXPECT_EQ(visits.first().first, QStringLiteral("/shop/stock"));
    EXPECT_EQ(kit::Overlay::instance().openCount(), 0);
}

TEST_F(ShopDashboard, PreviewsShowTheMonthsFiveBestWhateverThePeriod)
{
    const QString id = completedOrder(600, QStringLiteral("2026-03-05T12:00:00+04:00"));
    QString items;
    for (int i = 1; i <= 6; ++i) {
        // The two-string arg() fills %1 and %2 in one pass, then each later call fills the lowest
        // number left, in every place it occurs. For i = 2 this gives a leading comma, the order
        // id, names ending in 2, quantity 1 and 20 for both unit price and subtotal.
        items += QStringLiteral("%1('%2', 'م%3', 'P%3', 'par_unite', 1, %4, %4)")
                     .arg(i > 1 ? QStringLiteral(", ") : QString(), id)
                     .arg(i)
                     .arg(i * 10);
    }
    su(QStringLiteral(
           "insert into order_items (order_id, product_name_ar, product_name_fr, unit_type, quantity,"
           " unit_price, subtotal) values ") +
       items);
    // This order of 20 February belongs to no March ranking; were it counted, a customer total of
    // 1599 would show instead of 600.
    completedOrder(999, QStringLiteral("2026-02-20T12:00:00+04:00"));
    ShopDashboardScreen *screen = openDashboard();
    ASSERT_NE(screen, nullptr);
    // Products rank by their items' subtotals, 60 down to 20, so P1 with 10 is the sixth and is
    // cut. The customer's value is the order's total of 600, not the items' sum of 210.
    EXPECT_EQ(screen->productsPreview()->names(), (QStringList{"P6", "P5", "P4", "P3", "P2"}))
        << "five, best first";
    EXPECT_EQ(screen->productsPreview()->findChildren<ProductThumb *>().size(), 5)
        << "the rankings' product picture";
    EXPECT_EQ(screen->customersPreview()->names(), QStringList{QStringLiteral("Ali")});
    EXPECT_EQ(screen->customersPreview()->values(), QStringList{Fmt::money(600)}) << "February left out";
    shot(QStringLiteral("shop_dashboard_previews_fr"));

    language(QStringLiteral("ar"));
    window->setLayoutDirection(Qt::RightToLeft);
    // Opened anew so that the texts are built in Arabic. The navigation replaces the whole stack,
    // so the earlier screen pointer must not be used any longer.
    screen = openDashboard();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->productsPreview()->names().value(0), QStringLiteral("م6"));
    EXPECT_EQ(screen->periodSubtitle(), QStringLiteral("هذا الشهر"));
    shot(QStringLiteral("shop_dashboard_ar"));
    window->setLayoutDirection(Qt::LeftToRight);
}

// What the screen held when it was first painted.
class FirstPaintWatch : public QObject
{
public:
    explicit FirstPaintWatch(ShopDashboardScreen *screen) : m_screen(screen)
    {
        screen->installEventFilter(this);
    }

    bool painted = false;
    // Starts as true, the failing value, so that a screen that was never painted cannot pass as
    // one painted without its lower parts.
    bool lowerPartsBuilt = true;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // An event filter runs before the widget handles the event, so the state is taken just as
        // the first paint begins. Later paints are ignored, or the finished screen would overwrite
        // the answer, and returning false lets the painting go on.
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            lowerPartsBuilt = !m_screen->stockCards().isEmpty() || m_screen->customersPreview() ||
                              m_screen->productsPreview() || m_screen->chartsSection() ||
                              m_screen->financeCharts();
        }
        return false;
    }

private:
    ShopDashboardScreen *m_screen;
};

TEST_F(ShopDashboard, TheFirstFrameHoldsTheFirstScreenfulAndTheRestFollowsInPlace)
{
    startController();

    // openDashboard() is not used, as it processes events and waits until everything is loaded;
    // the first paint would then be over before the watch is installed.
    testsupport::navigate(router.offAllNamed(QStringLiteral("/shop/dashboard")));
    auto *screen = qobject_cast<ShopDashboardScreen *>(router.currentScreen());
    ASSERT_NE(screen, nullptr);
    FirstPaintWatch watch(screen);
    EXPECT_EQ(screen->clientCards().size(), 4);
    EXPECT_EQ(screen->periodCards().size(), 9);
    EXPECT_FALSE(screen->isComplete());

    ASSERT_TRUE(waitFor([&] { return settled(screen); }));
    EXPECT_TRUE(watch.painted);
    EXPECT_FALSE(watch.lowerPartsBuilt) << "none of the parts below the first screenful";

    // Each part in its place below the period's figures, top to bottom, shown; the gap last.
    ASSERT_EQ(screen->stockCards().size(), 2);
    const QList<QWidget *> parts{screen->stockCards().first()->parentWidget(), screen->customersPreview(),
                                 screen->productsPreview(), screen->chartsSection(), screen->financeCharts()};
    QLayout *column = screen->findChild<QWidget *>(QStringLiteral("dashboardBody"))->layout();
    // The period cards sit two widgets deep, so the column's own child is the parent of their
    // parent. An index above 0 also rules out the -1 that indexOf() gives for a widget not in the
    // layout.
    int place = column->indexOf(screen->periodCards().first()->parentWidget()->parentWidget());
    EXPECT_GT(place, 0);
    for (QWidget *part : parts) {
        EXPECT_EQ(column->indexOf(part), place + 1) << part->metaObject()->className();
        place = column->indexOf(part);
        EXPECT_TRUE(part->isVisibleTo(screen)) << part->metaObject()->className();
    }
    // place is now the index of the last part, and only the stretch may follow it, so the count is
    // that index plus two. With the period's figures at 5, the five parts take 6 to 10 and the
    // column holds 12 items.
    EXPECT_EQ(column->count(), place + 2);
    EXPECT_NE(column->itemAt(place + 1)->spacerItem(), nullptr);
}

TEST_F(ShopDashboard, WithoutAShopRowTheTitleIsTheAppAndTheSwitchIsInert)
{
    ShopDashboardScreen *screen = openDashboard();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->openSwitch()->isChecked() == controller->shop()->isOpen());
    const bool wasOpen = controller->shop()->isOpen();
    click(screen->openSwitch());
    ASSERT_TRUE(waitFor([&] { return controller->shop()->isOpen() != wasOpen; }));
    EXPECT_EQ(one(QStringLiteral("select is_open from shops where id = '{A}'")),
              wasOpen ? QStringLiteral("false") : QStringLiteral("true"));
    EXPECT_EQ(screen->openSwitch()->isChecked(), !wasOpen);
    EXPECT_EQ(screen->statusLabel()->text(), wasOpen ? QStringLiteral("Fermé") : QStringLiteral("Ouvert"));

    // The toggle's own change comes back live and reloads the row; with the channels closed and
    // that reload ended, nothing brings the row back once it is taken away.
    QCoro::waitFor(client->realtime().removeAllChannels());
    servicetest::settle(client.get());
    controller->shop = std::nullopt;
    EXPECT_EQ(screen->titleText(), QStringLiteral("Korvani"));
    EXPECT_EQ(screen->periodTitle(), QStringLiteral("Aperçu de "));
    EXPECT_FALSE(screen->openSwitch()->isChecked());
    // With no shop row there is nothing to toggle: the click must leave the switch off, and the
    // stored value stays as the first click left it.
    click(screen->openSwitch());
    servicetest::settle(client.get());
    EXPECT_FALSE(screen->openSwitch()->isChecked());
    EXPECT_EQ(one(QStringLiteral("select is_open from shops where id = '{A}'")),
              wasOpen ? QStringLiteral("false") : QStringLiteral("true"));
}

} // namespace

namespace {

TEST_F(ShopDashboard, AStaffSessionShowsTheStaffBanner)
{
    // Put in the registry before the dashboard opens, so that the screen can find it while it is
    // being built.
    auto *auth = registry.put(new AuthController(testsupport::appClient()), true);
    servicetest::settle(client.get());
    ShopDashboardScreen *screen = openDashboard();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->staffBanner()->isHidden());
    auth->staffMode = true;
    EXPECT_FALSE(screen->staffBanner()->isHidden());
    shot(QStringLiteral("shop_dashboard_staff_fr"));
    auth->staffMode = false;
    EXPECT_TRUE(screen->staffBanner()->isHidden());
    // The dashboard is left and its pending work ended before the controller goes, because the
    // banner follows that controller's staffMode.
    kit::spawn(leaveDashboard(), "test route");
    servicetest::settle(client.get());
    auth->currentUser = std::nullopt;
    registry.remove<AuthController>(true);
}

} // namespace

// The shop's bottom bar, back button and hub.
#include "shop_orders_fixture.h"

#include "core/services/nav_badge_service.h"
#include "core/utils/fmt.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/shop/shop_bottom_nav.h"
#include "presentation/screens/shop/shop_orders_screen.h"
#include "presentation/screens/shop/shop_pos_screen.h"
#include "presentation/widgets/common/back_header.h"
#include "routes/route_arguments.h"

#include "kit/ui_locale.h"

#include <QTest>
#include <QToolButton>

namespace shopscreens {
namespace {

using ShopNavTest = ShopScreensTest;

// Written in UTC, the text carries its own zone mark, so the database reads the same instant
// whatever its session's time zone.
QString at(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Three orders are placed around the mark so that each condition of the count is tried: one is
// pending but too old, one is recent but accepted, and one is both pending and recent.
TEST_F(ShopNavTest, OrdersBadgeCountsPendingOrdersAfterTheMarkOnly)
{
    NavBadgeService *badges = &session().badges();
    badges->markSeen(QStringLiteral("shop_orders"));
    // The test clock is read right after the mark is set, and the order times are offset from it
    // by a minute on either side, wide enough not to depend on the exact moment of the mark.
    const QDateTime mark = clock.now();
    const QString before = at(mark.addSecs(-60));
    const QString after = at(mark.addSecs(60));
    order(QStringLiteral("pending"), QStringLiteral("created_at"), QStringLiteral("'%1'").arg(before));
    order(QStringLiteral("pending"), QStringLiteral("created_at"), QStringLiteral("'%1'").arg(after));
    order(QStringLiteral("accepted"), QStringLiteral("created_at"), QStringLiteral("'%1'").arg(after));
    ASSERT_TRUE(waitFor([this] { return controller->orders().size() == 3; }));
    // An "order" proof never counts in the debts badge; a repayment after the mark does.
    su(QStringLiteral(
        "insert into payment_proofs (shop_id, customer_id, type, bank, amount, status, image_url) values"
        " ('{A}', '{U}', 'order', 'bankily', 5, 'pending', 'x'), ('{A}', '{U}', 'debt', 'bankily', 5, "
        "'pending', 'x')"));
    // Both proofs must have reached the controller first; a debts badge of 1 then means the order
    // proof was left out, not that it was still on its way.
    ASSERT_TRUE(waitFor([this] { return controller->pendingPayments().size() == 2; }));
    push(QStringLiteral("/shop/pos"));
    ShopBottomNav *nav = screen<ShopPosScreen>()->bottomNav();
    // Counted by the backend after each change.
    EXPECT_TRUE(waitFor([&] {
        // Entry 1 is the orders and entry 4 the debts, in the order of the labels listed in
        // LabelsFollowTheLanguage.
        return nav->badgeText(1) == QLatin1String("1") && nav->badgeText(4) == QLatin1String("1");
    })) << nav->badgeText(1).toStdString()
        << ' ' << nav->badgeText(4).toStdString();
    EXPECT_FALSE(nav->hasDot(3));
    // The clients' dot is checked with no wait on either side: the bar must follow the flag as
    // soon as it is written.
    controller->newClientFlag = true;
    EXPECT_TRUE(nav->hasDot(3));
    controller->newClientFlag = false;
    EXPECT_FALSE(nav->hasDot(3));

    // A hundred new pending orders read "99+".
    su(QStringLiteral(
           "insert into orders (shop_id, customer_id, status, total, created_at) select '{A}', '{U}',"
           " 'pending', 1, '%1'::timestamptz from generate_series(1, 99)")
           .arg(after));
    // The 3 orders already held and the 99 new ones make 102, but only 1 + 99 = 100 of them are
    // pending and later than the mark.
    ASSERT_TRUE(waitFor([this] { return controller->orders().size() == 102; }));
    EXPECT_TRUE(waitFor([&] { return nav->badgeText(1) == Fmt::badge(100); }))
        << nav->badgeText(1).toStdString();
    EXPECT_EQ(nav->currentIndex(), 5);
    shot(QStringLiteral("shop_pos_fr"));
}

// The badge must empty on opening the screen, then count from that moment on.
TEST_F(ShopNavTest, OpeningOrdersClearsItsBadgeAndANewOrderRaisesItAgain)
{
    order(QStringLiteral("pending"), QStringLiteral("created_at"),
          QStringLiteral("'%1'").arg(at(clock.now().addSecs(-60))));
    ASSERT_TRUE(waitFor([this] { return controller->orders().size() == 1; }));
    openOnly(QStringLiteral("/shop/orders"));
    ShopBottomNav *nav = screen<ShopOrdersScreen>()->bottomNav();
    ASSERT_TRUE(waitFor([&] { return nav->badgeText(1).isEmpty(); }));
    EXPECT_EQ(nav->currentIndex(), 1);
    // The clock moves on 2 seconds and the new order is dated 1 second later still, so it falls
    // after the moment the screen was opened. The badge then reads 1 and not 2, because the first
    // order stays behind the mark.
    clock.advance(std::chrono::seconds(2));
    order(QStringLiteral("pending"), QStringLiteral("created_at"),
          QStringLiteral("'%1'").arg(at(clock.now().addSecs(1))));
    ASSERT_TRUE(waitFor([&] { return nav->badgeText(1) == QLatin1String("1"); }));
}

TEST_F(ShopNavTest, TapsReplaceTheRouteWithoutArgumentAndTheCurrentEntryDoesNothing)
{
    // Opened with an argument on purpose, so that the last check can show that a tap on the bar
    // does not carry it over to the next screen.
    openOnly(QStringLiteral("/shop/orders"), QVariant::fromValue(OrdersArgs{true, std::nullopt}));
    ShopBottomNav *nav = screen<ShopOrdersScreen>()->bottomNav();
    ASSERT_TRUE(waitFor([&] { return nav->currentIndex() == 1; }));
    click(nav->cell(1));
    // Lets a navigation queued by the tap run before the route is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/shop/orders"));
    click(nav->cell(2));
    ASSERT_TRUE(waitFor([this] { return router.currentRoute() == QLatin1String("/shop/stock"); }));
    // A stack of one entry shows the orders screen was replaced, not covered.
    EXPECT_EQ(router.stack(), QStringList{QStringLiteral("/shop/stock")});
    EXPECT_FALSE(router.currentArgument().isValid());
}

TEST_F(ShopNavTest, LabelsFollowTheLanguage)
{
    const QStringList fr{QStringLiteral("Tableau de bord"), QStringLiteral("Commandes"),
                         QStringLiteral("Stock"),           QStringLiteral("Mes clients"),
                         QStringLiteral("Dettes"),          QStringLiteral("Ma boutique")};
    const QStringList ar{QStringLiteral("الرئيسية"), QStringLiteral("الطلبات"), QStringLiteral("المخزون"),
                         QStringLiteral("زبنائي"),   QStringLiteral("الديون"),  QStringLiteral("محلي")};
    openOnly(QStringLiteral("/shop/pos"));
    ShopPosScreen *hub = screen<ShopPosScreen>();
    ShopBottomNav *nav = hub->bottomNav();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(nav->cell(i)->label(), fr[i]);
    EXPECT_EQ(hub->cards().at(1)->item().label, QStringLiteral("Dépenses"));
    // Switched while the hub is open: the bar, the title and the cards are read again from the
    // same widgets, without reopening the route.
    language(QStringLiteral("ar"));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(nav->cell(i)->label(), ar[i]);
    // The open hub follows the switch too.
    EXPECT_EQ(hub->header()->title(), QStringLiteral("محلي"));
    EXPECT_EQ(hub->cards().at(1)->item().label, QStringLiteral("المصاريف"));
    EXPECT_EQ(hub->cards().at(2)->item().label, QStringLiteral("خسائر المخزون"));
    // Reopened so that the picture shows a hub built in Arabic from the start.
    openOnly(QStringLiteral("/shop/pos"));
    shot(QStringLiteral("shop_pos_ar"));
}

TEST_F(ShopNavTest, BackPopsWhenPushedAndOpensTheDashboardWhenAlone)
{
    openOnly(QStringLiteral("/shop/pos"));
    push(QStringLiteral("/shop/orders"));
    ASSERT_EQ(router.stack().size(), 2);
    click(screen<ShopOrdersScreen>()->findChild<BackHeader *>()->backButton());
    ASSERT_TRUE(waitFor([this] { return router.currentRoute() == QLatin1String("/shop/pos"); }));
    // The hub is now alone on the stack, so there is nothing to pop and its back button opens the
    // dashboard in its place.
    click(screen<ShopPosScreen>()->header()->backButton());
    ASSERT_TRUE(waitFor([this] { return router.currentRoute() == QLatin1String("/shop/dashboard"); }));
    EXPECT_EQ(router.stack(), QStringList{QStringLiteral("/shop/dashboard")});
}

TEST_F(ShopNavTest, EachHubCardPushesItsRouteAndBackReturnsToTheHub)
{
    const QStringList routes{QStringLiteral("/shop/sell"), QStringLiteral("/shop/expenses"),
                             QStringLiteral("/shop/losses")};
    openOnly(QStringLiteral("/shop/pos"));
    for (int i = 0; i < 3; ++i) {
        // The hub is fetched from the router on each turn instead of being kept in a pointer
        // across navigations.
        click(screen<ShopPosScreen>()->cards().at(i));
        ASSERT_TRUE(waitFor([&] { return router.currentRoute() == routes[i]; }));
        // Two entries mean the hub is still underneath, which the router's back relies on to
        // return to it.
        EXPECT_EQ(router.stack().size(), 2);
        router.back();
        ASSERT_TRUE(waitFor([this] { return router.currentRoute() == QLatin1String("/shop/pos"); }));
    }
}

} // namespace
} // namespace shopscreens

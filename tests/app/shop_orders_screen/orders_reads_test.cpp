// The orders screen when the gateway refuses one of its reads: the history's first page or its
// total, a next page of either tab, an order looked up by a scan or opened from a notice. Each is
// said, never shown as an empty history or an order that no longer exists, and read again when asked.
#include "shop_orders_fixture.h"
#include "shop_orders_screen_seam.h"

#include "core/utils/code_gen.h"
#include "presentation/screens/shop/shop_orders_screen.h"
#include "presentation/widgets/common/pull_to_refresh.h"
#include "presentation/widgets/common/read_failure_note.h"
#include "routes/route_arguments.h"

#include "kit/lazy_list.h"
#include "kit/spawn.h"

#include <QLabel>
#include <QScrollBar>

namespace shopscreens {
namespace {

const QString kGeneric = QStringLiteral("Une erreur est survenue, réessayez.");
const QString kRevokeOrders = QStringLiteral("revoke select on public.orders from authenticated");
const QString kGrantOrders = QStringLiteral("grant select on public.orders to authenticated");

class OrdersReadsTest : public ShopScreensTest
{
protected:
    int errorBars() const
    {
        int count = 0;
        for (const auto &bar : bars)
            count += bar.first == AppSnackbar::Kind::Error && bar.second == kGeneric;
        return count;
    }
    static void scrollToEnd(kit::LazyList *list)
    {
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    }
};

// The history's first page or its total refused as the tab opens: the note in place of "none"
// (the rows of a page read stay under it), then the whole history once read again.
TEST_F(OrdersReadsTest, AHistoryThatCannotBeReadIsSaidNeverShownEmpty)
{
    order("completed", QStringLiteral("created_at"), QStringLiteral("now() - interval '1 day'"));
    order("completed", QStringLiteral("created_at"), QStringLiteral("now() - interval '2 days'"));
    const QString total =
        QStringLiteral("%1 execute on function public.shop_completed_orders_total(timestamptz, timestamptz) "
                       "%2 authenticated");
    struct Row
    {
        const char *read;
        QString revoke;
        QString grant;
        int rowsShown;     // the rows shown while the note is up
        bool totalUnknown; // no total was ever read: none is shown
    };
    const Row rows[] = {
        {"first page", kRevokeOrders, kGrantOrders, 0, true},
        {"total", total.arg(QStringLiteral("revoke"), QStringLiteral("from")),
         total.arg(QStringLiteral("grant"), QStringLiteral("to")), 2, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.read);
        openOnly(QStringLiteral("/home"));
        su(row.revoke);
        bars.clear();
        openOnly(QStringLiteral("/shop/orders"), QVariant::fromValue(OrdersArgs{true, std::nullopt}));
        auto *ordersScreen = screen<ShopOrdersScreen>();
        ASSERT_NE(ordersScreen, nullptr);
        ASSERT_TRUE(waitFor([&] { return ordersScreen->historyFailure()->isVisibleTo(ordersScreen); }));
        EXPECT_GE(errorBars(), 1);
        EXPECT_EQ(ordersScreen->historyFailure()->textLabel()->text(),
                  QStringLiteral("Impossible de charger l'historique des commandes"));
        EXPECT_EQ(ordersScreen->periodOrders().size(), row.rowsShown);
        EXPECT_FALSE(ordersScreen->historyEmptyLabel()->isVisibleTo(ordersScreen));
        // The total read before stays beside the note.
        EXPECT_EQ(ordersScreen->totalLabel()->text().isEmpty(), row.totalUnknown);
        shot(QStringLiteral("orders_history_unread_") + QString::fromLatin1(row.read).replace(u' ', u'_'));

        su(row.grant);
        click(ordersScreen->historyFailure()->tryAgainButton());
        ASSERT_TRUE(waitFor([&] { return !ordersScreen->totalLabel()->text().isEmpty(); }));
        EXPECT_FALSE(ordersScreen->historyFailure()->isVisibleTo(ordersScreen));
        EXPECT_EQ(ordersScreen->periodOrders().size(), 2);
    }
}

// A next page refused as the list scrolls, on either tab: said once, the rows read stay, nothing
// more is asked while scrolling, and the page is read when the note's button asks for it.
TEST_F(OrdersReadsTest, ANextPageThatCannotBeReadIsSaidAndReadWhenAsked)
{
    // More finished orders than a history page; a page of live orders, and more of them older than
    // it once it is held, which the controller leaves to the next page instead of merging them.
    su(QStringLiteral(
        "insert into orders (shop_id, customer_id, status, total, created_at) "
        "select '{A}', '{U}', 'completed', 5 + n, now() - interval '1 day' - n * interval '1 minute' "
        "from generate_series(1, 70) n"));
    su(QStringLiteral("insert into orders (shop_id, customer_id, status, total, created_at) "
                      "select '{A}', '{U}', 'pending', 5 + n, now() - n * interval '1 second' "
                      "from generate_series(1, %1) n")
           .arg(ShopController::livePageSize));
    const QString olderLive = QStringLiteral(
        "insert into orders (shop_id, customer_id, status, total, created_at) "
        "select '{A}', '{U}', 'pending', 5 + n, now() - interval '1 hour' - n * interval '1 second' "
        "from generate_series(1, 30) n");
    struct Row
    {
        const char *tab;
        int index;
        QString beyondThePage; // written once the first page is held
        int firstPage;
        int all;
    };
    const Row rows[] = {
        {"live", 0, olderLive, ShopController::livePageSize, ShopController::livePageSize + 30},
        {"history", 1, {}, ShopController::historyPageSize, 70}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.tab);
        openOnly(QStringLiteral("/shop/orders"),
                 QVariant::fromValue(OrdersArgs{row.index == 1, std::nullopt}));
        auto *ordersScreen = screen<ShopOrdersScreen>();
        ASSERT_NE(ordersScreen, nullptr);
        const auto shown = [&] {
            return row.index == 0 ? ordersScreen->activeOrders().size() : ordersScreen->periodOrders().size();
        };
        kit::LazyList *list = row.index == 0 ? ordersScreen->activeList() : ordersScreen->historyList();
        ReadFailureNote *note = row.index == 0 ? ordersScreen->liveFailure() : ordersScreen->historyFailure();
        ASSERT_TRUE(waitFor([&] { return shown() == row.firstPage; }));
        servicetest::settle(client.get());
        // Pulled: the first page read as such, with the rows beyond it left to the next.
        PullToRefresh *frame = nullptr;
        for (PullToRefresh *found : ordersScreen->findChildren<PullToRefresh *>())
            if (found->content() == list)
                frame = found;
        ASSERT_NE(frame, nullptr);
        frame->refresh();
        ASSERT_TRUE(waitFor([&] { return !frame->isRefreshing(); }));
        ASSERT_EQ(shown(), row.firstPage);
        if (!row.beyondThePage.isEmpty()) {
            su(row.beyondThePage);
            servicetest::settle(client.get());
            ASSERT_EQ(shown(), row.firstPage);
        }

        su(kRevokeOrders);
        bars.clear();
        scrollToEnd(list);
        ASSERT_TRUE(waitFor([&] { return note->isVisibleTo(ordersScreen); }));
        EXPECT_EQ(note->textLabel()->text(),
                  row.index == 0 ? QStringLiteral("Impossible de charger les commandes")
                                 : QStringLiteral("Impossible de charger l'historique des commandes"));
        list->verticalScrollBar()->setValue(0);
        scrollToEnd(list);
        servicetest::settle(client.get());
        EXPECT_EQ(errorBars(), 1) << "said once, not asked again while scrolling";
        EXPECT_EQ(shown(), row.firstPage);
        shot(QStringLiteral("orders_next_page_unread_") + QString::fromLatin1(row.tab));

        su(kGrantOrders);
        click(note->tryAgainButton());
        ASSERT_TRUE(waitFor([&] {
            scrollToEnd(list);
            return shown() == row.all;
        }));
        EXPECT_FALSE(note->isVisibleTo(ordersScreen));
        EXPECT_EQ(errorBars(), 1);
    }
}

// A scanned reference, or an order a notice opens, that cannot be looked up: the failure is said,
// never "this order no longer exists"; a notice's order leaves the history shown.
TEST_F(OrdersReadsTest, AnOrderThatCannotBeLookedUpIsSaid)
{
    const QString done =
        order("completed", QStringLiteral("created_at"), QStringLiteral("now() - interval '1 day'"));
    openOnly(QStringLiteral("/shop/orders"));
    auto *ordersScreen = screen<ShopOrdersScreen>();
    ASSERT_NE(ordersScreen, nullptr);
    servicetest::settle(client.get());
    su(kRevokeOrders);
    EXPECT_THROW(servicetest::await(controller->findOrderByReference(CodeGen::refFromId(done))),
                 std::exception);
    EXPECT_THROW(servicetest::await(controller->findOrderById(done)), std::exception);

    bars.clear();
    scanner->next = CodeGen::refFromId(done);
    kit::spawn(ShopOrdersScreen::ForTests::scanForOrder(ordersScreen), "test scan");
    ASSERT_TRUE(waitFor([this] { return !bars.isEmpty(); }));
    servicetest::settle(client.get());
    EXPECT_EQ(errorBars(), 1);
    EXPECT_EQ(bars.size(), 1) << bars.last().second.toStdString();
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/shop/orders"));

    bars.clear();
    openOnly(QStringLiteral("/shop/orders"), QVariant::fromValue(OrdersArgs{false, done}));
    ordersScreen = screen<ShopOrdersScreen>();
    ASSERT_TRUE(waitFor([&] { return ordersScreen->currentTab() == 1; }));
    servicetest::settle(client.get());
    EXPECT_GE(errorBars(), 1);
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/shop/orders"));

    // Readable again, the notice's order opens.
    su(kGrantOrders);
    openOnly(QStringLiteral("/shop/orders"), QVariant::fromValue(OrdersArgs{false, done}));
    ASSERT_TRUE(waitFor([this] { return router.currentRoute() == QLatin1String("/order/details"); }));
    EXPECT_EQ(router.currentArgument().value<OrderModel>().id(), done);
}

} // namespace
} // namespace shopscreens

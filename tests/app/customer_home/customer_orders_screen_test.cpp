// The customer's orders screen: countdowns on the manual clock, the actions of each status
// through the real gateway, its route arguments and the history filter.
#include "customer_home_fixture.h"

#include "widget_test_support.h"

#include "app_harness.h"

#include "presentation/screens/customer/customer_orders_screen.h"
#include "presentation/screens/customer/customer_orders_screen_history_card.h"
#include "presentation/screens/customer/customer_orders_screen_order_card.h"
#include "presentation/screens/shared/rating_dialog.h"
#include "presentation/widgets/common/date_range_filter.h"
#include "presentation/widgets/common/pull_to_refresh.h"
#include "presentation/widgets/common/read_failure_note.h"

#include "core/theme/app_theme.h"
#include "data/models/order_model.h"
#include "presentation/errors/friendly_error.h"
#include "routes/route_arguments.h"

#include "kit/lazy_list.h"
#include "kit/overlay.h"

#include "korvani/platform.h"

#include <QLabel>
#include <QTest>

// The class's private parts these tests reach, through its one seam for tests.
struct CustomerHistoryCard::ForTests
{
    // Being nested in the card class gives this struct access to its private members. The
    // arguments are forwarded unchanged and decltype(auto) keeps the exact return type, so a
    // change of signature needs no edit here.
    template<typename... A> static decltype(auto) statusBadge(A &&...a)
    {
        return CustomerHistoryCard::_statusBadge(std::forward<A>(a)...);
    }
};

// The class's private parts these tests reach, through its one seam for tests.
struct CustomerOrdersScreen::ForTests
{
    // The same kind of forwarder for the countdown's formatter, which can then be tested without a
    // screen or a clock.
    template<typename... A> static decltype(auto) fmtRemaining(A &&...a)
    {
        return CustomerOrdersScreen::_fmtRemaining(std::forward<A>(a)...);
    }
};

namespace customerhome {
namespace {

using namespace std::chrono_literals;

// Helpers to open the screen, wait for one order's card and name its buttons.
class CustomerOrdersScreenTest : public CustomerScreensTest
{
protected:
    // A route that leaves this screen at once must be opened with openOnly instead, since the
    // check here expects to stay on the orders route.
    CustomerOrdersScreen *openOrders(const QVariant &argument = {})
    {
        openOnly(QStringLiteral("/customer/orders"), argument);
        EXPECT_TRUE(routeIs(QStringLiteral("/customer/orders")));
        return screen<CustomerOrdersScreen>();
    }
    CustomerOrderCard *card(CustomerOrdersScreen *s, const QString &id)
    {
        CustomerOrderCard *found = nullptr;
        // Rows get their widgets lazily, so the card may appear some time after the screen. The
        // lambda stores each attempt in the captured variable, which is null if 3 seconds pass
        // without a card.
        waitFor([&] { return (found = s->cardOf(id)) != nullptr; }, 3000);
        return found;
    }
    // Object names, unlike button texts, do not depend on the language. They come in the card's
    // own order, which lets tests pick an action by index.
    QStringList actionNames(CustomerOrderCard *c) const
    {
        QStringList names;
        for (QPushButton *button : c->actions())
            names << button->objectName();
        return names;
    }
};

// Covers the edges of the format: 3909 seconds is 1 hour, 5 minutes and 9 seconds, hours appear
// from 3600 on, and minutes are not padded when they lead. Zero is still a time; only a negative
// value reads as elapsed.
TEST_F(CustomerOrdersScreenTest, RemainingTimeFormatsAsTheTableSays)
{
    const struct
    {
        qint64 seconds;
        const char *text;
    } cases[] = {{65 * 60 + 9, "1:05:09"}, {59 * 60 + 59, "59:59"}, {5, "0:05"}, {0, "0:00"},
                 {3600, "1:00:00"},        {-1, "Temps écoulé"}};
    for (const auto &c : cases)
        EXPECT_EQ(CustomerOrdersScreen::ForTests::fmtRemaining(c.seconds), QString::fromUtf8(c.text))
            << c.seconds;
}

// Checks the ticking text and then that the timer behind it ends with the screen, using the
// clock's count of active timers.
TEST_F(CustomerOrdersScreenTest, CountdownMovesWithTheClockAndNoTimerOutlivesTheScreen)
{
    const QString id = addOrder(QStringLiteral("preparing"));
    // The deadline is set from the test clock, so the first text is exactly 1:05:09 however long
    // the loading takes.
    su(QStringLiteral("update orders set prep_deadline = $1::timestamptz where id = $2"),
       {clock.now().addSecs(65 * 60 + 9).toUTC().toString(Qt::ISODateWithMs), id});
    servicetest::await(controller->loadMyOrders());
    // Counted before the screen opens, as the level to return to once it has closed.
    const int timersBefore = clock.activeTimerCount();
    CustomerOrdersScreen *s = openOrders();
    ASSERT_NE(s, nullptr);
    CustomerOrderCard *c = card(s, id);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->countdownLabel(), nullptr);
    EXPECT_EQ(c->countdownLabel()->text(), QStringLiteral("Temps restant : 1:05:09"));
    // The label is read straight after this with no wait, so the tick has to run within the
    // advance itself.
    clock.advance(1s);
    EXPECT_EQ(c->countdownLabel()->text(), QStringLiteral("Temps restant : 1:05:08"));
    EXPECT_TRUE(actionNames(c).isEmpty());
    const int timersOpen = clock.activeTimerCount();

    openOnly(QStringLiteral("/home"));
    // Runs the pending deletions, so that the closed screen is really destroyed before the timers
    // are counted.
    flushDeletes();
    // The ticker ends with the screen (other timers of the fixture may end meanwhile, none start).
    EXPECT_TRUE(waitFor([&] { return clock.activeTimerCount() <= timersBefore; }, 3000))
        << clock.activeTimerCount() << " vs " << timersBefore;
    // With the screen open there must have been more timers than now, which shows that it did run
    // one.
    EXPECT_LT(clock.activeTimerCount(), timersOpen);
}

// One order per status goes in, and each card must offer exactly the listed buttons in the listed
// order.
TEST_F(CustomerOrdersScreenTest, ActionsFollowTheStatus)
{
    const struct
    {
        const char *status;
        QStringList actions;
    } cases[] = {{"pending", {QStringLiteral("orderEdit"), QStringLiteral("orderCancel")}},
                 {"accepted", {}},
                 {"preparing", {}},
                 {"ready", {QStringLiteral("orderConfirm")}}};
    // Kept in step with the table: the id at index i belongs to the status at index i.
    QStringList ids;
    for (const auto &c : cases)
        ids << addOrder(QString::fromLatin1(c.status));
    servicetest::await(controller->loadMyOrders());
    CustomerOrdersScreen *s = openOrders();
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < ids.size(); ++i) {
        // Starts at -1 so that an order missing from the active list fails the check below instead
        // of scrolling to a wrong row.
        int row = -1;
        for (int r = 0; r < s->activeOrders().size(); ++r)
            if (s->activeOrders().at(r).id() == ids[i])
                row = r;
        ASSERT_GE(row, 0);
        // Four cards may not fit the window, and a lazy list need not have a widget for a row out
        // of view. Scrolling there first makes the card available.
        s->activeList()->scrollToRow(row);
        CustomerOrderCard *c = card(s, ids[i]);
        ASSERT_NE(c, nullptr) << cases[i].status;
        EXPECT_EQ(actionNames(c), cases[i].actions) << cases[i].status;
    }
}

// Takes the print dialog away and checks that the user is told about the failure.
TEST_F(CustomerOrdersScreenTest, AReceiptThatCannotBePrintedIsSaid)
{
    // An empty pointer leaves the platform without a print dialog. It is typed in full because a
    // bare nullptr would not say which service is being replaced.
    platform::install(std::shared_ptr<platform::PrintDialog>());
    const QString id = addOrder(QStringLiteral("pending"));
    servicetest::await(controller->loadMyOrders());
    CustomerOrdersScreen *s = openOrders();
    ASSERT_NE(s, nullptr);
    CustomerOrderCard *c = card(s, id);
    ASSERT_NE(c, nullptr);
    // Cleared just before the click, so the first bar found afterwards is the one it caused.
    bars.clear();
    click(c->printButton());
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.first().first, AppSnackbar::Kind::Error);
    // The expected text goes through the same translation as the app's, so this checks which
    // failure is reported and not how it is worded.
    EXPECT_EQ(bars.first().second,
              friendlyError(Failure{.text = QStringLiteral("print dialog unavailable")}));
}

// Follows the confirmation from the button to the database, the success bar and the rating dialog.
TEST_F(CustomerOrdersScreenTest, ConfirmingAReadyOrderCompletesItAndAsksForARating)
{
    const QString id = addOrder(QStringLiteral("ready"));
    servicetest::await(controller->loadMyOrders());
    CustomerOrdersScreen *s = openOrders();
    ASSERT_NE(s, nullptr);
    CustomerOrderCard *c = card(s, id);
    ASSERT_NE(c, nullptr);
    // The only action of a ready order; value() gives null on an empty list, where at() would stop
    // the whole run.
    QPushButton *confirm = c->actions().value(0);
    ASSERT_NE(confirm, nullptr);
    click(confirm);
    EXPECT_FALSE(confirm->isEnabled()); // no second request while the first runs
    // The dialog comes after the request has finished, so once it is there the status and the
    // message bar can be read without further waiting.
    ASSERT_TRUE(waitFor([&] { return !window->findChildren<RatingDialog *>().isEmpty(); }));
    // Read from the database itself, so a change made only on the screen would not pass.
    EXPECT_EQ(one(QStringLiteral("select status from orders where id = '%1'").arg(id)),
              QStringLiteral("completed"));
    ASSERT_FALSE(bars.isEmpty());
    EXPECT_EQ(bars.first().first, AppSnackbar::Kind::Success);
    EXPECT_EQ(bars.first().second, QStringLiteral("Réception confirmée"));
    EXPECT_TRUE(s->activeOrders().isEmpty());
}

// The delivered order must move to the other tab without the screen being reopened or the test
// loading anything.
TEST_F(CustomerOrdersScreenTest, ADeliveredOrderIsInTheHistoryOfTheSameScreen)
{
    // A closed order from an hour ago gives the first history read something to find, which makes
    // its arrival visible.
    const QString earlier = addOrder(QStringLiteral("cancelled"), 40, 60);
    const QString id = addOrder(QStringLiteral("ready"));
    servicetest::await(controller->loadMyOrders());
    CustomerOrdersScreen *s = openOrders();
    ASSERT_NE(s, nullptr);
    // The history read as the screen opened has landed, before the delivery.
    ASSERT_TRUE(waitFor([&] { return s->historyOrders().size() == 1; }));
    CustomerOrderCard *c = card(s, id);
    ASSERT_NE(c, nullptr);
    click(c->actions().value(0));
    ASSERT_TRUE(waitFor([&] { return !window->findChildren<RatingDialog *>().isEmpty(); }));
    // The rating dialog lies over the screen and has to go before the tab is clicked.
    testsupport::dismissOverlays();
    click(s->findChild<QPushButton *>(QStringLiteral("ordersTab1")));
    ASSERT_EQ(s->currentTab(), 1);
    // Lets the list lay out its rows after the tab change, since the next loop reads their
    // widgets.
    QCoreApplication::processEvents();
    QStringList shown;
    for (int row = 0; row < s->historyList()->rowCount(); ++row) {
        // The ids are taken from the cards on show and not from the screen's data, so both content
        // and order are checked as displayed.
        if (auto *historyCard = qobject_cast<CustomerHistoryCard *>(s->historyList()->rowWidget(row)))
            shown << historyCard->order().id();
    }
    EXPECT_EQ(shown, (QStringList{id, earlier})) << "the order just delivered first";
    auto *empty = s->historyList()->findChild<QLabel *>(QStringLiteral("ordersEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->isVisible());
}

// The same button is pressed twice on different orders: once with the right to update, and once
// after the database has withdrawn it.
TEST_F(CustomerOrdersScreenTest, CancellingAPendingOrderRemovesItAndAFailureKeepsIt)
{
    const QString first = addOrder(QStringLiteral("pending"));
    servicetest::await(controller->loadMyOrders());
    CustomerOrdersScreen *s = openOrders();
    ASSERT_NE(s, nullptr);
    CustomerOrderCard *c = card(s, first);
    ASSERT_NE(c, nullptr);
    // For a pending order the actions are edit, then cancel, so index 1 cancels.
    click(c->actions().value(1));
    ASSERT_TRUE(waitFor([&] { return s->activeOrders().isEmpty(); }));
    EXPECT_EQ(one(QStringLiteral("select status from orders where id = '%1'").arg(first)),
              QStringLiteral("cancelled"));
    // A successful cancellation is silent, which also leaves the list empty for the failure
    // checked below.
    EXPECT_TRUE(bars.isEmpty());

    // Without the right to update, the failure is shown and the order stays pending.
    const QString second = addOrder(QStringLiteral("pending"));
    // The second order is loaded while all rights are in place. Only updating is revoked
    // afterwards, so reading keeps working and the one thing that can fail is the cancellation.
    servicetest::await(controller->loadMyOrders());
    su(QStringLiteral("revoke update on public.orders from authenticated"));
    c = card(s, second);
    ASSERT_NE(c, nullptr);
    QPushButton *cancel = c->actions().value(1);
    click(cancel);
    // Disabled by the click itself, before any reply can have arrived.
    EXPECT_FALSE(cancel->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.first().first, AppSnackbar::Kind::Error);
    EXPECT_FALSE(bars.first().second.isEmpty());
    EXPECT_EQ(one(QStringLiteral("select status from orders where id = '%1'").arg(second)),
              QStringLiteral("pending"));
    ASSERT_EQ(s->activeOrders().size(), 1);
    // The card is looked up again because the list may have rebuilt it since the click. Its button
    // must be enabled, so the user can try once more.
    c = card(s, second);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->actions().value(1)->isEnabled());
}

// Covers the four ways in: history asked for, no argument, an order that cannot be opened, and one
// of the customer's own.
TEST_F(CustomerOrdersScreenTest, RouteArgumentsSelectTheTabOrOpenTheOrder)
{
    const QString own = addOrder(QStringLiteral("pending"));
    // A valid id of a real order that belongs to someone else, so it is the ownership that fails
    // and not the format.
    const QString foreign = QStringLiteral("00000000-0000-4000-8000-0000000000f1");
    su(QStringLiteral("insert into orders (id, shop_id, customer_id, status, total) values "
                      "('%1', '{A}', '{S}', 'pending', 10)")
           .arg(foreign));
    servicetest::await(controller->loadMyOrders());

    CustomerOrdersScreen *s = openOrders(QVariant::fromValue(OrdersArgs{true, std::nullopt}));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->currentTab(), 1);
    s = openOrders();
    EXPECT_EQ(s->currentTab(), 0);

    // The second value is not even a UUID. Both must end on the history tab with the route
    // unchanged, instead of on an error or a details page.
    for (const QString &bad : {foreign, QStringLiteral("x")}) {
        s = openOrders(QVariant::fromValue(OrdersArgs{false, bad}));
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(waitFor([&] { return s->currentTab() == 1; })) << bad.toStdString();
        EXPECT_EQ(router.currentRoute(), QStringLiteral("/customer/orders"));
    }

    // This route moves on to the details by itself, so it is opened without the helper that
    // expects to stay on the orders screen.
    openOnly(QStringLiteral("/customer/orders"), QVariant::fromValue(OrdersArgs{false, own}));
    ASSERT_TRUE(routeIs(QStringLiteral("/order/details")));
    EXPECT_EQ(router.currentArgument().value<OrderModel>().id(), own);
}

// Uses a single old order to check the date filter, the note for an empty result and the missing
// reason.
TEST_F(CustomerOrdersScreenTest, HistoryFiltersByDateAndShowsOnlyGivenReasons)
{
    // 60 * 24 * 10 is 14,400 minutes, or ten days, well outside today.
    const QString old = addOrder(QStringLiteral("cancelled"), 40, 60 * 24 * 10);
    // An empty reason counts as none given, so the card must have no reason label at all.
    su(QStringLiteral("update orders set cancel_reason = '' where id = '%1'").arg(old));
    CustomerOrdersScreen *s = openOrders(QVariant::fromValue(OrdersArgs{true, std::nullopt}));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(waitFor([&] { return s->historyOrders().size() == 1; }));
    auto *historyCard = qobject_cast<CustomerHistoryCard *>(s->historyList()->rowWidget(0));
    ASSERT_NE(historyCard, nullptr);
    EXPECT_EQ(historyCard->reasonLabel(), nullptr);
    EXPECT_EQ(historyCard->statusBadge()->text(), QStringLiteral("Annulé"));

    click(s->dateFilter()->chip(DatePreset::today));
    // Read directly after the click, so the filter has to work on the orders already held and not
    // wait for a new read.
    EXPECT_TRUE(s->historyOrders().isEmpty());
    auto *empty = s->historyList()->findChild<QLabel *>(QStringLiteral("ordersEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("Aucune commande"));
    // The filter must stay in view when it matches nothing, or the user could not widen it again.
    EXPECT_TRUE(s->dateFilter()->isVisible());
    click(s->dateFilter()->chip(DatePreset::all));
    EXPECT_EQ(s->historyOrders().size(), 1);
}

// A history that cannot be read is said above the list, never shown as "none"; the rows read
// before stay under the note, and a read that succeeds takes the note away.
TEST_F(CustomerOrdersScreenTest, AHistoryThatCannotBeReadIsSaidNeverShownEmpty)
{
    addOrder(QStringLiteral("completed"), 40, 60);
    // Revoked before the screen opens, so that the very first read fails and there are no earlier
    // rows to fall back on.
    su(QStringLiteral("revoke select on public.orders from authenticated"));
    CustomerOrdersScreen *s = openOrders(QVariant::fromValue(OrdersArgs{true, std::nullopt}));
    ASSERT_NE(s, nullptr);
    // isVisibleTo asks whether the note would show if the screen did, so the answer does not
    // depend on the window itself being visible.
    ASSERT_TRUE(waitFor([&] { return s->historyFailure()->isVisibleTo(s); }));
    EXPECT_EQ(s->historyFailure()->textLabel()->text(),
              QStringLiteral("Impossible de charger l'historique des commandes"));
    EXPECT_FALSE(s->historyEmpty()->isVisibleTo(s));
    EXPECT_TRUE(s->historyOrders().isEmpty());
    ASSERT_FALSE(bars.isEmpty());
    EXPECT_EQ(bars.last().first, AppSnackbar::Kind::Error);
    shot(QStringLiteral("customer_orders_history_unread"));

    su(QStringLiteral("grant select on public.orders to authenticated"));
    click(s->historyFailure()->tryAgainButton());
    ASSERT_TRUE(waitFor([&] { return s->historyOrders().size() == 1; }));
    EXPECT_FALSE(s->historyFailure()->isVisibleTo(s));
    // Gone, the note leaves no gap between the filter and the list.
    const auto underFilter = [&] {
        // Both positions are converted to the screen's coordinates, because the two widgets need
        // not share a parent. The list's top must equal the filter's top plus its height.
        return s->historyList()->mapTo(s, QPoint()).y() ==
               s->dateFilter()->mapTo(s, QPoint()).y() + s->dateFilter()->height();
    };
    // The layout closes the gap in a later event, so the position is polled.
    EXPECT_TRUE(waitFor(underFilter, 2000));

    // Refused again on a pull: the order read stays under the note.
    su(QStringLiteral("revoke select on public.orders from authenticated"));
    bars.clear();
    PullToRefresh *pull = nullptr;
    // The screen can hold more than one pull area, so the right one is recognised by the list it
    // wraps.
    for (PullToRefresh *found : s->findChildren<PullToRefresh *>())
        if (found->content() == s->historyList())
            pull = found;
    ASSERT_NE(pull, nullptr);
    pull->refresh();
    ASSERT_TRUE(waitFor([&] { return s->historyFailure()->isVisibleTo(s); }));
    // The row from the successful read is still there: a failed refresh adds the note but discards
    // nothing.
    EXPECT_EQ(s->historyOrders().size(), 1);
    EXPECT_FALSE(bars.isEmpty());
}

// Needs no window or database, because the badge depends only on the status, the credit flag and
// the language.
TEST(CustomerStatusBadge, FollowsTheStatusTable)
{
    const struct
    {
        const char *status;
        bool credit;
        const char *fr;
        const char *ar;
        // Colours written as numbers are in ARGB order, so the leading FF makes them opaque.
        QColor colour;
    } cases[] = {{"pending", false, "En attente", "في الانتظار", AppTheme::warning()},
                 {"accepted", true, "Accepté à crédit", "مقبول بالدين", QColor::fromRgba(0xFF8BC34A)},
                 {"accepted", false, "Accepté", "مقبول", QColor::fromRgba(0xFF8BC34A)},
                 {"preparing", false, "En préparation", "جاري التحضير", QColor::fromRgba(0xFF8BC34A)},
                 {"ready", false, "Prêt", "جاهز", AppTheme::success()},
                 {"completed", false, "Terminé", "مكتمل", QColor::fromRgba(0xFF9E9E9E)},
                 {"withdrawn", false, "Rétractée", "متراجَع عنه", AppTheme::error()},
                 {"cancelled", false, "Annulé", "ملغي", AppTheme::error()}};
    for (const auto &c : cases) {
        // The last argument picks the language: false for French, true for Arabic.
        const auto fr =
            CustomerHistoryCard::ForTests::statusBadge(QString::fromLatin1(c.status), c.credit, false);
        const auto ar =
            CustomerHistoryCard::ForTests::statusBadge(QString::fromLatin1(c.status), c.credit, true);
        EXPECT_EQ(fr.text, QString::fromUtf8(c.fr)) << c.status;
        EXPECT_EQ(ar.text, QString::fromUtf8(c.ar)) << c.status;
        EXPECT_EQ(fr.colour, c.colour) << c.status;
    }
}

} // namespace
} // namespace customerhome

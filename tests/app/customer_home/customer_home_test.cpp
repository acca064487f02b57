// The customer's bottom bar with its badges, the home screen's loads and the payments screen,
// over the real gateway and database.
#include "customer_home_fixture.h"

#include "core/services/nav_badge_service.h"
#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/customer/customer_bottom_nav.h"
#include "presentation/screens/customer/customer_home_screen.h"
#include "presentation/screens/customer/customer_orders_screen.h"
#include "presentation/screens/customer/customer_payments_screen.h"
#include "presentation/screens/customer/customer_payments_screen_card.h"
#include "presentation/screens/shop/shop_bottom_nav.h"
#include "presentation/widgets/common/chip_row.h"
#include "presentation/widgets/common/pull_to_refresh.h"
#include "routes/route_arguments.h"

#include "kit/lazy_list.h"

#include <QImage>
#include <QLabel>
#include <QTest>

#include <algorithm>

namespace customerhome {
namespace {

// These tests insert rows straight into the database and then load them through the controller,
// because the home screen loads nothing when it opens. The bar is looked up in whatever screen the
// router shows at that moment.
class CustomerBarTest : public CustomerScreensTest
{
protected:
    // Call this once a route has settled, since it searches under the current screen. The pointer
    // is good only while that screen lives, so ask again after each route change.
    CustomerBottomNav *bar()
    {
        // Returning from the first pass gives the first bar found, and an empty result falls
        // through to null without indexing an empty list.
        for (CustomerBottomNav *nav : router.currentScreen()->findChildren<CustomerBottomNav *>())
            return nav;
        return nullptr;
    }
    // A negative amount is allowed. The creation time is counted back from the test clock, not the
    // database's own, so the debt's age agrees with the time the app sees: the default of 5
    // minutes gives 300 seconds before now.
    void addDebt(double amount, int minutesAgo = 5)
    {
        // The amount and time are bound as $1 and $2. The time travels as UTC text with
        // milliseconds and is cast to timestamptz, so no local time zone can shift it.
        su(QStringLiteral("insert into debts (customer_id, shop_id, amount, created_at) values "
                          "('{U}', '{A}', $1, $2::timestamptz)"),
           {amount, clock.now().addSecs(-60 * minutesAgo).toUTC().toString(Qt::ISODateWithMs)});
    }
};

// Follows one bar through a first load, an order that stops being pending, a count of 100 and a
// visit to the orders screen. Index 2 holds the order badge and index 3 the debt badge.
TEST_F(CustomerBarTest, BadgesCountNewPendingOrdersAndNewDebts)
{
    const QString first = addOrder(QStringLiteral("pending"));
    addOrder(QStringLiteral("pending"));
    addOrder(QStringLiteral("accepted"));
    // Two debt rows of the same age go in, yet the badge expected below is 1: the 300 counts and
    // the -100 does not.
    addDebt(300);
    addDebt(-100);
    // Both lists must be in the controller before the screen opens, or the badges would have
    // nothing to count.
    servicetest::await(controller->loadMyOrders());
    servicetest::await(controller->loadAllDebts());
    openOnly(QStringLiteral("/customer/home"));
    ASSERT_TRUE(routeIs(QStringLiteral("/customer/home")));
    CustomerBottomNav *nav = bar();
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->currentIndex(), 0);
    // An empty text stands for no badge, as on the home item.
    EXPECT_EQ(nav->badgeText(0), QString());
    EXPECT_EQ(nav->badgeText(2), QStringLiteral("2"));
    EXPECT_EQ(nav->badgeText(3), QStringLiteral("1"));

    // An order the shop accepted stops counting.
    su(QStringLiteral("update orders set status = 'accepted' where id = '%1'").arg(first));
    // The same bar object is read after this load, so the badge has to follow the controller while
    // the screen stays open.
    servicetest::await(controller->loadMyOrders());
    EXPECT_EQ(nav->badgeText(2), QStringLiteral("1"));

    // One pending order is left from the start, so 99 more make 100. The expected text comes from
    // the formatter, which keeps this test independent of how it writes that number.
    su(QStringLiteral("insert into orders (shop_id, customer_id, status, total, created_at) "
                      "select '{A}', '{U}', 'pending', 1, $1::timestamptz from generate_series(1, 99)"),
       {clock.now().addSecs(-60).toUTC().toString(Qt::ISODateWithMs)});
    servicetest::await(controller->loadMyOrders());
    EXPECT_EQ(nav->badgeText(2), Fmt::badge(100));

    // Visiting the orders screen marks them seen.
    openOnly(QStringLiteral("/customer/orders"));
    ASSERT_TRUE(routeIs(QStringLiteral("/customer/orders")));
    // The earlier pointer belongs to the home screen's bar; the orders screen has its own.
    nav = bar();
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->currentIndex(), 2);
    // Orders are marked seen in a step after the frame, so the badge clears a little later than
    // the route changes. The debt badge must stay at 1, because seeing the orders says nothing
    // about the debts.
    EXPECT_TRUE(waitFor([&] { return nav->badgeText(2).isEmpty(); })) << nav->badgeText(2).toStdString();
    EXPECT_EQ(nav->badgeText(3), QStringLiteral("1"));
}

// Holds the session between its end and its deletion, and checks that updating the old controller
// does not bring a second one to life.
TEST_F(CustomerBarTest, AReplyLandingAfterSignOutRegistersNoNewController)
{
    openOnly(QStringLiteral("/customer/home"));
    ASSERT_TRUE(routeIs(QStringLiteral("/customer/home")));
    ASSERT_NE(bar(), nullptr);
    // Ended (as at sign-out) but not yet deleted: a late orders reply still lands on its controller.
    const QPointer<Session> ended = &session();
    // Taken before the session ends, so there is still a pointer to deliver the reply to and to
    // compare with afterwards.
    CustomerController *leaving = controller.data();
    m_session.end();
    // A pending order dated now is the kind the badge counts, so the open bar has a reason to look
    // at the new list.
    OrderModel::Fields late;
    late.id = QStringLiteral("late");
    late.status = QStringLiteral("pending");
    late.createdAt = clock.now();
    // The list is set by hand in place of a network reply, which fixes the order of events:
    // sign-out first, data second.
    leaving->myOrders = QList<OrderModel>{OrderModel(late)};
    // The QPointer would be null had the session been deleted, so this guards the call on the next
    // line and proves that the case under test was really reached.
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->customer(), leaving) << "an ended session makes no other controller";
    // A lookup that creates a controller on demand would leave one in the registry, even if the
    // session still returned the old one.
    EXPECT_FALSE(registry.isRegistered<CustomerController>());
}

// Covers the three positions a bar can be in: on its own item, moving to another item, and on a
// route that is none of its items.
TEST_F(CustomerBarTest, TapsReplaceTheRouteAndTheCurrentItemDoesNothing)
{
    openOnly(QStringLiteral("/customer/home"));
    ASSERT_TRUE(routeIs(QStringLiteral("/customer/home")));
    CustomerBottomNav *nav = bar();
    ASSERT_NE(nav, nullptr);
    click(nav->cell(0));
    // Queued events run first, so an unchanged stack shows that the tap led nowhere and not merely
    // that navigation had yet to start.
    QCoreApplication::processEvents();
    EXPECT_EQ(router.stack(), QStringList{QStringLiteral("/customer/home")});

    click(nav->cell(1));
    ASSERT_TRUE(routeIs(QStringLiteral("/customer/shops")));
    // One entry means the route was replaced. A push would have left home underneath, giving two.
    EXPECT_EQ(router.stack(), QStringList{QStringLiteral("/customer/shops")});

    // No item is current on another screen, and nothing is marked seen there.
    openOnly(QStringLiteral("/customer/messages"));
    ASSERT_TRUE(routeIs(QStringLiteral("/customer/messages")));
    // The bar is built directly on a page that is not one of its entries. It lives on the stack
    // and goes before its parent, which Qt allows: a child removes itself from the parent when
    // destroyed.
    CustomerBottomNav standalone(session(), router.currentScreen());
    standalone.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(standalone.currentIndex(), -1);
    for (int i = 0; i < CustomerBottomNav::entries().size(); ++i)
        EXPECT_FALSE(standalone.cell(i)->isCurrent());
    // The bar's after-frame step has run: it marked nothing seen here.
    QCoreApplication::processEvents();
    EXPECT_TRUE(session().badges()._seen().isEmpty());
}

// Records request paths to check both that opening is silent and that a pull loads shop links,
// orders and debts in that sequence.
TEST_F(CustomerBarTest, HomeLoadsNothingOnOpenAndPullRunsTheThreeLoadsInOrder)
{
    // Clearing here leaves out whatever the setup requested.
    requests.clear();
    openOnly(QStringLiteral("/customer/home"));
    ASSERT_TRUE(routeIs(QStringLiteral("/customer/home")));
    // There is no event to wait for when nothing should happen, so a fixed 200 ms gives an
    // unwanted request time to show up.
    QTest::qWait(200);
    for (const char *table : {"shop_customers", "orders", "debts"})
        EXPECT_EQ(requestsTo(QString::fromLatin1(table)), 0) << table;
    auto *home = screen<CustomerHomeScreen>();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->nameLabel()->text(), QString());

    home->pull()->refresh();
    ASSERT_TRUE(waitFor([&] { return !home->pull()->isRefreshing(); }));
    // Gives the position of the first request to a table, or -1 if there was none.
    const auto at = [&](const char *table) {
        return requests.indexOf(QStringLiteral("/rest/v1/") + QString::fromLatin1(table));
    };
    // Only this table needs its own presence check, since -1 would pass as smaller than the next
    // position. A missing orders or debts request gives -1 on the right of a comparison below and
    // fails there.
    ASSERT_GE(at("shop_customers"), 0);
    EXPECT_LT(at("shop_customers"), at("orders"));
    EXPECT_LT(at("orders"), at("debts"));
}

// Puts payment proofs in the database before the screen opens, then reads them back from the cards
// that the list has built.
class CustomerPaymentsTest : public CustomerScreensTest
{
protected:
    // Returns the new row's id, or an empty string if the insert gave no row. A reason left out is
    // an invalid QVariant, which is not the same as the empty string that one test passes on
    // purpose.
    QString addProof(const QString &status, const QVariant &reason = {}, const QString &type = "order")
    {
        // The bound values follow the placeholders and not the parameters: $1 is the type, $2 the
        // status, $3 the reason. The amount is fixed at 500, which other tests rely on.
        const QJsonArray rows =
            su(QStringLiteral(
                   "insert into payment_proofs (shop_id, customer_id, type, bank, bank_phone, image_url,"
                   " amount, status, reject_reason) values ('{A}', '{U}', $1, 'bankily', '2222',"
                   " 'http://127.0.0.1:9/i/r.png', 500, $2, $3) returning id::text"),
               {type, status, reason});
        // The query returns a single column, so the first value of the row object is the id
        // whatever its key.
        return rows.isEmpty() ? QString() : rows.at(0).toObject().begin().value().toString();
    }
    // A GoogleTest ASSERT cannot be used in a function that returns a value, so a wrong route is
    // only recorded here. The cast then gives null for another screen, and callers must check for
    // it.
    CustomerPaymentsScreen *openPayments()
    {
        openOnly(QStringLiteral("/customer/payments"));
        EXPECT_TRUE(routeIs(QStringLiteral("/customer/payments")));
        return screen<CustomerPaymentsScreen>();
    }
    // Collects the cards in row order. A row without a widget, or with a widget of another type,
    // is skipped, so this can be shorter than the screen's own list.
    QList<CustomerPaymentCard *> cards(CustomerPaymentsScreen *s) const
    {
        QList<CustomerPaymentCard *> list;
        for (int row = 0; row < s->list()->rowCount(); ++row)
            if (auto *c = qobject_cast<CustomerPaymentCard *>(s->list()->rowWidget(row)))
                list.append(c);
        return list;
    }
};

// No proof is inserted, so each filter has an empty result and the note must show under all of
// them with the same words.
TEST_F(CustomerPaymentsTest, EveryFilterShowsTheSameEmptyText)
{
    CustomerPaymentsScreen *s = openPayments();
    ASSERT_NE(s, nullptr);
    auto *empty = s->list()->findChild<QLabel *>(QStringLiteral("paymentsEmpty"));
    ASSERT_NE(empty, nullptr);
    for (const QString &key : CustomerPaymentsScreen::filterKeys()) {
        click(s->chip(key));
        EXPECT_EQ(s->filter(), key);
        // Only the chosen chip looks selected.
        for (const QString &other : CustomerPaymentsScreen::filterKeys()) {
            // Comparing two booleans checks both directions at once: the chosen chip must be
            // selected and the others must not.
            EXPECT_EQ(ChipRow::isSelected(s->chip(other)), other == key) << other.toStdString();
            const QImage look = s->chip(other)->grab().toImage();
            // Looks at what was painted, not only at the stored state: one pixel, halfway across
            // and 5 down, must have the accent colour exactly when the chip is chosen. Using rgb()
            // leaves transparency out of the comparison.
            EXPECT_EQ(look.pixelColor(look.width() / 2, 5).rgb() == AppTheme::accent().rgb(), other == key)
                << other.toStdString();
        }
        EXPECT_TRUE(s->shown().isEmpty());
        EXPECT_TRUE(empty->isVisible()) << key.toStdString();
        EXPECT_EQ(empty->text(), QStringLiteral("Aucun paiement en attente"));
    }
}

// Starts with one proof of each status, then confirms the pending one while the screen is open and
// filtered on it.
TEST_F(CustomerPaymentsTest, CardsShowReasonsAndModifyOnlyWhilePending)
{
    const QString pending = addProof(QStringLiteral("pending"));
    addProof(QStringLiteral("confirmed"));
    // The reason is present but empty, so the rejected card must still have its label, with
    // nothing after the caption.
    addProof(QStringLiteral("rejected"), QString(""), QStringLiteral("debt"));
    CustomerPaymentsScreen *s = openPayments();
    ASSERT_NE(s, nullptr);
    // The data and the cards are waited for separately, because the list can know of three proofs
    // before it has built three cards.
    ASSERT_TRUE(waitFor([&] { return s->shown().size() == 3 && cards(s).size() == 3; }));
    for (CustomerPaymentCard *c : cards(s)) {
        const QString status = c->proof().status();
        EXPECT_EQ(c->modifyButton() != nullptr, status == QLatin1String("pending")) << status.toStdString();
        if (status == QLatin1String("rejected")) {
            ASSERT_NE(c->reasonLabel(), nullptr);
            EXPECT_EQ(c->reasonLabel()->text(), QStringLiteral("Raison du refus (optionnel): "));
        } else {
            EXPECT_EQ(c->reasonLabel(), nullptr);
        }
    }
    click(s->chip(QStringLiteral("rejected")));
    ASSERT_EQ(s->shown().size(), 1);
    // The pending filter stays on from here. Confirming the proof then empties the list, which is
    // the signal the later waits look for.
    click(s->chip(QStringLiteral("pending")));
    ASSERT_EQ(s->shown().size(), 1);
    CustomerPaymentCard *card = cards(s).value(0);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->modifyButton(), nullptr);

    // The shop's confirmation reaches the list through the controller: "Modifier" goes. The
    // screen's reload reopened the payments channel; the change is made once it listens again.
    ASSERT_TRUE(waitFor([&] { return channelsJoined(); })) << channelNames().join(' ').toStdString();
    su(QStringLiteral("update payment_proofs set status = 'confirmed' where id = '%1'").arg(pending));
    // Each payments load reopens its channel: a trailing reload from an earlier event may open a
    // gap in which the change passes unseen. Then the next load brings it, as the app's next one would.
    if (!waitFor([&] { return s->shown().isEmpty(); }, 3000))
        servicetest::await(controller->loadMyPayments());
    ASSERT_TRUE(waitFor([&] { return s->shown().isEmpty(); }));
    // The confirmed proof is hidden by the pending filter, so the cards are checked under the one
    // that shows every status.
    click(s->chip(QStringLiteral("all")));
    for (CustomerPaymentCard *c : cards(s))
        EXPECT_EQ(c->modifyButton(), nullptr);
}

// Both receipts are pending and of the same amount, so their own fields cannot decide the button;
// the difference lies in the orders they are tied to.
TEST_F(CustomerPaymentsTest, AnOrdersReceiptIsModifiedOnlyWhileTheOrderWaitsForIt)
{
    // The shop sees the first order: its receipt stays as sent. The second waits for a receipt
    // that covers it (500 of 1,000), so that one may still be corrected.
    const QString withShop = addOrder(QStringLiteral("pending"), 100);
    const QString waiting = addOrder(QStringLiteral("pending"), 1000);
    su(QStringLiteral("update orders set awaiting_proof = true where id = $1"), {waiting});
    const QString seen = addProof(QStringLiteral("pending"));
    const QString open = addProof(QStringLiteral("pending"));
    su(QStringLiteral("update payment_proofs set order_id = $1 where id = $2"), {withShop, seen});
    su(QStringLiteral("update payment_proofs set order_id = $1 where id = $2"), {waiting, open});
    // The orders are loaded first, so the controller knows which one awaits a receipt when the
    // cards are built.
    servicetest::await(controller->loadMyOrders());
    CustomerPaymentsScreen *s = openPayments();
    ASSERT_NE(s, nullptr);
    // Waits for cards that carry their order id. The size check matters because all_of is true for
    // an empty list.
    ASSERT_TRUE(waitFor([&] {
        const QList<CustomerPaymentCard *> shown = cards(s);
        return shown.size() == 2 && std::all_of(shown.begin(), shown.end(), [](CustomerPaymentCard *c) {
                   return c->proof().orderId().has_value();
               });
    }));
    for (CustomerPaymentCard *c : cards(s))
        EXPECT_EQ(c->modifyButton() != nullptr, c->proof().id() == open) << c->proof().id().toStdString();
}

// Follows the button to the form's route and checks the arguments the form will be filled from.
TEST_F(CustomerPaymentsTest, ModifyOpensThePaymentFormWithTheProof)
{
    const QString pending = addProof(QStringLiteral("pending"));
    CustomerPaymentsScreen *s = openPayments();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(waitFor([&] { return cards(s).size() == 1; }));
    click(cards(s).at(0)->modifyButton());
    ASSERT_TRUE(routeIs(QStringLiteral("/customer/payment")));
    const QVariantMap args = router.currentArgument().toMap();
    QStringList keys = args.keys();
    keys.sort();
    // The exact set is compared, so a key added or dropped on the sending side fails here. The
    // order id key is expected even though this proof has no order.
    EXPECT_EQ(keys, (QStringList{"amount", "bank", "bankPhone", "imageUrl", "orderId", "proofId", "shopId",
                                 "type"}));
    EXPECT_EQ(args.value(QStringLiteral("proofId")).toString(), pending);
    EXPECT_EQ(args.value(QStringLiteral("amount")).toDouble(), 500.0);
    EXPECT_EQ(args.value(QStringLiteral("type")).toString(), QStringLiteral("order"));
    EXPECT_EQ(args.value(QStringLiteral("shopId")).toString(), shopA.id);
}

// Fills the screens with varied rows and takes one set of pictures per language. Apart from routes
// and row counts nothing is asserted about the look.
TEST_F(CustomerPaymentsTest, ScreensRenderInBothLanguages)
{
    const QString preparing = addOrder(QStringLiteral("preparing"), 1250);
    // A deadline 425 seconds ahead gives the card a running countdown of 7:05.
    su(QStringLiteral("update orders set prep_deadline = $1::timestamptz where id = $2"),
       {clock.now().addSecs(425).toUTC().toString(Qt::ISODateWithMs), preparing});
    su(QStringLiteral(
           "insert into order_items (order_id, product_id, product_name_ar, product_name_fr, "
           "unit_type, quantity, unit_price, subtotal) values ($1, null, 'أرز', 'Riz', 'par_unite', "
           "2, 500, 1000), ($1, null, 'سكر', 'Sucre', 'par_kg', 1.5, 100, 150)"),
       {preparing});
    addOrder(QStringLiteral("pending"), 300);
    addOrder(QStringLiteral("ready"), 80);
    const QString cancelled = addOrder(QStringLiteral("cancelled"), 40, 60);
    su(QStringLiteral("update orders set cancel_reason = 'Rupture de stock' where id = '%1'").arg(cancelled));
    addProof(QStringLiteral("pending"));
    addProof(QStringLiteral("confirmed"));
    addProof(QStringLiteral("rejected"), QStringLiteral("Montant incorrect"), QStringLiteral("debt"));
    servicetest::await(controller->loadMyOrders());
    for (const QString &code : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        // Set before the screens are opened, so that they are built in this language.
        language(code);
        openOnly(QStringLiteral("/customer/home"));
        ASSERT_TRUE(routeIs(QStringLiteral("/customer/home")));
        shot(QStringLiteral("customer_home_") + code);
        openOnly(QStringLiteral("/customer/orders"));
        ASSERT_TRUE(routeIs(QStringLiteral("/customer/orders")));
        shot(QStringLiteral("customer_orders_") + code);
        openOnly(QStringLiteral("/customer/orders"), QVariant::fromValue(OrdersArgs{true, std::nullopt}));
        // The history is read after the screen opens; without this wait the picture could show an
        // empty list.
        ASSERT_TRUE(waitFor([&] { return !screen<CustomerOrdersScreen>()->historyOrders().isEmpty(); }));
        shot(QStringLiteral("customer_orders_history_") + code);
        CustomerPaymentsScreen *s = openPayments();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(waitFor([&] { return cards(s).size() == 3; }));
        shot(QStringLiteral("customer_payments_") + code);
    }
}

} // namespace
} // namespace customerhome

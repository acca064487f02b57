// The order road: the customer orders both products, part paid by transfer with a proof and the
// rest on credit; the shop sees it with the customer's notification, accepts it with a
// preparation time that runs out on the clock, and the customer confirms delivery and rates.
#include "main_road.h"

#include "core/utils/bidi.h"
#include "presentation/screens/customer/cart_screen.h"
#include "presentation/screens/customer/catalog_product_card.h"
#include "presentation/screens/customer/catalog_shop_header.h"
#include "presentation/screens/customer/customer_catalog_screen.h"
#include "presentation/screens/customer/customer_orders_screen.h"
#include "presentation/screens/customer/customer_orders_screen_order_card.h"
#include "presentation/screens/customer/customer_shop_card.h"
#include "presentation/screens/customer/customer_shops_screen.h"
#include "presentation/screens/customer/payment_form_screen.h"
#include "presentation/screens/customer/payment_form_screen_receipt_box.h"
#include "presentation/screens/shared/notifications_card.h"
#include "presentation/screens/shared/notifications_screen.h"
#include "presentation/screens/shared/order_details_screen.h"
#include "presentation/screens/shop/prep_time_dialog.h"
#include "presentation/screens/shop/shop_order_card.h"
#include "presentation/screens/shop/shop_orders_screen.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/screens/shared/notification_bell.h"
#include "presentation/screens/shared/rating_dialog.h"
#include "presentation/screens/shared/rating_stars.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace e2e {

namespace {

// Finds a card's button by object name and skips hidden ones, so an action the card does not offer
// at the moment gives null. Callers test for null, either with an assertion or inside a wait that
// tries again.
QPushButton *action(const QList<QPushButton *> &actions, const QString &name)
{
    for (QPushButton *button : actions)
        if (button->objectName() == name && button->isVisible())
            return button;
    return nullptr;
}

} // namespace

// Expects the customer on the list of shops with an empty cart and no earlier order. The amounts
// to follow are 2 milks × 150 + 1 kilo of rice × 400 = 700, split into 300 by transfer and 400 on
// the book. It stores the order's id in m_walk for the later steps and ends with the shop signed
// in on its orders, which is where shopPreparesAndCustomerRates begins.
void MainRoad::customerOrdersHalfOnCredit()
{
    // The customer is signed in, on its shops. The catalogue opens from the shop's card.
    auto *shops = top<CustomerShopsScreen>();
    ASSERT_TRUE(shops);
    CustomerShopCard *card = shops->cardOf(m_walk.shopId);
    ASSERT_TRUE(card);
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 12));
    auto *catalog = waitForScreen<CustomerCatalogScreen>(QStringLiteral("/customer/catalog"));
    ASSERT_TRUE(catalog);
    CatalogProductCard *milk = nullptr;
    CatalogProductCard *rice = nullptr;
    // Both cards are read in the same attempt, so the two pointers come from one state of the
    // catalogue.
    ASSERT_TRUE(waitFor([&] {
        milk = catalog->cardOf(m_walk.pieceId);
        rice = catalog->cardOf(m_walk.weightId);
        return milk && rice;
    }));
    // The label's text goes through Bidi::strip first, so that the comparison is with the bare
    // price.
    EXPECT_EQ(Bidi::strip(milk->priceLabel()->text()), QStringLiteral("150 UM"));
    EXPECT_TRUE(shows(pick(QStringLiteral("حليب"), QStringLiteral("Lait"))));
    expectNoBystander();
    shot(QStringLiteral("04_catalog"));
    click(milk->addButton());
    // The first add is waited for before the next clicks, which separates a cart that does not
    // react from one that counts wrongly.
    ASSERT_TRUE(waitFor([&] { return catalog->cartBadge()->text() == QStringLiteral("1"); }));
    click(milk->addButton());
    click(rice->addButton());
    // The badge counts products, not units: three clicks, two on milk and one on rice, give 2.
    ASSERT_TRUE(waitFor([&] { return catalog->cartBadge()->text() == QStringLiteral("2"); }))
        << catalog->cartBadge()->text().toStdString();

    click(catalog->cartButton());
    auto *cart = waitForScreen<CustomerCartScreen>(QStringLiteral("/customer/cart"));
    ASSERT_TRUE(cart);
    // The total shows what the badge cannot, that the second milk was counted: 300 + 400 = 700,
    // where a single milk would give 550.
    ASSERT_TRUE(waitFor([&] { return cart->totalLabel()->text().contains(QStringLiteral("700")); }))
        << cart->totalLabel()->text().toStdString();
    shot(QStringLiteral("04_cart"));
    click(cart->mainButton());
    QPushButton *cash = nullptr;
    ASSERT_TRUE(waitFor([&] { return (cash = shownButton(QStringLiteral("checkoutCash"))); }));
    click(cash);

    // Part now by transfer (300), the rest (400) on the book.
    auto *form = waitForScreen<PaymentScreen>(QStringLiteral("/customer/payment"));
    ASSERT_TRUE(form);
    // The chip can be null until the form is ready, and the bank list must be filled before a key
    // press can choose from it.
    ASSERT_TRUE(waitFor([&] { return form->banksLoaded() && form->partialChip(); }));
    click(form->partialChip());
    ASSERT_TRUE(form->isPartial());
    // The bank is chosen with the keyboard, which avoids opening the combo's popup. One step down
    // has to land on the expected bank; the assertion below stops the walk if the list is in
    // another order.
    form->bankCombo()->setFocus();
    QTest::keyClick(form->bankCombo(), Qt::Key_Down);
    ASSERT_EQ(form->bank(), std::optional<QString>(QStringLiteral("bankily")));
    EXPECT_TRUE(shows(QStringLiteral("44556677")));
    type(form->senderField()->lineEdit(), QStringLiteral("36363636"));
    retype(form->amountField()->lineEdit(), QStringLiteral("300"));
    // The rest follows the amount as typed: 700 - 300 = 400. Only the end of the label is
    // compared, since words may come before the figure.
    ASSERT_TRUE(waitFor([&] {
        return Bidi::strip(form->restLabel()->text()).endsWith(QStringLiteral("400 UM"));
    })) << form->restLabel()->text().toStdString();
    pickImage(form->receiptBox(), writeImage(QStringLiteral("transfer"), Qt::blue));
    // The form must hold the proof before it is submitted; picking the image does not by itself
    // tell that it has been taken in.
    ASSERT_TRUE(waitFor([&] { return form->receipt().has_value(); }));
    shot(QStringLiteral("04_payment"));
    click(form->submitButton());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/customer/shops")));
    ASSERT_TRUE(waitFor([&] {
        return barShown(pick(QStringLiteral("تم إرسال الإيصال، بانتظار التأكيد"),
                             QStringLiteral("Reçu envoyé, en attente de confirmation")));
    }));

    // The query takes all the customer's orders, so a size of 1 also shows that submitting did not
    // create a second one.
    const QJsonArray orders =
        sql(QStringLiteral("SELECT id::text AS id, total::float8 AS total, status, is_credit,"
                           " credit_amount::float8 AS credit FROM public.orders"
                           " WHERE customer_id = $1"),
            {m_walk.customerId});
    ASSERT_EQ(orders.size(), 1);
    const QJsonObject order = orders.at(0).toObject();
    // Taken from the database and kept as text: the cards, the queries and the name of the print
    // job all look the order up by this id.
    m_walk.orderId = order[QStringLiteral("id")].toString();
    EXPECT_EQ(order[QStringLiteral("total")].toDouble(), 700);
    EXPECT_EQ(order[QStringLiteral("status")], QStringLiteral("pending"));
    // Total and credit are stored apart: 700 for the whole order, 400 for the part not covered by
    // the transfer.
    EXPECT_EQ(order[QStringLiteral("credit")].toDouble(), 400);
    // Counts the proofs of this order that are still pending and whose picture has a web address.
    // Two proofs, or one already settled, would fail as surely as none.
    EXPECT_EQ(sql(QStringLiteral("SELECT amount::float8 AS a FROM public.payment_proofs WHERE order_id = $1"
                                 " AND type = 'order' AND status = 'pending' AND image_url LIKE 'http%'"),
                  {m_walk.orderId})
                  .size(),
              1);
    // The debt is there while the order is still pending, and equals the rest, not the total.
    EXPECT_EQ(number(QStringLiteral("SELECT sum(amount)::float8 FROM public.debts WHERE customer_id = $1"),
                     {m_walk.customerId}),
              400);
    // The shop's notification goes out without being waited for.
    EXPECT_TRUE(waitFor([&] {
        return sql(QStringLiteral(
                       "SELECT 1 FROM public.notifications WHERE user_id = $1 AND type = 'new_order'"),
                   {m_walk.shopId})
                   .size() == 1;
    }));
    expectNoBystander();

    // The shop finds it with the customer's notification.
    logout();
    signIn(m_shop.username);
    if (HasFatalFailure())
        return;
    NotificationBell *bell = nullptr;
    // The bell can be on screen before its count is, so the wait asks for a badge that is not
    // empty; the exact number is checked after.
    ASSERT_TRUE(waitFor([&] { return (bell = shown<NotificationBell>()) && !bell->badgeText().isEmpty(); }));
    // Unread: the credit request of before and the new order.
    EXPECT_EQ(bell->badgeText(), QStringLiteral("2"));
    click(bell);
    auto *notifications = waitForScreen<NotificationsScreen>(QStringLiteral("/notifications"));
    ASSERT_TRUE(notifications);
    ASSERT_TRUE(waitFor([&] { return shown<NotificationCard>() != nullptr; }));
    shot(QStringLiteral("04_notifications"));
    // Found and tapped at once: the list rebuilds its cards as it loads.
    NotificationCard *note = nullptr;
    // Cards of other kinds are passed over by type, since the credit request is in the same list.
    // Hidden cards are skipped as well, because a click needs one that is on screen.
    ASSERT_TRUE(waitFor([&] {
        for (NotificationCard *c : m_window->findChildren<NotificationCard *>())
            if (c->isVisible() && c->notification().type() == QLatin1String("new_order"))
                note = c;
        return note != nullptr;
    }));
    // The notification opens the order's details.
    click(note);
    auto *noted = waitForScreen<OrderDetailsScreen>(QStringLiteral("/order/details"));
    ASSERT_TRUE(noted);
    // The amount and the customer's name are awaited together, as the page opens before its order
    // has to be there.
    ASSERT_TRUE(waitFor([&] { return shows(QStringLiteral("700 UM")) && shows(m_customer.name); }));
    EXPECT_TRUE(shows(pick(QStringLiteral("حليب"), QStringLiteral("Lait"))));
    // The lines show quantity and unit price: 2 × 150 and 1 × 400 add up to the 700 above.
    EXPECT_TRUE(shows(QStringLiteral("2 × 150 UM"))) << shownText().toStdString();
    EXPECT_TRUE(shows(QStringLiteral("1 ") + pick(QStringLiteral("كغ"), QStringLiteral("kg")) +
                      QStringLiteral(" × 400 UM")));
    shot(QStringLiteral("04_order_details"));
    // The details were opened from the notifications, so the walk first goes back to where the
    // navigation can be tapped.
    backToNav();
    tapNav(1);
    auto *orderScreen = waitForScreen<ShopOrdersScreen>(QStringLiteral("/shop/orders"));
    ASSERT_TRUE(orderScreen);
    OrderCard *orderCard = nullptr;
    ASSERT_TRUE(waitFor([&] { return (orderCard = orderScreen->cardOf(m_walk.orderId)) != nullptr; }));
    EXPECT_TRUE(shows(QStringLiteral("700 UM")));
    EXPECT_TRUE(shows(m_customer.name));
    // The app's clock stands still between steps, so anything on the page timed by it needs these
    // 320 milliseconds before the picture is taken.
    pass(320, 20);
    shot(QStringLiteral("04_shop_orders"));
}

// Picks up the pending order from the shop's orders page and takes it through preparing, ready and
// completed, checking the status in the database at each change. The shop causes the first change,
// the clock the second and the customer the third. It ends with the customer signed in on the list
// of shops.
void MainRoad::shopPreparesAndCustomerRates()
{
    auto *orders = top<ShopOrdersScreen>();
    ASSERT_TRUE(orders);
    OrderCard *card = orders->cardOf(m_walk.orderId);
    ASSERT_TRUE(card);
    QPushButton *accept = action(card->actions(), QStringLiteral("orderAccept"));
    ASSERT_TRUE(accept);
    click(accept);
    PrepTimeDialog *dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = shown<PrepTimeDialog>()) != nullptr; }));
    click(dialog->chip(15));
    click(dialog->acceptButton());
    // The deadline must be stored along with the status: the countdown needs it, and it is read
    // back below to move the clock.
    ASSERT_TRUE(waitFor([&] {
        return sql(QStringLiteral("SELECT 1 FROM public.orders WHERE id = $1 AND status = 'preparing'"
                                  " AND prep_deadline IS NOT NULL"),
                   {m_walk.orderId})
                   .size() == 1;
    }));
    // The card is fetched again in each attempt, because the change of status may replace it; the
    // pointer used for the accept button is then out of date. The label may be null while no
    // countdown runs.
    ASSERT_TRUE(waitFor([&] {
        card = orders->cardOf(m_walk.orderId);
        return card && card->countdownLabel() && card->countdownLabel()->isVisible();
    }));
    const QString before = card->countdownLabel()->text();
    EXPECT_FALSE(before.isEmpty());
    shot(QStringLiteral("05_preparing"));

    // The receipt, printed from the order's details: its lines in the shop's language, Arabic
    // shaped (the text reads back as typed).
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 10));
    auto *details = waitForScreen<OrderDetailsScreen>(QStringLiteral("/order/details"));
    ASSERT_TRUE(details);
    // The button is tested for null before its visibility, since it may not exist until the order
    // has loaded.
    ASSERT_TRUE(waitFor([&] { return details->printButton() && details->printButton()->isVisible(); }));
    click(details->printButton());
    ASSERT_TRUE(waitFor([&] { return m_prints->documents.size() == 1; }));
    // The name uses the first eight characters of the id once its dashes are gone, in capitals:
    // 3f2a9c1e-77b0... gives receipt_3F2A9C1E. The id is copied into a new QString because
    // remove() changes the string it is called on, and m_walk.orderId must stay whole.
    EXPECT_EQ(m_prints->jobNames.at(0),
              QStringLiteral("receipt_") + QString(m_walk.orderId).remove(u'-').left(8).toUpper());
    {
        const QString text = pdfText(m_prints->documents.at(0));
        // The expected words go through normalisedPdfText so that they are compared in the same
        // form as the text taken from the document. The loop uses EXPECT, so one run reports all
        // the missing words.
        for (const QString &expected :
             {m_shop.shopName, pick(QStringLiteral("حليب"), QStringLiteral("Lait")),
              pick(QStringLiteral("أرز"), QStringLiteral("Riz")), QStringLiteral("700")})
            EXPECT_TRUE(text.contains(normalisedPdfText(expected))) << expected.toStdString() << "\n"
                                                                    << text.toStdString();
    }
    click(details->findChild<BackHeader *>()->backButton());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/shop/orders")));

    // The clock runs to a minute past the deadline the server set: the countdown runs out and the
    // order is marked ready. The app's clock stands still between steps while the server's runs, so
    // a fixed fifteen minutes falls short when the walk so far took long.
    const QDateTime deadline = QDateTime::fromString(
        sql(QStringLiteral("SELECT to_char(prep_deadline AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') AS d "
                           "FROM public.orders WHERE id = $1"),
            {m_walk.orderId})
            .at(0)[QStringLiteral("d")]
            .toString(),
        Qt::ISODateWithMs);
    // The query converts the deadline to UTC and writes a literal Z after it, as in
    // T10:15:00.250Z, so Qt reads it as UTC whatever the machine's time zone. Text that does not
    // fit the format gives an invalid date, caught here before it is used for the clock.
    ASSERT_TRUE(deadline.isValid());
    // With the app's clock at 10:02 and the deadline at 10:15, this is 780000 + 60000 = 840000
    // milliseconds. If the deadline has already passed, qMax turns the negative difference into 0
    // and the extra minute alone is run.
    pass(int(qMax<qint64>(clock().now().msecsTo(deadline), 0)) + 60 * 1000, 1000);
    ASSERT_TRUE(waitFor([&] {
        return sql(QStringLiteral("SELECT 1 FROM public.orders WHERE id = $1 AND status = 'ready'"),
                   {m_walk.orderId})
                   .size() == 1;
    }));
    // The database changes first and the screen follows, so the list is waited for separately. The
    // order must be found among the active ones: being ready does not take it out of that list.
    ASSERT_TRUE(waitFor([&] {
        const OrderModel *shownOrder = nullptr;
        for (const OrderModel &o : orders->activeOrders())
            if (o.id() == m_walk.orderId)
                shownOrder = &o;
        return shownOrder && shownOrder->status() == QLatin1String("ready");
    }));
    shot(QStringLiteral("05_ready"));

    // The customer confirms delivery and rates the order, then the shop.
    logout();
    signIn(m_customer.username);
    if (HasFatalFailure())
        return;
    tapNav(2);
    auto *mine = waitForScreen<CustomerOrdersScreen>(QStringLiteral("/customer/orders"));
    ASSERT_TRUE(mine);
    CustomerOrderCard *own = nullptr;
    QPushButton *confirm = nullptr;
    // The card is tested before its actions are read, and the button is stored in the same
    // attempt, so a missing card or button just leads to another try.
    ASSERT_TRUE(waitFor([&] {
        own = mine->cardOf(m_walk.orderId);
        return own && (confirm = action(own->actions(), QStringLiteral("orderConfirm")));
    }));
    EXPECT_TRUE(shows(QStringLiteral("700 UM"))) << shownText().toStdString();
    expectNoBystander();
    shot(QStringLiteral("05_customer_ready"));
    // Found again and tapped at once: live reloads rebuild the cards.
    ASSERT_TRUE(waitFor([&] {
        own = mine->cardOf(m_walk.orderId);
        return own && (confirm = action(own->actions(), QStringLiteral("orderConfirm")));
    }));
    click(confirm);
    // Shared by both ratings, that of the order and that of the shop. The assertions inside return
    // from the lambda alone, which is why HasFatalFailure() is asked after each call. The text
    // after the first wait is built only when it fails, and adds the bars, the route and the
    // order's status to explain a dialog that did not open.
    const auto rate = [&](int stars) {
        RatingDialog *rating = nullptr;
        ASSERT_TRUE(waitFor([&] {
            return (rating = shown<RatingDialog>()) && !rating->starButtons().isEmpty();
        })) << barsText()
            << " on " << route().toStdString() << " status "
            << sql(QStringLiteral("SELECT status FROM public.orders WHERE id = $1"), {m_walk.orderId})
                   .at(0)[QStringLiteral("status")]
                   .toString()
                   .toStdString();
        // Stars count from 1 and the list from 0, so rate(5) clicks index 4.
        click(rating->starButtons().at(stars - 1));
        ASSERT_EQ(rating->chosen(), stars);
        click(rating->sendButton());
        // Waiting for the dialog to close keeps the next call from finding this one still open.
        ASSERT_TRUE(waitFor([&] { return !shown<RatingDialog>(); }));
    };
    // Nothing is clicked between the confirmation and this call: the dialog has to open by itself
    // once delivery is confirmed.
    rate(5);
    if (HasFatalFailure())
        return;
    // Read once, without a wait: the order must already be completed when the rating has been
    // sent.
    EXPECT_EQ(sql(QStringLiteral("SELECT 1 FROM public.orders WHERE id = $1 AND status = 'completed'"),
                  {m_walk.orderId})
                  .size(),
              1);
    EXPECT_TRUE(barShown(pick(QStringLiteral("تم تأكيد الاستلام"), QStringLiteral("Réception confirmée"))));

    tapNav(1);
    auto *shops = waitForScreen<CustomerShopsScreen>(QStringLiteral("/customer/shops"));
    ASSERT_TRUE(shops);
    CustomerShopCard *shopCard = nullptr;
    ASSERT_TRUE(waitFor([&] { return (shopCard = shops->cardOf(m_walk.shopId)) != nullptr; }));
    QTest::mouseClick(shopCard, Qt::LeftButton, {}, QPoint(shopCard->width() / 2, 12));
    auto *catalog = waitForScreen<CustomerCatalogScreen>(QStringLiteral("/customer/catalog"));
    ASSERT_TRUE(catalog);
    // The header and its rating can each be null until the shop has loaded, so both are tested
    // before the click that opens the same dialog for the shop.
    ASSERT_TRUE(waitFor([&] { return catalog->shopHeader() && catalog->shopHeader()->rating(); }));
    click(catalog->shopHeader()->rating());
    rate(4);
    if (HasFatalFailure())
        return;
    // The two ratings were given different stars on purpose of this check: ordered by stars, the
    // shop's 4 comes first and the order's 5 second. A size of 2 shows that the second rating did
    // not replace the first.
    const QJsonArray ratings =
        sql(QStringLiteral("SELECT kind, stars FROM private.ratings WHERE rater_id = $1 ORDER BY stars"),
            {m_walk.customerId});
    ASSERT_EQ(ratings.size(), 2) << QJsonDocument(ratings).toJson().toStdString();
    EXPECT_EQ(ratings.at(0)[QStringLiteral("stars")].toInt(), 4);
    EXPECT_EQ(ratings.at(1)[QStringLiteral("stars")].toInt(), 5);
    click(catalog->header()->backButton());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/customer/shops")));
}

} // namespace e2e

// The orders screen, its cards and the preparation-time dialog.
#include "shop_orders_fixture.h"
#include "shop_orders_screen_seam.h"

#include "widget_test_support.h"

#include "core/theme/app_theme.h"
#include "core/utils/bidi.h"
#include "core/utils/code_gen.h"
#include "l10n/app_localizations.h"
#include "presentation/screens/shared/busy_ids.h"
#include "presentation/screens/shop/prep_time_dialog.h"
#include "presentation/screens/shop/shop_history_card.h"
#include "presentation/screens/shop/shop_order_card.h"
#include "presentation/screens/shop/shop_orders_screen.h"
#include "presentation/widgets/common/date_range_filter.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "routes/route_arguments.h"

#include "kit/clock.h"
#include "kit/lazy_list.h"
#include "kit/overlay.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The class's private parts these tests reach, through its one seam for tests.
struct OrderCard::ForTests
{
    // OrderCard::_fmtRemaining is static, so these forwarders need no card. decltype(auto) hands
    // back exactly the type the private method returns.
    template<typename... A> static decltype(auto) fmtRemaining(A &&...a)
    {
        return OrderCard::_fmtRemaining(std::forward<A>(a)...);
    }
    template<typename... A> static decltype(auto) ago(A &&...a)
    {
        return OrderCard::_ago(std::forward<A>(a)...);
    }
};

namespace shopscreens {
namespace {

using OrdersScreenTest = ShopScreensTest;

// Covers the switch between the two layouts. 3599 is 59 minutes and 59 seconds, so it stays
// "59:59", and one second more brings in the hour as "1:00:00". Minutes are padded to two digits
// only after an hour: 425 is 7 * 60 + 5 and reads "7:05", while 3909 is 3600 + 5 * 60 + 9 and
// reads "1:05:09". Zero is still shown as a time; -1 gives the localised words instead.
TEST(OrderCardText, RemainingTime)
{
    const AppLocalizations &fr = AppLocalizationsFr::instance();
    const QList<QPair<qint64, QString>> cases{
        {3599, QStringLiteral("59:59")},   {3600, QStringLiteral("1:00:00")},
        {425, QStringLiteral("7:05")},     {0, QStringLiteral("0:00")},
        {3909, QStringLiteral("1:05:09")}, {-1, QStringLiteral("Temps écoulé")}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(OrderCard::ForTests::fmtRemaining(seconds, fr), text) << seconds;
    EXPECT_EQ(OrderCard::ForTests::fmtRemaining(-1, AppLocalizationsAr::instance()),
              QStringLiteral("انتهى الوقت"));
}

// The present is passed in as an argument, so no clock is involved. Parts of a unit are dropped:
// 59 minutes 59 seconds reads "59 min", and 5 hours 2 minutes reads "5h".
TEST(OrderCardText, Age)
{
    const AppLocalizations &fr = AppLocalizationsFr::instance();
    // Adding 25 hours to this gives 6 March at 09:00, so the expected "5/3" is the day of creation
    // as day/month, not the day on which the card is read.
    const QDateTime created(QDate(2025, 3, 5), QTime(8, 0), Qt::UTC);
    const QList<QPair<qint64, QString>> cases{{0, QStringLiteral("0 min")},
                                              {59 * 60 + 59, QStringLiteral("59 min")},
                                              {5 * 3600 + 120, QStringLiteral("5h")},
                                              {25 * 3600, QStringLiteral("5/3")}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(OrderCard::ForTests::ago(created, created.addSecs(seconds), fr), text) << seconds;
}

// An empty text falls back to the chip, including the 90 that no text overrides. Blanks around a
// number are trimmed, Arabic-Indic digits count as digits, and a number may go beyond the largest
// chip.
TEST(PrepTime, CustomValueWinsOnlyAsAWholeNumberOfAtLeastOne)
{
    // Each row holds the typed text, the chosen chip's minutes and the expected result.
    // 99999999999 is a whole number but does not fit a 32-bit int, so it is refused like letters
    // are.
    const QList<std::tuple<QString, int, std::optional<int>>> cases{
        {QString(), 30, 30},
        {QString(), 90, 90},
        {QStringLiteral(" 45 "), 90, 45},
        {QStringLiteral("\u0664\u0665"), 90, 45},
        {QStringLiteral("600"), 30, 600},
        // Anything else typed is refused, never replaced by the chip.
        {QStringLiteral("0"), 60, std::nullopt},
        {QStringLiteral("-3"), 60, std::nullopt},
        {QStringLiteral("abc"), 15, std::nullopt},
        {QStringLiteral("12.5"), 15, std::nullopt},
        {QStringLiteral("99999999999"), 15, std::nullopt}};
    for (const auto &[text, chip, minutes] : cases)
        EXPECT_EQ(PrepTimeDialog::minutesFor(text, chip), minutes) << text.toStdString();
    // customProblem takes only the text, so the language of its message is set around the call.
    LanguageGuard french(QStringLiteral("fr"));
    EXPECT_EQ(PrepTimeDialog::customProblem(QStringLiteral("0")),
              QStringLiteral("Saisissez un nombre entier de minutes, au moins 1"));
    // An empty string means that there is no problem to show.
    EXPECT_EQ(PrepTimeDialog::customProblem(QStringLiteral("45")), QString());
}

// Follows a refused value through the dialog: the result is empty as soon as the zero is typed,
// the message is there after the accept button is pressed, and choosing a chip removes both.
TEST_F(OrdersScreenTest, DialogRefusesLettersAndZeroWithAMessage)
{
    PrepTimeDialog dialog;
    typeText(dialog.customField()->lineEdit(), QStringLiteral("abc"));
    EXPECT_EQ(dialog.customText(), QString()) << "letters never enter";
    click(dialog.chip(15));
    // Chip 15 was chosen just before, so a result of 15 here would mean that the refused text had
    // been silently replaced by the chip.
    typeText(dialog.customField()->lineEdit(), QStringLiteral("0"));
    EXPECT_EQ(dialog.result(), std::nullopt) << "not the chip's 15";
    click(dialog.acceptButton());
    EXPECT_EQ(dialog.customField()->errorText(),
              QStringLiteral("Saisissez un nombre entier de minutes, au moins 1"));
    // Choosing a chip drops the typed zero as well as its message, otherwise the result would
    // still be empty instead of 45.
    click(dialog.chip(45));
    EXPECT_EQ(dialog.customField()->errorText(), QString());
    EXPECT_EQ(dialog.result(), 45);
}

// The chips that show as chosen, by their minutes.
QList<int> checkedChips(const PrepTimeDialog &dialog)
{
    // The list follows the order of choices(), so callers can compare it with a plain list and see
    // both which chips are chosen and that no other is.
    QList<int> checked;
    for (int minutes : PrepTimeDialog::choices()) {
        // The button's checked state and the dialog's own answer must agree for each chip, whether
        // chosen or not.
        EXPECT_EQ(dialog.chip(minutes)->isChecked(), dialog.isChipSelected(minutes)) << minutes;
        if (dialog.chip(minutes)->isChecked())
            checked.append(minutes);
    }
    return checked;
}

// The colour the chip is filled with, just inside its top edge, away from its label.
QColor chipFill(QPushButton *chip)
{
    // grab() paints the button into a picture, so this reads the colour really drawn, which a
    // checked flag alone would not prove. The middle of the width keeps clear of rounded corners.
    return chip->grab().toImage().pixelColor(chip->width() / 2, 3);
}

// The chosen chip and the typed text exclude each other. The steps go from the default 30 to chip
// 90, then to a typed 45 and back to chip 15, checking the result and the shown choice after each.
TEST_F(OrdersScreenTest, DialogChipsAndTypingDeselect)
{
    PrepTimeDialog dialog;
    // The test does not call show(), so the dialog gets its size by hand before any chip's pixels
    // are read.
    dialog.resize(440, dialog.sizeHint().height());
    EXPECT_EQ(dialog.result(), 30);
    EXPECT_EQ(checkedChips(dialog), QList<int>{30}) << "30 is chosen when the dialog opens";
    click(dialog.chip(90));
    EXPECT_EQ(dialog.result(), 90);
    EXPECT_EQ(checkedChips(dialog), QList<int>{90});
    // A plain checkable button would switch off on a second press and leave nothing chosen; here
    // the choice must stay.
    click(dialog.chip(90));
    EXPECT_EQ(checkedChips(dialog), QList<int>{90}) << "a second tap keeps it chosen";
    // The chosen chip is filled with the theme's accent, the others are not.
    EXPECT_EQ(chipFill(dialog.chip(90)), AppTheme::accent());
    EXPECT_NE(chipFill(dialog.chip(30)), AppTheme::accent());
    typeText(dialog.customField()->lineEdit(), QStringLiteral("45"));
    EXPECT_EQ(dialog.result(), 45);
    EXPECT_EQ(checkedChips(dialog), QList<int>{}) << "a typed value un-chooses the chips";
    // Chip 90 was filled with the accent a moment ago, so this proves that it was painted again
    // after the typing.
    EXPECT_NE(chipFill(dialog.chip(90)), AppTheme::accent());
    click(dialog.chip(15));
    // The typed 45 must be gone, because a text left in the field would win over the chip.
    EXPECT_TRUE(dialog.customText().isEmpty());
    EXPECT_EQ(dialog.result(), 15);
    EXPECT_EQ(checkedChips(dialog), QList<int>{15});
}

// Both the open screen and the controller watch the deadline, so the same order could be moved
// twice. The test lets both run and counts the customer's notifications to prove that only one
// update took effect.
TEST_F(OrdersScreenTest, ADeadlinePassingWhileOpenMovesTheOrderToReadyOnce)
{
    // The last argument of order() is SQL text, so the quotes around the time belong to the value.
    // The deadline is taken from the test's clock, 2 seconds ahead, and is written in UTC with
    // milliseconds.
    const QString id =
        order(QStringLiteral("preparing"), QStringLiteral("prep_deadline"),
              QStringLiteral("'%1'").arg(clock.now().addSecs(2).toUTC().toString(Qt::ISODateWithMs)));
    // The controller must hold the order before the screen opens, because the card is looked up
    // right after.
    ASSERT_TRUE(waitFor([this] { return controller->orders().size() == 1; }));
    openOnly(QStringLiteral("/shop/orders"));
    auto *ordersScreen = screen<ShopOrdersScreen>();
    ASSERT_NE(ordersScreen->cardOf(id), nullptr);
    EXPECT_TRUE(
        ordersScreen->cardOf(id)->countdownLabel()->text().startsWith(QStringLiteral("Temps restant : ")));
    // Three seconds carry the clock past the two-second deadline; no real waiting is needed for
    // it.
    clock.advance(std::chrono::seconds(3));
    ASSERT_TRUE(waitFor([&] {
        return one(QStringLiteral("select status from orders where id = '%1'").arg(id)) ==
               QLatin1String("ready");
    }));
    // The database changes before the screen does. The card is looked up again on each try, since
    // a reload may replace it or leave none for a moment.
    ASSERT_TRUE(waitFor([&] {
        OrderCard *card = ordersScreen->cardOf(id);
        return card && card->order().status() == QLatin1String("ready");
    }));
    // The controller's own sweep runs too: still one update and one notification.
    clock.advance(std::chrono::seconds(16));
    // This wait can end at the first notification, so the pause in real time after it gives a
    // wrong second one the chance to arrive before the count.
    waitForNotifications(customer.id, 1);
    QTest::qWait(300);
    int ready = 0;
    // Each comparison adds 0 or 1, so notifications of other types do not disturb the count.
    for (const QJsonValue &row : notificationsOf(customer.id))
        ready += row.toObject().value(QStringLiteral("type")).toString() == QLatin1String("order_ready");
    EXPECT_EQ(ready, 1);
    kit::ClockTimer *ticker = ordersScreen->ticker();
    ASSERT_TRUE(ticker->isActive());
    // Leaving the page may destroy the screen together with its timer. QPointer turns null when
    // that happens, where a plain pointer would dangle in the check below.
    QPointer<kit::ClockTimer> watched(ticker);
    openOnly(QStringLiteral("/home"));
    flushDeletes();
    // Either end is accepted, a deleted timer or a stopped one. What must not happen is a timer
    // that goes on ticking for a screen that was left.
    EXPECT_TRUE(!watched || !watched->isActive());
}

// A deadline one second in the past gives -1 second left, the first value that reads as elapsed.
// The prefix of the countdown stays and the words take the place of the time.
TEST_F(OrdersScreenTest, OverdueCardReadsTimeElapsed)
{
    order(QStringLiteral("preparing"), QStringLiteral("prep_deadline"),
          QStringLiteral("'%1'").arg(clock.now().addSecs(-1).toUTC().toString(Qt::ISODateWithMs)));
    ASSERT_TRUE(waitFor([this] { return controller->orders().size() == 1; }));
    // The card built at once, before any tick: the deadline is already past.
    OrderCard card(controller->orders().first(), QStringLiteral("fr"), false, std::make_shared<BusyIds>(),
                   session());
    EXPECT_EQ(card.countdownLabel()->text(), QStringLiteral("Temps restant : Temps écoulé"));
}

// Builds a card directly for an order of each active status and compares its buttons, in order,
// with a table. The same loop checks the shortened list of lines and that only the preparing order
// has a countdown.
TEST_F(OrdersScreenTest, ActionsByStatusAndThreeLinesOfFive)
{
    const QString pending = order(QStringLiteral("pending"));
    // Each of the five rows uses n for its name, its quantity and its subtotal. Row 3 therefore
    // reads "fr3 × 3", which shows at once whether the right line is in the right place.
    su(QStringLiteral(
           "insert into order_items (order_id, product_name_ar, product_name_fr, unit_type, quantity,"
           " unit_price, subtotal) select '%1', 'صنف ' || n, 'fr' || n, 'par_unite', n, 1, n"
           " from generate_series(1, 5) n")
           .arg(pending));
    order(QStringLiteral("accepted"));
    order(QStringLiteral("ready"));
    const QString preparing =
        order(QStringLiteral("preparing"), QStringLiteral("prep_deadline"),
              QStringLiteral("'%1'").arg(clock.now().addSecs(600).toUTC().toString(Qt::ISODateWithMs)));
    ASSERT_TRUE(waitFor([this] { return controller->orders().size() == 4; }));
    // Four orders in the list say nothing about their lines, which were put straight into the
    // database. Reading the orders again makes sure that the pending one carries its five lines.
    servicetest::await(controller->loadOrders());
    // The names are compared as lists, so the order of the buttons counts: reject comes before
    // accept, and the return comes last.
    const QHash<QString, QStringList> expected{
        {QStringLiteral("pending"), {QStringLiteral("orderReject"), QStringLiteral("orderAccept")}},
        {QStringLiteral("accepted"), {QStringLiteral("orderStartPreparing"), QStringLiteral("orderReturn")}},
        {QStringLiteral("preparing"), {QStringLiteral("orderMarkReady"), QStringLiteral("orderReturn")}},
        {QStringLiteral("ready"), {QStringLiteral("orderReturn")}}};
    auto busy = std::make_shared<BusyIds>();
    for (const OrderModel &model : controller->orders()) {
        OrderCard card(model, QStringLiteral("fr"), false, busy, session());
        QStringList names;
        for (QPushButton *button : card.actions())
            names.append(button->objectName());
        EXPECT_EQ(names, expected.value(model.status())) << model.status().toStdString();
        if (model.id() == pending) {
            // Five lines are stored but only three are shown. The size is asserted first because
            // the checks below read index 2, the last of the three.
            ASSERT_EQ(card.lineLabels().size(), 3);
            EXPECT_EQ(Bidi::strip(card.lineLabels().at(2)->text()), QStringLiteral("• fr3 × 3"));
            // Arabic names in the French interface keep the bullet at the start.
            OrderCard arabic(model, QStringLiteral("ar"), false, busy, session());
            const QString line = arabic.lineLabels().at(2)->text();
            EXPECT_EQ(Bidi::strip(line), QStringLiteral("• صنف 3 × 3"));
            EXPECT_FALSE(line.isRightToLeft()) << "the line reads from the left";
            EXPECT_TRUE(line.contains(Bidi::isolate(QStringLiteral("صنف 3")))) << "the name is isolated";
        }
        // The label must be missing, not merely empty, for the three orders that have no deadline.
        EXPECT_EQ(card.countdownLabel() != nullptr, model.id() == preparing);
    }
}

// Follows one acceptance from the button to the stored deadline, with a double tap on the way in
// and a refused zero before the valid time.
TEST_F(OrdersScreenTest, AcceptStoresPreparingAndADoubleTapCallsOnce)
{
    const QString id = order(QStringLiteral("pending"));
    ASSERT_TRUE(waitFor([this] { return controller->orders().size() == 1; }));
    openOnly(QStringLiteral("/shop/orders"));
    OrderCard *card = screen<ShopOrdersScreen>()->cardOf(id);
    ASSERT_NE(card, nullptr);
    QPushButton *accept = card->findChild<QPushButton *>(QStringLiteral("orderAccept"));
    // Both clicks come before the events are processed, as in a fast double tap, so the second
    // must be stopped without any help from the dialog.
    click(accept);
    click(accept);
    QCoreApplication::processEvents();
    EXPECT_EQ(kit::Overlay::instance().openCount(), 1);
    // The button stays disabled for as long as the dialog is open, which is what keeps a second
    // dialog from opening.
    EXPECT_FALSE(accept->isEnabled());
    QPushButton *confirm = shownButton(QStringLiteral("prepAccept"));
    ASSERT_NE(confirm, nullptr);
    // The field is searched from the confirm button's own window, so it is the one that belongs to
    // the dialog on show.
    auto *custom = confirm->window()->findChild<KvTextField *>(QStringLiteral("prepCustom"));
    ASSERT_NE(custom, nullptr);
    typeText(custom->lineEdit(), QStringLiteral("0"));
    click(confirm);
    QCoreApplication::processEvents();
    EXPECT_EQ(kit::Overlay::instance().openCount(), 1) << "a zero keeps the dialog open";
    EXPECT_EQ(custom->errorText(), QStringLiteral("Saisissez un nombre entier de minutes, au moins 1"));
    // The refused zero must have stayed in the dialog: nothing was sent, so the order is still
    // pending.
    EXPECT_EQ(one(QStringLiteral("select status from orders where id = '%1'").arg(id)),
              QStringLiteral("pending"));
    // The zero is removed first, so that the field ends up holding the two new digits alone. They
    // are Arabic-Indic digits for 45.
    custom->setText(QString());
    typeText(custom->lineEdit(), QStringLiteral("\u0664\u0665"));
    click(confirm);
    ASSERT_TRUE(waitFor([&] {
        return one(QStringLiteral("select status from orders where id = '%1'").arg(id)) ==
               QLatin1String("preparing");
    }));
    // A little time passes between the acceptance and this query, so the time left is just under
    // 45 minutes. The band of one minute allows for that and still rules out the default of 30 and
    // the other chips.
    EXPECT_EQ(one(QStringLiteral("select (prep_deadline - now() between interval '44 minutes' and"
                                 " interval '45 minutes')::text from orders where id = '%1'")
                      .arg(id)),
              QStringLiteral("true"))
        << "the typed 45 minutes";
    EXPECT_EQ(
        one(QStringLiteral("select (prep_deadline is not null)::text from orders where id = '%1'").arg(id)),
        QStringLiteral("true"));
    EXPECT_EQ(kit::Overlay::instance().openCount(), 0);
}

// The shop's main road on one screen: each decision reads the orders again and rebuilds the card
// while it runs, and the rebuilt card's actions come back when it ends.
TEST_F(OrdersScreenTest, AcceptThenMarkReadyThenReturnInARow)
{
    const QString id = order(QStringLiteral("pending"));
    ASSERT_TRUE(waitFor([this] { return controller->orders().size() == 1; }));
    openOnly(QStringLiteral("/shop/orders"));
    auto *ordersScreen = screen<ShopOrdersScreen>();
    // Reads the database at each call, so it can be polled and never reports what the screen
    // merely shows.
    const auto status = [&] {
        return one(QStringLiteral("select status from orders where id = '%1'").arg(id));
    };
    // The action of that name on whatever card shows the order now, once it can be pressed.
    const auto action = [&](const QString &name) -> QPushButton * {
        OrderCard *card = ordersScreen->cardOf(id);
        auto *button = card ? card->findChild<QPushButton *>(name) : nullptr;
        return button && button->isEnabled() ? button : nullptr;
    };

    ASSERT_NE(action(QStringLiteral("orderAccept")), nullptr);
    click(action(QStringLiteral("orderAccept")));
    QCoreApplication::processEvents();
    // Nothing is typed or chosen here, so the dialog's default time is accepted.
    click(shownButton(QStringLiteral("prepAccept")));
    ASSERT_TRUE(waitFor([&] { return action(QStringLiteral("orderMarkReady")) != nullptr; }))
        << "the rebuilt card's actions come back after the acceptance";
    EXPECT_EQ(status(), QStringLiteral("preparing"));
    EXPECT_NE(action(QStringLiteral("orderReturn")), nullptr);

    click(action(QStringLiteral("orderMarkReady")));
    ASSERT_TRUE(waitFor([&] { return status() == QLatin1String("ready"); }));
    // The stored status changes before the card does. Pressing the return before the card is ready
    // again would hit an old or disabled button, so the wait asks for the new status and an
    // enabled button together.
    ASSERT_TRUE(waitFor([&] {
        OrderCard *card = ordersScreen->cardOf(id);
        return card && card->order().orderStatus() == OrderStatus::Ready &&
               action(QStringLiteral("orderReturn")) != nullptr;
    })) << "the return stays offered on the ready card";

    click(action(QStringLiteral("orderReturn")));
    QCoreApplication::processEvents();
    // No reason is typed, and the return goes through without one.
    click(shownButton(QStringLiteral("reasonConfirm")));
    ASSERT_TRUE(waitFor([&] { return status() == QLatin1String("withdrawn"); }));
    // A withdrawn order leaves the active list, so its card must go away and not just change its
    // text.
    ASSERT_TRUE(waitFor([&] { return ordersScreen->cardOf(id) == nullptr; }));
    // The bars are the messages shown along the way. None may be an error, even though each step
    // ended in the right status.
    for (const auto &[kind, text] : bars)
        EXPECT_NE(kind, AppSnackbar::Kind::Error) << text.toStdString();
}

// The blanks around the typed reason must not reach the database, while the refusal itself is
// stored as "cancelled".
TEST_F(OrdersScreenTest, RefuseStoresTheTrimmedReason)
{
    const QString id = order(QStringLiteral("pending"));
    ASSERT_TRUE(waitFor([this] { return controller->orders().size() == 1; }));
    openOnly(QStringLiteral("/shop/orders"));
    click(screen<ShopOrdersScreen>()->cardOf(id)->findChild<QPushButton *>(QStringLiteral("orderReject")));
    QCoreApplication::processEvents();
    // The reason dialog is looked for under the test's main window, after the events that open it
    // have run.
    auto *field = window->findChild<KvTextField *>(QStringLiteral("reasonField"));
    ASSERT_NE(field, nullptr);
    typeText(field->editor(), QStringLiteral("  Rupture  "));
    click(shownButton(QStringLiteral("reasonConfirm")));
    ASSERT_TRUE(waitFor([&] {
        return one(QStringLiteral("select status from orders where id = '%1'").arg(id)) ==
               QLatin1String("cancelled");
    }));
    EXPECT_EQ(one(QStringLiteral("select cancel_reason from orders where id = '%1'").arg(id)),
              QStringLiteral("Rupture"));
}

// The deadline is 600 seconds away, so it cannot move the order by itself. The only change tried
// is the one from the button.
TEST_F(OrdersScreenTest, AFailedMarkReadyShowsTheError)
{
    const QString id =
        order(QStringLiteral("preparing"), QStringLiteral("prep_deadline"),
              QStringLiteral("'%1'").arg(clock.now().addSecs(600).toUTC().toString(Qt::ISODateWithMs)));
    ASSERT_TRUE(waitFor([this] { return controller->orders().size() == 1; }));
    openOnly(QStringLiteral("/shop/orders"));
    OrderCard *card = screen<ShopOrdersScreen>()->cardOf(id);
    ASSERT_NE(card, nullptr);
    // The backend refuses the change.
    su(QStringLiteral("create function public.refuse_update() returns trigger language plpgsql as"
                      " $f$ begin raise exception 'refused_for_test'; end $f$;"
                      "create trigger refuse_update before update on orders for each row"
                      " execute function public.refuse_update()"));
    // Earlier messages are dropped so that the first one found belongs to this click.
    bars.clear();
    click(card->findChild<QPushButton *>(QStringLiteral("orderMarkReady")));
    ASSERT_TRUE(waitFor([this] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.first().first, AppSnackbar::Kind::Error);
}

// Three scans, three outcomes: an active order is scrolled to and highlighted, a finished one
// opens its details, and an unknown reference gives a message.
TEST_F(OrdersScreenTest, ScanFindsTheOrderByItsReferenceOrSaysItIsGone)
{
    const QString id = order(QStringLiteral("pending"));
    const QString done = order(QStringLiteral("completed"));
    ASSERT_TRUE(waitFor([this] { return controller->orders().size() == 2; }));
    openOnly(QStringLiteral("/shop/orders"));
    auto *ordersScreen = screen<ShopOrdersScreen>();
    // The reference is given in lower case with blanks around it, so the lookup has to clean up
    // what the scanner returns.
    scanner->next = QStringLiteral("  ") + CodeGen::refFromId(id).toLower() + QStringLiteral(" ");
    // The scan is started without waiting for it to end, because it needs the clock that this test
    // moves by hand.
    kit::spawn(ShopOrdersScreen::ForTests::scanForOrder(ordersScreen), "test scan");
    // The scroll and the highlight run on the manual clock: move it in small steps.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(std::chrono::milliseconds(10));
        return ordersScreen->highlightedId() == id;
    }));
    EXPECT_EQ(scanner->scans, 1);
    EXPECT_EQ(ordersScreen->currentTab(), 0);
    // A live reload may rebuild the list: the card is looked up each time.
    const auto level = [&] {
        OrderCard *card = ordersScreen->cardOf(id);
        // -1 stands for a missing card. It equals neither 0 nor 1, so the waits for the end of a
        // fade keep trying until a card is back.
        return card ? card->highlightLevel() : -1.0;
    };
    EXPECT_TRUE(ordersScreen->cardOf(id)->isHighlighted());
    EXPECT_LT(level(), 1) << "the background fades in";
    // Frames come every 16 ms: the one past 300 ms ends the fade.
    clock.advance(std::chrono::milliseconds(320));
    ASSERT_TRUE(waitFor([&] { return level() == 1; })) << level();
    // Together with the 320 ms before, the clock has moved 800 ms since the highlight was seen.
    // The highlighted id is cleared first, and only then does the background begin to fade, which
    // is why the level is still above zero below.
    clock.advance(std::chrono::milliseconds(480));
    ASSERT_TRUE(waitFor([&] { return ordersScreen->highlightedId().isEmpty(); }));
    EXPECT_FALSE(ordersScreen->cardOf(id)->isHighlighted());
    EXPECT_GT(level(), 0) << "and out";
    // The same step that finished the fade in is enough to finish the fade out, down to exactly 0.
    clock.advance(std::chrono::milliseconds(320));
    ASSERT_TRUE(waitFor([&] { return level() == 0; }));

    // The completed order has no card in the active tab, so its details open instead. After going
    // back, the screen is found on the history tab.
    scanner->next = CodeGen::refFromId(done);
    kit::spawn(ShopOrdersScreen::ForTests::scanForOrder(ordersScreen), "test scan");
    ASSERT_TRUE(waitFor([this] { return router.currentRoute() == QLatin1String("/order/details"); }));
    router.back();
    EXPECT_EQ(ordersScreen->currentTab(), 1);

    // Emptied so that the only message read is the one for the unknown reference. It is an
    // information, not an error.
    bars.clear();
    scanner->next = QStringLiteral("ZZZZ0000");
    kit::spawn(ShopOrdersScreen::ForTests::scanForOrder(ordersScreen), "test scan");
    ASSERT_TRUE(waitFor([this] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.first(),
              qMakePair(AppSnackbar::Kind::Info, QStringLiteral("Cette commande n'existe plus")));
}

// The arguments hold whether to open on the history and, optionally, the id of an order to open.
// The first half gives an order that exists, the second an id that no order has.
TEST_F(OrdersScreenTest, ArgumentsOpenHistoryThenTheOrderOrStayOnHistory)
{
    const QString id = order(QStringLiteral("completed"));
    openOnly(QStringLiteral("/shop/orders"), QVariant::fromValue(OrdersArgs{true, id}));
    EXPECT_EQ(screen<ShopOrdersScreen>()->currentTab(), 1);
    ASSERT_TRUE(waitFor([this] { return router.currentRoute() == QLatin1String("/order/details"); }));
    // The details page receives the whole order as its argument, not just the id.
    EXPECT_EQ(router.currentArgument().value<OrderModel>().id(), id);

    openOnly(QStringLiteral("/shop/orders"),
             QVariant::fromValue(OrdersArgs{false, QStringLiteral("00000000-0000-0000-0000-000000000000")}));
    auto *ordersScreen = screen<ShopOrdersScreen>();
    // The screen opens on the active tab as asked. It moves to the history only once the search
    // for the order has found nothing, hence the wait on the next line.
    EXPECT_EQ(ordersScreen->currentTab(), 0);
    ASSERT_TRUE(waitFor([&] { return ordersScreen->currentTab() == 1; }));
    // No details page was opened for the unknown id.
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/shop/orders"));
}

// The list and the total follow different rules: the cancelled order appears among the period's
// rows but adds nothing to the sum. The first instant of the day must fall inside "today".
TEST_F(OrdersScreenTest, HistoryTotalCountsABoundaryOrderAndShowsZeroWhenEmpty)
{
    // Created at the first instant of today; a cancelled order never counts.
    const QDateTime today(clock.now().date(), QTime(0, 0));
    const QString id = order(QStringLiteral("completed"), QStringLiteral("created_at"),
                             QStringLiteral("'%1'").arg(today.toUTC().toString(Qt::ISODateWithMs)));
    // A total of its own makes the sum recognisable: exactly 250 means that this order was counted
    // and the cancelled one was not.
    su(QStringLiteral("update orders set total = 250 where id = '%1'").arg(id));
    order(QStringLiteral("cancelled"));
    openOnly(QStringLiteral("/shop/orders"), QVariant::fromValue(OrdersArgs{true, std::nullopt}));
    auto *ordersScreen = screen<ShopOrdersScreen>();
    // Both orders are listed before any preset is chosen, so the press below starts from a loaded
    // screen.
    ASSERT_TRUE(waitFor([&] { return ordersScreen->periodOrders().size() == 2; }));
    // The period's rows and total are read from the backend for each choice.
    click(ordersScreen->dateFilter()->chip(DatePreset::today));
    ASSERT_TRUE(
        waitFor([&] { return Bidi::strip(ordersScreen->totalLabel()->text()) == QStringLiteral("250 UM"); }));
    EXPECT_EQ(ordersScreen->periodOrders().size(), 2);
    shot(QStringLiteral("shop_orders_history_fr"));
    // Both orders move 40 days back, so today has none left. Pressing the same preset again must
    // read the period afresh instead of keeping the 250.
    su(QStringLiteral("update orders set created_at = created_at - interval '40 days'"));
    servicetest::await(controller->loadOrderHistory());
    click(ordersScreen->dateFilter()->chip(DatePreset::today));
    ASSERT_TRUE(
        waitFor([&] { return Bidi::strip(ordersScreen->totalLabel()->text()) == QStringLiteral("0 UM"); }));
    EXPECT_TRUE(ordersScreen->periodOrders().isEmpty());
    // An empty period keeps the total and the filter on screen, so the user can read the zero and
    // choose another period.
    EXPECT_TRUE(ordersScreen->totalLabel()->isVisible());
    EXPECT_TRUE(ordersScreen->dateFilter()->isVisible());
    EXPECT_EQ(ordersScreen->findChild<kit::LazyList *>(QStringLiteral("historyOrdersList"))->rowCount(), 0);
}

// Takes pictures of the screen in both languages. The preparing order has 425 seconds left, so
// that the picture includes a countdown.
TEST_F(OrdersScreenTest, ShotsOfTheActiveTab)
{
    order(QStringLiteral("pending"));
    order(QStringLiteral("preparing"), QStringLiteral("prep_deadline"),
          QStringLiteral("'%1'").arg(clock.now().addSecs(425).toUTC().toString(Qt::ISODateWithMs)));
    order(QStringLiteral("ready"));
    ASSERT_TRUE(waitFor([this] { return controller->orders().size() == 3; }));
    openOnly(QStringLiteral("/shop/orders"));
    shot(QStringLiteral("shop_orders_fr"));
    // The page is opened again after the change of language, and the text of a button is checked
    // so that the next picture is known to be in Arabic.
    language(QStringLiteral("ar"));
    openOnly(QStringLiteral("/shop/orders"));
    auto *reject = screen<ShopOrdersScreen>()->findChild<QPushButton *>(QStringLiteral("orderReject"));
    ASSERT_NE(reject, nullptr);
    EXPECT_EQ(reject->text(), QStringLiteral("رفض الطلب"));
    shot(QStringLiteral("shop_orders_ar"));
    openOnly(QStringLiteral("/shop/orders"), QVariant::fromValue(OrdersArgs{true, std::nullopt}));
    shot(QStringLiteral("shop_orders_history_ar"));
}

} // namespace
} // namespace shopscreens

namespace shopscreens {
namespace {

// Three pending orders differ only in their payment proof: "mine" has a pending one, "other" a
// confirmed one and "plain" none. Only the first may be reported for a fake payment.
TEST_F(OrdersScreenTest, ReportOffersFakePaymentOnlyForItsOwnPendingOrderProof)
{
    const QString mine = order(QStringLiteral("pending"));
    const QString other = order(QStringLiteral("pending"));
    const QString plain = order(QStringLiteral("pending"));
    // The third proof is pending too, but it pays a debt and has no order. It must not make the
    // fake payment reason appear on any of the orders.
    su(QStringLiteral(
           "insert into payment_proofs (shop_id, customer_id, order_id, type, bank, amount, status,"
           " image_url) values ('{A}', '{U}', '%1', 'order', 'bankily', 10, 'pending', 'x'),"
           " ('{A}', '{U}', '%2', 'order', 'bankily', 10, 'confirmed', 'x'),"
           " ('{A}', '{U}', null, 'debt', 'bankily', 10, 'pending', 'x')")
           .arg(mine, other));
    // Two of the three proofs are pending, the one for "mine" and the one for the debt, so the
    // controller is ready once it holds three orders and two payments.
    ASSERT_TRUE(waitFor(
        [this] { return controller->orders().size() == 3 && controller->pendingPayments().size() == 2; }));
    for (const OrderModel &model : controller->orders()) {
        const QStringList expected =
            model.id() == mine ? QStringList{QStringLiteral("fake_payment_info"), QStringLiteral("other")}
                               : QStringList{QStringLiteral("other")};
        EXPECT_EQ(OrderCard::reportReasonKeys(*controller, model), expected)
            << (model.id() == plain ? "plain" : "other");
    }
    // Any of the three will do, since they share the same status, total and customer name.
    const OrderModel first = controller->orders().first();
    // The flag chooses the language of the summary: false gives French here and true gives Arabic
    // below. The snapshot carries the total as a number, not as the formatted text.
    const ReportEvidence fr = OrderCard::reportExtras(first, false);
    const QJsonObject snapshot = fr.snapshot().value_or(QJsonObject());
    EXPECT_EQ(snapshot.value(QStringLiteral("order_total")).toDouble(), 10.0);
    EXPECT_EQ(snapshot.value(QStringLiteral("customer_name")).toString(), QStringLiteral("Ali"));
    EXPECT_EQ(fr.summary, QStringLiteral("Commande en attente de 10 UM par Ali"));
    EXPECT_EQ(OrderCard::reportExtras(first, true).summary, QStringLiteral("طلب معلّق بقيمة 10 UM من Ali"));
}

} // namespace
} // namespace shopscreens

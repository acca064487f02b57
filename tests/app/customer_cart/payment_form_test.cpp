// The payment form: its seven checks, then each situation it serves carried through the real
// gateway and database, retries that never place an order twice, and a form closed mid-way.
#include "cart_fixture.h"

#include "core/utils/bidi.h"
#include "presentation/screens/customer/cart_screen.h"
#include "presentation/screens/customer/cart_screen_line_card.h"
#include "presentation/screens/customer/customer_orders_screen.h"
#include "presentation/screens/customer/customer_orders_screen_order_card.h"
#include "presentation/screens/customer/payment_form_screen.h"
#include "presentation/screens/customer/payment_form_screen_receipt_box.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/kv_text_field.h"

#include "widget_test_support.h"

#include "kit/overlay.h"
#include "kit/ui_locale.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace carttest {
namespace {

// The message bar and the notice that stays on the form are both compared with this one text, so
// the two must be worded alike.
const QString kOrderWaitsFr = QStringLiteral(
    "Le reçu n'est pas parti, mais votre commande est enregistrée et attend son reçu — renvoyez-le "
    "d'ici ou depuis la carte de la commande dans vos commandes");

// The helpers work the form through its widgets as a customer would, and the tests then read the
// outcome from the database. The values entered by fill, the bank key sedad and the sender
// 46000002, are repeated in later queries and checks, so a change there has to be made in both
// places.
class PaymentFormTest : public CartTest
{
protected:
    // Opens the form directly with a request, without going through the cart. The screen is found
    // by its type, so tests go back to /home before opening a second form; otherwise the earlier
    // one could be returned.
    PaymentScreen *openForm(const PaymentRequest &request)
    {
        push(QStringLiteral("/customer/payment"), request.toVariant());
        EXPECT_TRUE(waitFor([&] { return screen<PaymentScreen>() != nullptr; }));
        PaymentScreen *form = screen<PaymentScreen>();
        // Without a shop the form asks for no bank numbers, so waiting for them would only run
        // into the time limit. The Arabic test at the end relies on this.
        if (form && !request.shopId.isEmpty())
            EXPECT_TRUE(waitFor([&] { return form->banksLoaded(); }));
        return form;
    }
    // Through the cart: its main button and the sheet's cash row.
    PaymentScreen *checkOutInCash()
    {
        push(QStringLiteral("/customer/cart"));
        EXPECT_TRUE(waitFor([&] { return screen<CustomerCartScreen>() != nullptr; }));
        pressMain(screen<CustomerCartScreen>());
        // The sheet appears only when credit is possible for this cart. A test that uses this
        // helper needs usable credit and lines that may be bought on credit, or checkout goes
        // straight to the form and this wait fails.
        EXPECT_TRUE(waitFor([&] { return kit::Overlay::instance().openCount() == 1; }));
        click(shownButton("checkoutCash"));
        EXPECT_TRUE(waitFor([&] { return screen<PaymentScreen>() != nullptr; }));
        PaymentScreen *form = screen<PaymentScreen>();
        // The bank choices come from a read that ends after the screen appears. A bank chosen
        // earlier might not be in the list yet.
        if (form)
            EXPECT_TRUE(waitFor([&] { return form->banksLoaded(); }));
        return form;
    }
    // Finds the bank by its key, because its position depends on the shop's list. A failed ASSERT
    // in a helper leaves only the helper, not the test that called it, so a missing bank shows up
    // again as a refused submission.
    void chooseBank(PaymentScreen *form, const QString &key)
    {
        const int index = form->bankCombo()->findData(key);
        ASSERT_GE(index, 0) << key.toStdString();
        // Qt emits activated for a choice made by the user and not for an index set in code.
        // Emitting it by hand runs the form's own handling of a choice.
        emit form->bankCombo()->activated(index);
    }
    void pickReceipt(PaymentScreen *form)
    {
        click(form->receiptBox());
        ASSERT_TRUE(waitFor([&] { return kit::Overlay::instance().openCount() == 1; }));
        // Sheets closed before may linger until deleted: the newest row is the open sheet's.
        flushDeletes();
        QPushButton *gallery = nullptr;
        // The loop runs to the end on purpose and keeps the last visible row, as explained above.
        // Stopping at the first match could click a row of a sheet already closed.
        for (QPushButton *row : window->findChildren<QPushButton *>(QStringLiteral("sourceGallery")))
            if (row->isVisible())
                gallery = row;
        ASSERT_NE(gallery, nullptr);
        click(gallery);
        // The picker answers through a coroutine, so the receipt may arrive only after the click
        // has returned.
        ASSERT_TRUE(waitFor([&] { return form->receipt().has_value(); }));
    }
    // Clears the field with a key press before typing, so that the form sees the edits a customer
    // would make. Without the clearing, 12.51 could end up behind the prefilled 12.5. Given no
    // text, it leaves the field empty.
    void typeAmount(PaymentScreen *form, const QString &text)
    {
        QLineEdit *edit = form->amountField()->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        typeText(edit, text);
    }
    // Enters everything the checks ask for except the amount, which stays as the form set it.
    // Tests that need another amount type it afterwards.
    void fill(PaymentScreen *form)
    {
        chooseBank(form, QStringLiteral("sedad"));
        typeText(form->senderField()->lineEdit(), QStringLiteral("46000002"));
        pickReceipt(form);
    }
    // Submits and waits until the submission has ended.
    void submit(PaymentScreen *form)
    {
        // A successful submission leaves the form, which may be deleted while the wait is running.
        // The QPointer becomes null then, so the condition does not touch a dead object. Callers
        // may go on using the form only after a submission that leaves it open.
        QPointer<PaymentScreen> alive(form);
        click(form->submitButton());
        // A press refused by the checks starts no submission, so the condition holds at once and
        // the helper serves refused and accepted presses alike.
        EXPECT_TRUE(waitFor([&] { return !alive || !alive->isSubmitting(); }, 15000));
        settle();
    }
    // Builds a repayment of the demo shop's debt. The amount is both the value prefilled and the
    // most the form accepts.
    PaymentRequest debtArgs(double amount) const
    {
        return PaymentRequest::debtRepayment(shopId, QStringLiteral("x"), Decimal::fromDouble(amount));
    }
    // Sets only the shop and the amount. Tests add the order id, the editing mark and the credit
    // fields when their case needs them.
    PaymentRequest orderArgs(const QString &shop, double amount) const
    {
        PaymentRequest request;
        request.shopId = shop;
        request.amount = Decimal::fromDouble(amount);
        return request;
    }
    // Opens the order in the cart for editing, adds one of `nameFr` with its plus button and saves.
    void editAddingOne(const QString &orderId, const QString &nameFr)
    {
        // Reads the orders first, because the list held by the controller may date from before the
        // order was placed. An id that is still not found stops the helper before anything is
        // edited.
        servicetest::await(customer()->loadMyOrders());
        std::optional<OrderModel> order;
        for (const OrderModel &found : customer()->myOrders())
            if (found.id() == orderId)
                order = found;
        ASSERT_TRUE(order.has_value());
        servicetest::await(customer()->startEditOrder(*order));
        ASSERT_TRUE(waitFor([&] { return screen<CustomerCartScreen>() != nullptr; }));
        // The lines of the order have to be in place, and replaced cards gone, before the card is
        // searched for by name.
        settle();
        flushDeletes();
        CartLineCard *line = nullptr;
        for (CartLineCard *found : window->findChildren<CartLineCard *>())
            if (found->line().product().nameFr() == nameFr)
                line = found;
        ASSERT_NE(line, nullptr);
        click(line->incButton());
        // Returns without waiting for the save. Where it leads depends on what is owed: a pure
        // credit order ends on the shops page and an order with a cash part on the payment form,
        // so each test waits for its own route.
        pressMain(screen<CustomerCartScreen>());
    }
    // The payment form the route shows once its banks are read.
    PaymentScreen *shownForm()
    {
        // Waits for the route before looking for the screen. It serves where the app itself opens
        // or rebuilds the form, and the pointer it returns replaces the one held before.
        EXPECT_TRUE(waitFor([&] { return route() == QStringLiteral("/customer/payment"); }));
        PaymentScreen *form = screen<PaymentScreen>();
        if (form)
            EXPECT_TRUE(waitFor([&] { return form->banksLoaded(); }));
        return form;
    }
};

// The rows build on each other: each step supplies what the row before was refused for, so the
// refusal moves on to the next check. Their order must be kept. The limits are tested on both
// sides, with 12.51 refused and 12.5 accepted for a debt of 12.5.
TEST_F(PaymentFormTest, ChecksRefuseInOrderAndLetEqualAmountsPass)
{
    PaymentScreen *form = openForm(debtArgs(12.5));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->amountField()->text(), QStringLiteral("12.5")) << "prefilled exactly";
    EXPECT_EQ(Bidi::strip(form->summaryAmount()->text()), QStringLiteral("12.5 UM"))
        << "the amount prefilled";
    EXPECT_EQ(form->summaryLabel()->text(), QStringLiteral("Payer"));
    // A debt repayment offers no choice between full and partial payment.
    EXPECT_EQ(form->fullChip(), nullptr);
    shot(QStringLiteral("payment_debt_fr"));

    const struct
    {
        const char *what;
        std::function<void()> step;
        QString refusal; // empty: the checks pass
    } rows[] = {
        {"no bank", [] {}, QStringLiteral("Choisir la banque")},
        {"no sender", [&] { chooseBank(form, QStringLiteral("bankily")); },
         QStringLiteral("Numéro depuis lequel le virement a été effectué")},
        {"no receipt", [&] { typeText(form->senderField()->lineEdit(), QStringLiteral(" 4600 ")); },
         QStringLiteral("Télécharger le reçu")},
        {"empty amount", [&] { pickReceipt(form), typeAmount(form, QString()); },
         QStringLiteral("Montant (UM-N)")},
        {"zero", [&] { typeAmount(form, QStringLiteral("0")); }, QStringLiteral("Montant (UM-N)")},
        {"unreadable", [&] { typeAmount(form, QStringLiteral("1.2.3")); }, QStringLiteral("Montant (UM-N)")},
        {"above the debt", [&] { typeAmount(form, QStringLiteral("12.51")); },
         QStringLiteral("Le montant dépasse la dette due")},
        {"equal to the debt", [&] { typeAmount(form, QStringLiteral("12.5")); }, QString()},
    };
    for (const auto &row : rows) {
        row.step();
        // The accepted row only asks which check would refuse and does not press the button.
        // Pressing it would send a real proof and close the form.
        if (row.refusal.isEmpty()) {
            EXPECT_EQ(form->firstRefusal(), std::nullopt) << row.what;
            continue;
        }
        // Three rows in a row expect the same message about the amount. Without clearing, the
        // message of the first would satisfy the other two.
        bars.clear();
        click(form->submitButton());
        EXPECT_EQ(lastBar(AppSnackbar::Kind::Error), row.refusal) << row.what;
        EXPECT_FALSE(form->isSubmitting()) << row.what;
    }

    openOnly(QStringLiteral("/home"));
    PaymentRequest onCredit = orderArgs(shopId, 100);
    // No order with this id is needed. The loop below presses the button only where a refusal is
    // expected, so nothing is sent for it.
    onCredit.orderId = QStringLiteral("00000000-0000-4000-8000-0000000000ee");
    onCredit.creditAvailable = true;
    // A room of 50 against a total of 100 puts the limit at exactly half: paying 50 leaves 50,
    // which just fits.
    onCredit.creditRemaining = 50.0_dec;
    form = openForm(onCredit);
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->fullChip(), nullptr);
    EXPECT_TRUE(form->amountField()->lineEdit()->isReadOnly()) << "a full payment pays the total";
    fill(form);
    click(form->partialChip());
    EXPECT_TRUE(form->isPartial());
    EXPECT_TRUE(form->amountField()->text().isEmpty());
    // The total is 100 and the room 50. Paying 100 leaves no rest and so is not partial. Paying 40
    // leaves 60, and 40,75 with a comma leaves 59.25, both above the room. Paying 50 leaves 50 and
    // passes. The rest is shown even for the refused amounts.
    const struct
    {
        const char *amount;
        QString refusal;
        QString rest;
    } partial[] = {
        {"100", QStringLiteral("Le montant partiel doit être inférieur au total"),
         QStringLiteral("Le reste sera enregistré comme dette : 0 UM")},
        {"40", QStringLiteral("Limite de crédit dépassée"),
         QStringLiteral("Le reste sera enregistré comme dette : 60 UM")},
        {"40,75", QStringLiteral("Limite de crédit dépassée"),
         QStringLiteral("Le reste sera enregistré comme dette : 59.25 UM")},
        {"50", QString(), QStringLiteral("Le reste sera enregistré comme dette : 50 UM")},
    };
    for (const auto &row : partial) {
        typeAmount(form, QString::fromLatin1(row.amount));
        EXPECT_EQ(Bidi::strip(form->restLabel()->text()), row.rest) << row.amount;
        if (row.refusal.isEmpty()) {
            EXPECT_EQ(form->firstRefusal(), std::nullopt) << "a credit part equal to the room passes";
            continue;
        }
        bars.clear();
        click(form->submitButton());
        EXPECT_EQ(lastBar(AppSnackbar::Kind::Error), row.refusal) << row.amount;
    }
    shot(QStringLiteral("payment_partial_fr"));
    // Going back to full payment must replace the 50 typed above with the total and lock the field
    // again, or a full payment could be sent with a partial amount.
    click(form->fullChip());
    EXPECT_EQ(form->amountField()->text(), QStringLiteral("100"));
    EXPECT_TRUE(form->amountField()->lineEdit()->isReadOnly());
    EXPECT_FALSE(form->restLabel()->isVisible());
}

// One rice at 100 and one milk at 12.5 make 112.5. The cart is only a draft until the form is
// submitted, which then has to create the order, upload the receipt and record the proof.
TEST_F(PaymentFormTest, DraftPaidInFullPlacesOneOrderWithItsProof)
{
    customer()->addToCart(product(QStringLiteral("Riz")), 1_dec);
    customer()->addToCart(product(QStringLiteral("Lait")), 1_dec);
    const int before = customerOrders();
    PaymentScreen *form = checkOutInCash();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->amountField()->text(), QStringLiteral("112.5"));
    EXPECT_EQ(Bidi::strip(form->summaryAmount()->text()), QStringLiteral("112.5 UM"))
        << "the header says what is paid";
    // The shop's number depends on the bank, so the panel stays hidden until one is chosen.
    EXPECT_TRUE(form->numberPanel()->isHidden());
    fill(form);
    EXPECT_EQ(form->numberLabel()->text(), QStringLiteral("36000001"));
    shot(QStringLiteral("payment_draft_fr"));
    submit(form);
    EXPECT_TRUE(waitFor([&] { return route() == QStringLiteral("/customer/shops"); }));
    EXPECT_EQ(lastBar(AppSnackbar::Kind::Success), QStringLiteral("Reçu envoyé, en attente de confirmation"));
    EXPECT_EQ(customerOrders(), before + 1);
    const QString order = newestOrder();
    EXPECT_EQ(orderField(order, QStringLiteral("status")), QStringLiteral("pending"));
    // Joins four columns into one text, so that the amount, state, bank and sender of the proof
    // are compared together.
    EXPECT_EQ(one(QStringLiteral("select amount::text || ' ' || status || ' ' || bank || ' ' || bank_phone"
                                 " from payment_proofs where order_id = $1"),
                  {order}),
              QStringLiteral("112.5 pending sedad 46000002"));
    // The stored address must point into this customer's own receipts folder. That shows the
    // picture was uploaded under the customer and not merely named by its local path.
    EXPECT_TRUE(one(QStringLiteral("select image_url from payment_proofs where order_id = $1"), {order})
                    .contains(QStringLiteral("/customers/") + customerId + QStringLiteral("/receipts/")));
    EXPECT_TRUE(customer()->cart().isEmpty());
}

// Of 100 for the rice, 40 is paid and 60 becomes credit. The rest must agree in three places: the
// order's credit amount, a debt row of 60 and a proof of only 40.
TEST_F(PaymentFormTest, PartialDraftRecordsTheRestAndARefusedCreditCancelsTheDraft)
{
    customer()->addToCart(product(QStringLiteral("Riz")), 1_dec);
    PaymentScreen *form = checkOutInCash();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->partialChip(), nullptr) << "the demo customer has credit room";
    fill(form);
    click(form->partialChip());
    typeAmount(form, QStringLiteral("40"));
    submit(form);
    EXPECT_TRUE(waitFor([&] { return route() == QStringLiteral("/customer/shops"); }));
    const QString order = newestOrder();
    EXPECT_EQ(orderField(order, QStringLiteral("credit_amount")).toDouble(), 60);
    EXPECT_EQ(count(QStringLiteral("select count(*) from debts where customer_id = '{U}' and shop_id = '{S}'"
                                   " and description = 'order_partial' and amount = 60")),
              1);
    EXPECT_EQ(one(QStringLiteral("select amount::text from payment_proofs where order_id = $1"), {order}),
              QStringLiteral("40"));

    // The same with the credit refused by the backend: the room shrank after the form opened.
    openOnly(QStringLiteral("/home"));
    customer()->addToCart(product(QStringLiteral("Riz")), 1_dec);
    form = checkOutInCash();
    ASSERT_NE(form, nullptr);
    fill(form);
    click(form->partialChip());
    typeAmount(form, QStringLiteral("40"));
    // Lowered only once the form is open and filled, so the form still counts with the earlier
    // room and lets the submission through. The refusal then has to come from the backend.
    su(QStringLiteral(
        "update shop_customers set credit_limit = 1 where shop_id = '{S}' and customer_id = '{U}'"));
    const int debtsBefore = count(QStringLiteral("select count(*) from debts where customer_id = '{U}'"));
    bars.clear();
    submit(form);
    EXPECT_EQ(lastBar(AppSnackbar::Kind::Error), QStringLiteral("Limite de crédit dépassée"));
    EXPECT_EQ(route(), QStringLiteral("/customer/payment"));
    // The order had already been placed when its credit was refused. It is cancelled and not left
    // open, and no debt remains.
    EXPECT_EQ(orderField(newestOrder(), QStringLiteral("status")), QStringLiteral("cancelled"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from debts where customer_id = '{U}'")), debtsBefore);
    // With the order cancelled, nothing else holds the lines, so the customer needs the cart to
    // try again. This differs from a failed upload, where the order stays and the cart is emptied.
    EXPECT_EQ(customer()->cart().size(), 1) << "the cart is kept";
    EXPECT_TRUE(form->receipt().has_value()) << "what was picked stays";
}

// Neither form starts from a draft. The first pays an order that already exists, two milks for 25,
// and the second repays a debt, whose proof must carry no order id.
TEST_F(PaymentFormTest, EditedOrderAndDebtRepaymentSendTheirProofs)
{
    customer()->addToCart(product(QStringLiteral("Lait")), 2_dec);
    const std::optional<QString> order = servicetest::await(customer()->placeCashOrderForPayment());
    ASSERT_TRUE(order.has_value());
    customer()->clearCart();
    // Counted after the order was placed, so any increase found later would come from the form.
    const int before = customerOrders();
    PaymentRequest edited = orderArgs(shopId, 25);
    edited.orderId = *order;
    edited.editing = true;
    PaymentScreen *form = openForm(edited);
    ASSERT_NE(form, nullptr);
    // The cancel button is there for an edited order and absent from the debt form below, which
    // has no order to cancel.
    ASSERT_NE(form->cancelButton(), nullptr);
    fill(form);
    submit(form);
    EXPECT_TRUE(waitFor([&] { return route() == QStringLiteral("/customer/shops"); }));
    EXPECT_EQ(customerOrders(), before) << "no draft: nothing placed";
    EXPECT_EQ(proofsOf(*order), 1);

    openOnly(QStringLiteral("/home"));
    form = openForm(debtArgs(12.5));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->cancelButton(), nullptr);
    fill(form);
    submit(form);
    EXPECT_TRUE(waitFor([&] { return route() == QStringLiteral("/customer/debts"); }));
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from payment_proofs where customer_id = '{U}' and type = 'debt'"
                             " and amount = 12.5 and order_id is null")),
        1);
}

// The sender is guarded twice: typing drops anything that is not a digit, and the submission
// checks again for numbers that did not come from the keyboard.
TEST_F(PaymentFormTest, TheSenderTakesDigitsOnlyAndACommaAmountIsSentAsTyped)
{
    PaymentRequest debt = debtArgs(20);
    // Arrives with the request and so does not pass through the typing filter. The letter is
    // caught only on submission.
    debt.bankPhone = QStringLiteral("46a1");
    PaymentScreen *form = openForm(debt);
    ASSERT_NE(form, nullptr);
    chooseBank(form, QStringLiteral("sedad"));
    pickReceipt(form);
    typeAmount(form, QStringLiteral("12,5"));
    EXPECT_EQ(form->amountField()->text(), QStringLiteral("12,5"));
    bars.clear();
    click(form->submitButton());
    EXPECT_EQ(lastBar(AppSnackbar::Kind::Error),
              QStringLiteral("Le numéro bancaire ne contient que des chiffres"));
    EXPECT_EQ(form->senderField()->errorText(),
              QStringLiteral("Le numéro bancaire ne contient que des chiffres"));
    EXPECT_FALSE(form->isSubmitting());

    form->senderField()->setText(QString());
    typeText(form->senderField()->lineEdit(), QStringLiteral("46ab00"));
    EXPECT_EQ(form->senderField()->text(), QStringLiteral("4600")) << "letters never enter";
    form->senderField()->setText(QString());
    // These are the Arabic digits for 4600. The query below looks for the number in Western
    // digits, so the form has to convert them before sending.
    typeText(form->senderField()->lineEdit(), QStringLiteral("\u0664\u0666\u0660\u0660"));
    submit(form);
    EXPECT_TRUE(waitFor([&] { return route() == QStringLiteral("/customer/debts"); }));
    // Joining the matching rows also counts them: a second proof would add another part after a
    // comma. The amount typed as 12,5 must have been stored as 12.5.
    EXPECT_EQ(one(QStringLiteral("select string_agg(amount::text || ' ' || bank, ',') from payment_proofs"
                                 " where customer_id = $1 and type = 'debt' and bank_phone = '4600'"),
                  {customerId}),
              QStringLiteral("12.5 sedad"));
}

// The same pending proof goes through three edits: one that keeps the stored picture, one that
// replaces it, and one that comes after the shop's decision. The proof id in the request makes the
// form correct a proof and not send another.
TEST_F(PaymentFormTest, ProofEditKeepsOrReplacesTheReceiptAndMeetsADecidedProof)
{
    const QString proof =
        one(QStringLiteral("select id::text from payment_proofs where customer_id = $1"
                           " and status = 'pending' and type = 'debt' order by created_at limit 1"),
            {customerId});
    // Stops here when the demo data holds no pending debt proof, as the steps below would have
    // nothing to edit.
    ASSERT_NE(proof, QStringLiteral("<none>"));
    const QString image = one(QStringLiteral("select image_url from payment_proofs where id = $1"), {proof});
    PaymentRequest args = PaymentRequest::debtRepayment(shopId, QString(), 500_dec);
    args.shopName.reset();
    args.proofId = proof;
    args.bank = QStringLiteral("bankily");
    args.bankPhone = QStringLiteral("46000002");
    args.imageUrl = image;
    PaymentScreen *form = openForm(args);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->receiptBox()->showing(), QStringLiteral("url"));
    EXPECT_EQ(form->bankCombo()->currentData().toString(), QStringLiteral("bankily"));
    typeAmount(form, QStringLiteral("450"));
    // Submitted without picking a receipt. The stored picture meets the receipt check, and its
    // address must be the same afterwards.
    submit(form);
    EXPECT_TRUE(waitFor([&] { return route() == QStringLiteral("/home"); }));
    EXPECT_EQ(lastBar(AppSnackbar::Kind::Success), QStringLiteral("Paiement modifié"));
    EXPECT_EQ(one(QStringLiteral("select image_url || ' ' || amount::text from payment_proofs where id = $1"),
                  {proof}),
              image + QStringLiteral(" 450"));

    // The request is unchanged, so this form opens with 500 again and not with the 450 just saved.
    // Only the picture is compared afterwards.
    form = openForm(args);
    ASSERT_NE(form, nullptr);
    pickReceipt(form);
    EXPECT_EQ(form->receiptBox()->showing(), QStringLiteral("file"));
    submit(form);
    EXPECT_TRUE(waitFor([&] { return route() == QStringLiteral("/home"); }));
    EXPECT_NE(one(QStringLiteral("select image_url from payment_proofs where id = $1"), {proof}), image);

    // The decision is written behind the app's back. The form can still be opened and passes its
    // own checks, so the backend has to refuse the change.
    su(QStringLiteral("update payment_proofs set status = 'confirmed' where id = '%1'").arg(proof));
    form = openForm(args);
    ASSERT_NE(form, nullptr);
    bars.clear();
    submit(form);
    EXPECT_EQ(lastBar(AppSnackbar::Kind::Error), QStringLiteral("Cette demande a déjà été traitée"));
    EXPECT_EQ(lastBar(AppSnackbar::Kind::Success), QString());
    EXPECT_EQ(route(), QStringLiteral("/customer/payment"));
}

// A receipt that fails to go leaves one placed order waiting for it, the cart emptied (the
// order holds the lines); sending again from the same form attaches the receipt to that order.
TEST_F(PaymentFormTest, RetriesNeverPlaceASecondOrder)
{
    customer()->addToCart(product(QStringLiteral("Riz")), 1_dec);
    const int before = customerOrders();
    PaymentScreen *form = checkOutInCash();
    ASSERT_NE(form, nullptr);
    fill(form);
    // Uploads are blocked only now, since picking works on a local file and the upload belongs to
    // the submission.
    revokeUploads();
    bars.clear();
    submit(form);
    EXPECT_EQ(lastBar(AppSnackbar::Kind::Error), kOrderWaitsFr);
    EXPECT_EQ(customerOrders(), before + 1);
    const QString order = newestOrder();
    // The form remembers the order it has placed. The next submission depends on this id to send
    // the receipt to that order and not place another.
    EXPECT_EQ(form->placedOrder(), std::optional<QString>(order));
    EXPECT_TRUE(customer()->cart().isEmpty()) << "the order holds the lines";
    EXPECT_EQ(orderField(order, QStringLiteral("awaiting_proof")), QStringLiteral("true"));
    restoreUploads();
    submit(form);
    EXPECT_TRUE(waitFor([&] { return route() == QStringLiteral("/customer/shops"); }));
    EXPECT_EQ(customerOrders(), before + 1) << "the same order";
    EXPECT_EQ(proofsOf(order), 1);
    EXPECT_EQ(orderField(order, QStringLiteral("awaiting_proof")), QStringLiteral("false"));

    // A partial attempt that failed, sent again from the same form as a full payment.
    customer()->addToCart(product(QStringLiteral("Riz")), 1_dec);
    openOnly(QStringLiteral("/home"));
    form = checkOutInCash();
    ASSERT_NE(form, nullptr);
    fill(form);
    click(form->partialChip());
    typeAmount(form, QStringLiteral("40"));
    // This attempt places the order with 40 to pay and 60 on credit before the upload fails. The
    // retry therefore meets an order that already carries a credit part.
    revokeUploads();
    submit(form);
    const QString second = newestOrder();
    EXPECT_NE(second, order);
    EXPECT_EQ(orderField(second, QStringLiteral("credit_amount")).toDouble(), 60);
    EXPECT_TRUE(customer()->cart().isEmpty());
    restoreUploads();
    // The retry pays the whole 100. The 60 already recorded has to go back to 0, or the customer
    // would pay in full and still owe the rest.
    click(form->fullChip());
    submit(form);
    EXPECT_TRUE(waitFor([&] { return route() == QStringLiteral("/customer/shops"); }));
    EXPECT_EQ(customerOrders(), before + 2);
    EXPECT_EQ(newestOrder(), second);
    EXPECT_EQ(orderField(second, QStringLiteral("credit_amount")).toDouble(), 0)
        << "the part is set back to 0";
    EXPECT_EQ(one(QStringLiteral("select amount::text from payment_proofs where order_id = $1"), {second}),
              QStringLiteral("100"));
}

// A receipt that could not be sent after the cart became an order says so, in either language,
// and the form sends it again to that order after a language switch.
TEST_F(PaymentFormTest, AFailedReceiptSaysTheOrderIsSavedAndWaitsForIt)
{
    customer()->addToCart(product(QStringLiteral("Riz")), 1_dec);
    const int before = customerOrders();
    PaymentScreen *form = checkOutInCash();
    ASSERT_NE(form, nullptr);
    // isHidden tells whether the notice itself was hidden, whatever the state of the widgets
    // around it.
    EXPECT_TRUE(form->waitingNotice()->isHidden());
    fill(form);
    revokeUploads();
    bars.clear();
    submit(form);
    EXPECT_EQ(lastBar(AppSnackbar::Kind::Error), kOrderWaitsFr);
    EXPECT_FALSE(form->waitingNotice()->isHidden());
    EXPECT_EQ(form->waitingNotice()->text(), kOrderWaitsFr);
    const QString order = newestOrder();
    EXPECT_EQ(orderField(order, QStringLiteral("awaiting_proof")), QStringLiteral("true"));
    shot(QStringLiteral("payment_order_waiting_fr"));

    kit::Locale::instance().setLanguage(QStringLiteral("ar"));
    // Switching the language builds the form again, so the earlier pointer must not be used any
    // further.
    form = shownForm();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->waitingNotice()->isHidden());
    EXPECT_EQ(
        form->waitingNotice()->text(),
        QStringLiteral("لم يُرسَل الإيصال، لكن طلبك محفوظ وبانتظار إيصاله — أعد إرساله من هنا أو من بطاقة "
                       "الطلب في طلباتي"));
    // The rebuilt form has to take over the order id along with the receipt, bank and sender.
    // Losing the id would make the next submission place a second order.
    EXPECT_EQ(form->placedOrder(), std::optional<QString>(order));
    EXPECT_TRUE(form->receipt().has_value()) << "the picked receipt stays";
    EXPECT_EQ(form->bank(), std::optional<QString>(QStringLiteral("sedad")));
    EXPECT_EQ(form->senderField()->text(), QStringLiteral("46000002"));
    shot(QStringLiteral("payment_order_waiting_ar"));
    restoreUploads();
    submit(form);
    EXPECT_TRUE(waitFor([&] { return route() == QStringLiteral("/customer/shops"); }));
    EXPECT_EQ(customerOrders(), before + 1) << "the same order";
    EXPECT_EQ(proofsOf(order), 1);
    // The locale is shared by the whole process, so later tests count on French being set again.
    kit::Locale::instance().setLanguage(QStringLiteral("fr"));
}

// The customer left the form after a failed receipt: the order is among the customer's orders,
// marked as waiting for its receipt, which can be sent to that same order, or the order cancelled.
TEST_F(PaymentFormTest, AnOrderWaitingForItsReceiptIsSentAgainOrCancelledFromTheOrders)
{
    const int before = customerOrders();
    std::optional<QString> picked;
    // Leaves behind an order waiting for its receipt and ends on /home with the form closed.
    // Uploads are restored before it returns, so what follows can succeed. It returns nothing
    // because it uses ASSERT, and the tests find the order as the newest one.
    const auto failedCheckout = [&](const QString &nameFr, double qty) {
        openOnly(QStringLiteral("/home"));
        customer()->addToCart(product(nameFr), Decimal::fromDouble(qty));
        PaymentScreen *form = checkOutInCash();
        ASSERT_NE(form, nullptr);
        fill(form);
        // Noted before the submission, to be compared with the receipt that the form offers again
        // later.
        picked = form->receipt();
        revokeUploads();
        submit(form);
        restoreUploads();
        openOnly(QStringLiteral("/home"));
    };
    // Loads the orders before opening the list, so the new order is among them. Returns null when
    // its card does not appear in time, which the callers check.
    const auto openCard = [&](const QString &orderId) -> CustomerOrderCard * {
        servicetest::await(customer()->loadMyOrders());
        push(QStringLiteral("/customer/orders"));
        CustomerOrderCard *card = nullptr;
        EXPECT_TRUE(waitFor([&] {
            auto *orders = screen<CustomerOrdersScreen>();
            return orders && (card = orders->cardOf(orderId)) != nullptr;
        }));
        return card;
    };
    // Null means that the card does not offer the action. The check on the missing edit button
    // relies on this.
    const auto action = [](CustomerOrderCard *card, const QString &name) -> QPushButton * {
        for (QPushButton *button : card->actions())
            if (button->objectName() == name)
                return button;
        return nullptr;
    };

    failedCheckout(QStringLiteral("Lait"), 2);
    const QString order = newestOrder();
    EXPECT_EQ(customerOrders(), before + 1);
    CustomerOrderCard *card = openCard(order);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->awaitingProofLabel(), nullptr);
    EXPECT_EQ(card->awaitingProofLabel()->text(),
              QStringLiteral("En attente du reçu — la commande n'est pas encore au magasin"));
    // An order still waiting for its receipt can be sent or cancelled, but not edited.
    EXPECT_EQ(action(card, QStringLiteral("orderEdit")), nullptr);
    shot(QStringLiteral("orders_awaiting_receipt_fr"));
    kit::Locale::instance().setLanguage(QStringLiteral("ar"));
    // Leaves the orders screen after the language change, so the card is then taken from a list
    // opened in the new language.
    openOnly(QStringLiteral("/home"));
    card = openCard(order);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->awaitingProofLabel(), nullptr);
    EXPECT_EQ(card->awaitingProofLabel()->text(),
              QStringLiteral("بانتظار إيصال الدفع — لم يصل الطلب إلى المتجر بعد"));
    shot(QStringLiteral("orders_awaiting_receipt_ar"));
    kit::Locale::instance().setLanguage(QStringLiteral("fr"));
    openOnly(QStringLiteral("/home"));
    card = openCard(order);
    ASSERT_NE(card, nullptr);
    click(action(card, QStringLiteral("orderSendProof")));
    PaymentScreen *form = shownForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Bidi::strip(form->summaryAmount()->text()), QStringLiteral("25 UM"));
    EXPECT_EQ(form->amountField()->text(), QStringLiteral("25"));
    // The order was checked out as a full payment of 25, and sending its receipt again does not
    // offer to split it.
    EXPECT_EQ(form->partialChip(), nullptr);
    // What the failed attempt had is offered again: nothing to enter twice.
    EXPECT_EQ(form->bank(), std::optional<QString>(QStringLiteral("sedad")));
    EXPECT_EQ(form->bankCombo()->currentData().toString(), QStringLiteral("sedad"));
    EXPECT_EQ(form->senderField()->text(), QStringLiteral("46000002"));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(form->receipt(), picked);
    // Nothing has been entered in this form, yet all checks pass. The bank, sender and receipt
    // kept from the failed attempt are enough to submit.
    EXPECT_EQ(form->firstRefusal(), std::nullopt);
    shot(QStringLiteral("payment_receipt_offered_again_fr"));
    submit(form);
    EXPECT_TRUE(waitFor([&] { return route() == QStringLiteral("/customer/shops"); }));
    EXPECT_EQ(customerOrders(), before + 1) << "nothing new placed";
    EXPECT_EQ(one(QStringLiteral("select bank || ' ' || bank_phone from payment_proofs where order_id = $1"),
                  {order}),
              QStringLiteral("sedad 46000002"));
    EXPECT_EQ(proofsOf(order), 1);
    EXPECT_EQ(orderField(order, QStringLiteral("awaiting_proof")), QStringLiteral("false"));

    failedCheckout(QStringLiteral("Riz"), 1);
    const QString dropped = newestOrder();
    // Makes sure the second checkout created an order of its own, so the cancellation below does
    // not touch the one already paid.
    ASSERT_NE(dropped, order);
    card = openCard(dropped);
    ASSERT_NE(card, nullptr);
    click(action(card, QStringLiteral("orderCancel")));
    // Asks the database again on each round, because the cancellation goes through the gateway and
    // ends some time after the click.
    EXPECT_TRUE(waitFor([&] { return orderField(dropped, QStringLiteral("status")) == "cancelled"; }));
    EXPECT_EQ(proofsOf(dropped), 0);
    // Cancelling changes the order's state and does not delete it, so both checkouts still count.
    EXPECT_EQ(customerOrders(), before + 2);
}

// Two milks at 12.5 are bought wholly on credit, 25 in all. Adding a third makes 37.5, and the
// credit has to grow with the total. With no cash part there is nothing to pay, so the payment
// form is skipped and no proof appears.
TEST_F(PaymentFormTest, AnEditedCreditOrderAsksForNoMoney)
{
    customer()->addToCart(product(QStringLiteral("Lait")), 2_dec);
    servicetest::await(customer()->placeOrder(SalePayment::Debt));
    ASSERT_EQ(customer()->error(), std::nullopt);
    const QString order = newestOrder();
    ASSERT_EQ(orderField(order, QStringLiteral("credit_amount")).toDouble(), 25);
    openOnly(QStringLiteral("/home"));
    bars.clear();
    editAddingOne(order, QStringLiteral("Lait"));
    EXPECT_TRUE(waitFor([&] { return route() == QStringLiteral("/customer/shops"); }));
    EXPECT_EQ(screen<PaymentScreen>(), nullptr);
    EXPECT_EQ(lastBar(AppSnackbar::Kind::Success),
              QStringLiteral("Commande modifiée, son montant reste à crédit"));
    EXPECT_EQ(orderField(order, QStringLiteral("total")).toDouble(), 37.5);
    EXPECT_EQ(orderField(order, QStringLiteral("credit_amount")).toDouble(), 37.5);
    EXPECT_EQ(proofsOf(order), 0);
}

// The shop raised the price since the order: the two ordered keep theirs, the one added costs
// today's, in the cart as in the order; opened again, the order's two lines of milk are one line.
TEST_F(PaymentFormTest, AnAdditionToAnOrderedLineCostsTodaysPrice)
{
    customer()->addToCart(product(QStringLiteral("Lait")), 2_dec);
    servicetest::await(customer()->placeOrder(SalePayment::Debt));
    ASSERT_EQ(customer()->error(), std::nullopt);
    const QString order = newestOrder();
    ASSERT_EQ(orderField(order, QStringLiteral("total")).toDouble(), 25);
    su(QStringLiteral("update products set price = 20 where shop_id = '{S}' and name_fr = 'Lait'"));
    // Editing may start only once the new price has reached the client's catalogue. Before that,
    // the added milk could be priced at the old 12.5.
    ASSERT_TRUE(waitFor([&] { return product(QStringLiteral("Lait")).price() == 20; }))
        << "the catalogue follows the shop";
    openOnly(QStringLiteral("/home"));
    bars.clear();
    editAddingOne(order, QStringLiteral("Lait"));
    EXPECT_TRUE(waitFor([&] { return route() == QStringLiteral("/customer/shops"); }));
    // The two ordered earlier cost 2 x 12.5 and the added one 20, which makes 45. Pricing all
    // three at today's price would give 60, and at the old price 37.5.
    EXPECT_EQ(orderField(order, QStringLiteral("total")).toDouble(), 45);
    EXPECT_EQ(orderField(order, QStringLiteral("credit_amount")).toDouble(), 45);
    // Sorting by unit price fixes the order of the joined text, so it does not depend on how the
    // database returns the rows.
    EXPECT_EQ(one(QStringLiteral("select string_agg(quantity::text || 'x' || unit_price::text, ',' "
                                 "order by unit_price) from order_items where order_id = $1"),
                  {order}),
              QStringLiteral("2x12.5,1x20"));

    servicetest::await(customer()->loadMyOrders());
    std::optional<OrderModel> edited;
    for (const OrderModel &found : customer()->myOrders())
        if (found.id() == order)
            edited = found;
    ASSERT_TRUE(edited.has_value());
    servicetest::await(customer()->startEditOrder(*edited));
    ASSERT_EQ(customer()->cart().size(), 1);
    EXPECT_EQ(customer()->cart().at(0).quantity(), 3_dec);
    // The single line shows the earlier price of 12.5 as its unit price. Its total therefore
    // cannot be worked out as quantity times unit price.
    EXPECT_EQ(customer()->cart().at(0).unitPrice(), 12.5_dec);
    EXPECT_EQ(customer()->cartTotal(), 45_dec) << "what the order costs, not 3 x 12.5";
    // Drops the edit without saving it, as it was opened only to see how the order comes back into
    // the cart.
    customer()->cancelEdit();
}

// Two milks cost 25, of which 5 is paid and 20 is credit. After an edit the form asks for the new
// total less the credit already held. The two halves differ in whether a proof is still there to
// be corrected.
TEST_F(PaymentFormTest, AnEditedPartCreditOrderAsksOnlyForItsCashPart)
{
    customer()->addToCart(product(QStringLiteral("Lait")), 2_dec);
    PaymentScreen *form = checkOutInCash();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->partialChip(), nullptr) << "the demo customer has credit room";
    fill(form);
    click(form->partialChip());
    typeAmount(form, QStringLiteral("5"));
    submit(form);
    ASSERT_TRUE(waitFor([&] { return route() == QStringLiteral("/customer/shops"); }));
    const QString order = newestOrder();
    ASSERT_EQ(orderField(order, QStringLiteral("credit_amount")).toDouble(), 20);

    // Its proof still pending: corrected to the new cash part, the credit left as it is.
    openOnly(QStringLiteral("/home"));
    // A third milk raises the total to 37.5. With the credit still at 20, the cash part grows from
    // 5 to 17.5.
    editAddingOne(order, QStringLiteral("Lait"));
    form = shownForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->amountField()->text(), QStringLiteral("17.5"));
    // Sent without calling fill: the pending proof already supplies the bank, sender and receipt.
    // The proof is corrected in place, so this ends on /home as other proof edits do.
    submit(form);
    EXPECT_TRUE(waitFor([&] { return route() == QStringLiteral("/home"); }));
    EXPECT_EQ(one(QStringLiteral("select amount::text from payment_proofs where order_id = $1"), {order}),
              QStringLiteral("17.5"));
    EXPECT_EQ(orderField(order, QStringLiteral("total")).toDouble(), 37.5);
    EXPECT_EQ(orderField(order, QStringLiteral("credit_amount")).toDouble(), 20);

    // Without a proof: the cash part again, and a part paid now adds its rest to the credit held.
    su(QStringLiteral("delete from payment_proofs where order_id = '%1'").arg(order));
    openOnly(QStringLiteral("/home"));
    // A fourth milk makes 50, and 50 less the 20 on credit leaves 30 to pay.
    editAddingOne(order, QStringLiteral("Lait"));
    form = shownForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->amountField()->text(), QStringLiteral("30"));
    ASSERT_NE(form->fullChip(), nullptr);
    EXPECT_TRUE(form->fullChip()->isChecked());
    // With the proof deleted, this is a first proof again and its details have to be entered.
    fill(form);
    click(form->partialChip());
    typeAmount(form, QStringLiteral("10"));
    submit(form);
    EXPECT_TRUE(waitFor([&] { return route() == QStringLiteral("/customer/shops"); }));
    EXPECT_EQ(orderField(order, QStringLiteral("total")).toDouble(), 50);
    // Of the 30 due, 10 is paid now. The remaining 20 joins the 20 already on credit, which gives
    // 40 and together with the payment makes up the total of 50.
    EXPECT_EQ(orderField(order, QStringLiteral("credit_amount")).toDouble(), 40);
    EXPECT_EQ(one(QStringLiteral("select amount::text from payment_proofs where order_id = $1"), {order}),
              QStringLiteral("10"));
}

TEST_F(PaymentFormTest, ClosingMidSubmitAppliesNothing)
{
    customer()->addToCart(product(QStringLiteral("Riz")), 1_dec);
    PaymentScreen *form = checkOutInCash();
    ASSERT_NE(form, nullptr);
    fill(form);
    // Clicks the button directly, because the submit helper waits for the end and this test has to
    // act while the submission is still running.
    click(form->submitButton());
    EXPECT_TRUE(form->isSubmitting());
    EXPECT_FALSE(form->submitButton()->isEnabled());
    QPointer<PaymentScreen> alive(form);
    router.back();
    // Waits until the form has really been deleted, so what the submission does from here on
    // happens without its screen.
    EXPECT_TRUE(waitFor([&] { return !alive; }));
    // Leaves time for answers still on their way. A late one must neither move the customer to
    // another page nor empty the cart, which the two checks below would show.
    QTest::qWait(300);
    settle();
    EXPECT_EQ(route(), QStringLiteral("/customer/cart"));
    EXPECT_EQ(customer()->cart().size(), 1);
}

// Covers the form in Arabic in two situations: a debt that must be paid before something else can
// go on, and an order without a shop.
TEST_F(PaymentFormTest, ArabicFormAndTheDebtFirstWarning)
{
    kit::Locale::instance().setLanguage(QStringLiteral("ar"));
    PaymentRequest args = debtArgs(1500);
    args.payDebtFirst = true;
    PaymentScreen *form = openForm(args);
    ASSERT_NE(form, nullptr);
    // The message is shown by the form itself after opening, so the test waits for it before
    // comparing its text.
    EXPECT_TRUE(waitFor([&] { return !lastBar(AppSnackbar::Kind::Info).isEmpty(); }));
    EXPECT_EQ(lastBar(AppSnackbar::Kind::Info), QStringLiteral("سدد دينك الحالي لإتمام العملية"));
    chooseBank(form, QStringLiteral("masrafi"));
    shot(QStringLiteral("payment_debt_ar"));
    openOnly(QStringLiteral("/home"));
    PaymentRequest noShop = orderArgs(QString(), 1500);
    // Credit is set so that the form offers the partial choice, which is pressed below although no
    // banks were read.
    noShop.creditAvailable = true;
    noShop.creditRemaining = 900_dec;
    form = openForm(noShop);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->banksLoaded()) << "no shop: no request, the bar stays";
    click(form->partialChip());
    shot(QStringLiteral("payment_partial_ar"));
    // Puts French back for the tests that follow, as the locale outlives this one.
    kit::Locale::instance().setLanguage(QStringLiteral("fr"));
}

} // namespace
} // namespace carttest

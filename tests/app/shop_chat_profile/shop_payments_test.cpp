// The payments screen: repayment proofs by status, their decisions and reports.
#include "shop_chat_fixture.h"

#include "widget_test_support.h"

#include "presentation/screens/shared/report_sheet.h"
#include "presentation/screens/shop/shop_payment_card.h"
#include "presentation/screens/shop/shop_payments_screen.h"
#include "presentation/widgets/common/kv_text_field.h"

#include "kit/lazy_list.h"
#include "kit/overlay.h"
#include "kit/spawn.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The class's private parts these tests reach, through its one seam for tests.
struct ShopPaymentCard::ForTests
{
    // A nested struct is a member of its class and may call the private _confirm(). decltype(auto)
    // passes the result on with its exact type, so the caller can hand it to kit::spawn as if it
    // had made the call itself.
    template<typename... A> static decltype(auto) confirm(ShopPaymentCard *self, A &&...a)
    {
        return self->_confirm(std::forward<A>(a)...);
    }
};

namespace chattest {
namespace {

// Adds the steps the payment tests share: writing a proof, opening the screen, choosing a filter,
// and reaching or refusing a card.
class PaymentsScreenTest : public ShopChatTest
{
protected:
    // Writes a proof of this shop and customer and returns its id. The shop and customer are
    // filled into the text first, the other values are bound as $1 to $4, and an empty reason is
    // stored as NULL through nullif().
    QString proof(const QString &type, const QString &status, int amount, const QString &reason = {})
    {
        return backend
            .sql(fill(QStringLiteral(
                     "insert into payment_proofs (shop_id, customer_id, type, bank, bank_phone,"
                     " image_url, amount, status, reject_reason) values ('{A}', '{U}', $1,"
                     " 'bankily', '22334455', 'http://127.0.0.1:9/img/r.jpg', $2, $3, nullif($4, ''))"
                     " returning id::text as id")),
                 {type, amount, status, reason})
            .at(0)
            .toObject()
            .value(QStringLiteral("id"))
            .toString();
    }
    // Returns once the first page is read. The condition tests the pointer again because the
    // EXPECT before it reports a missing screen without stopping.
    ShopPaymentsScreen *open()
    {
        push(QStringLiteral("/shop/payments"));
        ShopPaymentsScreen *view = screen<ShopPaymentsScreen>();
        EXPECT_NE(view, nullptr);
        // The screen reads its first page itself; the inserts' live changes merge into it.
        EXPECT_TRUE(waitFor([&] { return view && view->isLoaded(); }));
        QCoreApplication::processEvents();
        return view;
    }
    // A tap on the filter's chip, then its first page read.
    void choose(ShopPaymentsScreen *view, const QString &filter)
    {
        // The wait that follows relies on the screen no longer counting as loaded once the chip is
        // tapped; otherwise it would end at once on the rows of the previous filter.
        click(view->chip(filter));
        EXPECT_TRUE(waitFor([&] { return view->isLoaded(); })) << filter.toStdString();
        QCoreApplication::processEvents();
    }
    // Amounts are reduced to whole numbers, so a test can compare what is shown with a plain list
    // such as {100, 200, 300}.
    QList<int> amounts(ShopPaymentsScreen *view) const
    {
        QList<int> list;
        for (const PaymentProofModel &p : view->shown())
            list.append(int(p.amount().roundedWhole()));
        return list;
    }
    // Scrolls to the row first, so that its widget is built. The result is null when there is no
    // such row or it is not a card, and a card should be fetched again after the list redraws it.
    ShopPaymentCard *card(ShopPaymentsScreen *view, int row) const
    {
        view->list()->scrollToRow(row);
        QCoreApplication::processEvents();
        return qobject_cast<ShopPaymentCard *>(view->list()->rowWidget(row));
    }
    // Takes a refusal through its dialog to the send button. With an empty reason the field is not
    // touched at all, which is a different case from typing spaces. An ASSERT failing here leaves
    // this helper, not the calling test.
    void refuse(ShopPaymentCard *card, const QString &reason)
    {
        click(card->rejectButton());
        ASSERT_TRUE(waitFor([&] { return shownButton(QStringLiteral("paymentRejectSend")) != nullptr; }));
        if (!reason.isEmpty())
            typeText(window->findChild<KvTextField *>(QStringLiteral("paymentRejectReason"))->lineEdit(),
                     reason);
        click(shownButton(QStringLiteral("paymentRejectSend")));
    }
};

// The order proof of 999 is pending like the debt proof of 100, so only its type can keep it out
// of the "pending" and "all" lists.
TEST_F(PaymentsScreenTest, FiltersNeverListOrderProofs)
{
    proof(QStringLiteral("order"), QStringLiteral("pending"), 999);
    proof(QStringLiteral("debt"), QStringLiteral("pending"), 100);
    proof(QStringLiteral("debt"), QStringLiteral("confirmed"), 200);
    proof(QStringLiteral("debt"), QStringLiteral("rejected"), 300, QStringLiteral("flou"));
    ShopPaymentsScreen *view = open();
    EXPECT_EQ(view->filter(), QStringLiteral("pending"));
    const QList<QPair<QString, QList<int>>> cases{{QStringLiteral("pending"), {100}},
                                                  {QStringLiteral("confirmed"), {200}},
                                                  {QStringLiteral("rejected"), {300}}};
    for (const auto &[filter, expected] : cases) {
        choose(view, filter);
        EXPECT_EQ(amounts(view), expected) << filter.toStdString();
    }
    choose(view, QStringLiteral("all"));
    QList<int> all = amounts(view);
    // Sorted before comparing, since this check is about which proofs are listed and not about
    // their order.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (QList<int>{100, 200, 300}));

    choose(view, QStringLiteral("rejected"));
    ShopPaymentCard *rejected = card(view, 0);
    ASSERT_NE(rejected, nullptr);
    ASSERT_NE(rejected->reasonLabel(), nullptr);
    EXPECT_EQ(rejected->reasonLabel()->text(), QStringLiteral("Raison du refus (optionnel): flou"));
    // A decision already taken leaves nothing to do: the confirm and report buttons are not
    // created for this card, so their accessors give null.
    EXPECT_EQ(rejected->confirmButton(), nullptr);
    EXPECT_EQ(rejected->reportButton(), nullptr);
    choose(view, QStringLiteral("all"));
    shot(QStringLiteral("shop_payments_fr"));
    language(QStringLiteral("ar"));
    openOnly(QStringLiteral("/home"));
    view = open();
    EXPECT_TRUE(showsText(view, QStringLiteral("قيد الانتظار"))) << "a proof's pending, not an order's";
    shot(QStringLiteral("shop_payments_ar"));
}

TEST_F(PaymentsScreenTest, EveryFilterShowsTheEmptyTextWithoutRepayments)
{
    // The table is not empty, but its one proof is for an order, so each filter has to come out
    // without rows.
    proof(QStringLiteral("order"), QStringLiteral("pending"), 999);
    ShopPaymentsScreen *view = open();
    for (const QString &filter : ShopPaymentsScreen::filters()) {
        choose(view, filter);
        EXPECT_TRUE(view->shown().isEmpty()) << filter.toStdString();
        auto *empty = view->findChild<QLabel *>(QStringLiteral("paymentsEmptyText"));
        ASSERT_NE(empty, nullptr);
        EXPECT_TRUE(empty->isVisible());
        // The same sentence is expected under all the filters, including those that do not list
        // pending proofs.
        EXPECT_EQ(empty->text(), QStringLiteral("Aucun paiement en attente"));
    }
}

// Covers two reasons that look alike: none typed, stored as NULL, and two spaces, stored as
// exactly two spaces without trimming.
TEST_F(PaymentsScreenTest, RefusalSendsTheTextAsTypedAndNoneWhenEmpty)
{
    const QString blank = proof(QStringLiteral("debt"), QStringLiteral("pending"), 100);
    ShopPaymentsScreen *view = open();
    refuse(card(view, 0), QString());
    ASSERT_TRUE(waitFor([&] {
        return one(QStringLiteral("select status from payment_proofs where id = '%1'").arg(blank)) ==
               QLatin1String("rejected");
    }));
    EXPECT_EQ(
        one(QStringLiteral("select reject_reason is null from payment_proofs where id = '%1'").arg(blank)),
        QStringLiteral("true"));
    // A refused proof leaves the pending list. Waiting for that makes row 0 free for the next
    // proof.
    ASSERT_TRUE(waitFor([&] { return view->shown().isEmpty(); }));

    const QString spaces = proof(QStringLiteral("debt"), QStringLiteral("pending"), 150);
    // The second proof is written while the screen is open, so the pending list is read again
    // instead of relying on the live change alone.
    servicetest::await(controller->loadRepayments(ProofStatus::Pending));
    ASSERT_TRUE(waitFor([&] { return view->shown().size() == 1; }));
    refuse(card(view, 0), QStringLiteral("  "));
    ASSERT_TRUE(waitFor([&] {
        return one(QStringLiteral("select reject_reason from payment_proofs where id = '%1'").arg(spaces)) ==
               QLatin1String("  ");
    }));
    ASSERT_TRUE(
        waitFor([&] { return !bars.isEmpty() && bars.last().second == QStringLiteral("Paiement refusé"); }));
    // Both notices are sent without waiting: let them land before the database is reset.
    EXPECT_EQ(waitForNotifications(customer.id, 2).size(), 2);
}

// Three attempts at one decision must end in one notice and one deduction: 1000 less 400 leaves
// 600, where a second deduction would leave 200.
TEST_F(PaymentsScreenTest, ADoubleTapConfirmsOnceAndDeducts)
{
    su(QStringLiteral("insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', 1000)"));
    proof(QStringLiteral("debt"), QStringLiteral("pending"), 400);
    ShopPaymentsScreen *view = open();
    ShopPaymentCard *pending = card(view, 0);
    ASSERT_NE(pending, nullptr);
    pending->confirmButton()->click();
    pending->confirmButton()->click();
    // Calls the confirmation itself, past the button, which may already be disabled by the first
    // tap. The guard against a repeat therefore has to be in the card's own code too.
    kit::spawn(ShopPaymentCard::ForTests::confirm(pending), "second tap");
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.last().second, QStringLiteral("Paiement confirmé"));
    // Lets the remaining requests end before counting, so a late second notice would still be
    // seen.
    servicetest::settle(client.get());
    EXPECT_EQ(bars.size(), 1);
    EXPECT_EQ(one(QStringLiteral("select sum(amount)::int from debts where customer_id = '{U}'")),
              QStringLiteral("600"));
    // The repayment is stored as a negative row of its own beside the debt of 1000, so exactly one
    // such row means it was deducted once.
    EXPECT_EQ(one(QStringLiteral("select count(*) from debts where amount < 0")), QStringLiteral("1"));
}

// The customer corrected the amount after the card was drawn: the confirmation is refused and the
// card is drawn again with the new amount while the decision still runs; that card can confirm it.
TEST_F(PaymentsScreenTest, AnAmountCorrectedMeanwhileIsShownAndCanBeConfirmed)
{
    su(QStringLiteral("insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', 1000)"));
    const QString id = proof(QStringLiteral("debt"), QStringLiteral("pending"), 400);
    ShopPaymentsScreen *view = open();
    ShopPaymentCard *pending = card(view, 0);
    ASSERT_NE(pending, nullptr);
    // Changed directly in the database after the card was fetched, so the confirmation starts from
    // a card drawn for 400.
    su(QStringLiteral("update payment_proofs set amount = 450 where id = '%1'").arg(id));
    click(pending->confirmButton());
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.last().first, AppSnackbar::Kind::Error);
    // The card is fetched anew on each try, because the one held in pending may have been replaced
    // when the row was redrawn. Its button must be enabled again as well, not just show 450.
    ASSERT_TRUE(waitFor([&] {
        ShopPaymentCard *shown = card(view, 0);
        return amounts(view) == QList<int>{450} && shown && shown->confirmButton()->isEnabled();
    })) << "the card drawn meanwhile takes the decision again";
    click(card(view, 0)->confirmButton());
    // Two notices in all: the error from the refused attempt, then the success.
    ASSERT_TRUE(waitFor([&] {
        return bars.size() == 2 && bars.last().second == QStringLiteral("Paiement confirmé");
    }));
    // 1000 less the corrected 450 leaves 550; deducting the amount first shown would have left
    // 600.
    EXPECT_EQ(one(QStringLiteral("select sum(amount)::int from debts where customer_id = '{U}'")),
              QStringLiteral("550"));
}

TEST_F(PaymentsScreenTest, ReportOpensTheSheetWithTheRepaymentReasons)
{
    proof(QStringLiteral("debt"), QStringLiteral("pending"), 100);
    ShopPaymentsScreen *view = open();
    ShopPaymentCard *pending = card(view, 0);
    ASSERT_NE(pending, nullptr);
    click(pending->reportButton());
    ASSERT_TRUE(waitFor([&] { return window->findChild<ReportSheet *>() != nullptr; }));
    auto *sheet = window->findChild<ReportSheet *>();
    // No reason has been chosen yet, so this is the one the sheet starts with.
    EXPECT_EQ(sheet->reasonKey(), QStringLiteral("repay_nopay"));
    EXPECT_EQ(sheet->reasonBox()->count(), 3);
}

} // namespace
} // namespace chattest

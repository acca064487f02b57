// The payment form's submission on its own, without the form: each outcome carried through the
// real gateway and database, retries that pay the order once placed, and an owner gone mid-way.
#include "cart_fixture.h"

#include "presentation/controllers/customer/payment_submission.h"

#include <functional>
#include <memory>

namespace carttest {
namespace {

using Outcome = PaymentSubmission::Outcome;

// Every helper goes through the same customer, cart and database, so the tests compare order, debt
// and proof counts with a baseline read just before the action instead of with fixed totals.
class PaymentSubmissionTest : public CartTest
{
protected:
    // What the cart's cash checkout opens the form with, for one rice (100) in the cart.
    PaymentRequest riceDraft()
    {
        // Emptying the cart first leaves exactly one rice line whatever an earlier case left
        // behind, so the total is 100 and a kept cart has size 1. The request is built last
        // because it takes its amount from the cart as it then stands.
        customer()->clearCart();
        customer()->addToCart(product(QStringLiteral("Riz")), 1_dec);
        return customer()->paymentArguments(CustomerController::PaymentCase::CashDraft,
                                            customer()->cartTotal());
    }
    PaymentInput input(Decimal amount, bool partial = false) const
    {
        return {QStringLiteral("sedad"), QStringLiteral("46000002"), amount, partial, files->answer};
    }
    PaymentSubmission::Result send(PaymentSubmission &submission, Decimal amount, bool partial = false)
    {
        // Awaiting here finishes one submission before the next statement runs, so the database
        // checks that follow a call see its final result.
        return servicetest::await(submission.submit(customer(), input(amount, partial)));
    }
    int debtsOfCustomer()
    {
        return count(QStringLiteral("select count(*) from debts where customer_id = '{U}'"));
    }
};

// Each row gets a fresh draft and a fresh submission, but database changes carry over from row to
// row. The refused case lowers the credit limit and doesn't put it back, so it has to stay last: a
// later row paying in part would be refused too.
TEST_F(PaymentSubmissionTest, EachDraftOutcomePlacesPaysOrTakesBackItsOrder)
{
    ASSERT_TRUE(riceDraft().creditAvailable) << "the demo customer has credit room";
    struct Case
    {
        const char *what;
        Decimal amount;
        bool partial;
        // `before` runs once the submission holds its request, `after` as soon as the result is
        // in; an empty function is skipped.
        std::function<void()> before, after;
        Outcome outcome;
        std::optional<Refusal> refusal;
        QString status; // of the newest order
        // What the amount leaves of the 100 total: paying 40 in part gives 60, paying 100 gives 0.
        // A cancelled order is expected to carry 0.
        double credit;  // its credit part
        int proofs;     // on it
        bool cartKept;
        bool remembered; // the submission keeps the order for a retry
        int debtsAdded;
    };
    const Case cases[] = {
        {"paid in full",
         100_dec,
         false,
         {},
         {},
         Outcome::Sent,
         std::nullopt,
         QStringLiteral("pending"),
         0,
         1,
         false,
         true,
         0},
        {"paid in part",
         40_dec,
         true,
         {},
         {},
         Outcome::Sent,
         std::nullopt,
         QStringLiteral("pending"),
         60,
         1,
         false,
         true,
         1},
        {"the receipt not sent", 100_dec, false, [this] { revokeUploads(); }, [this] { restoreUploads(); },
         Outcome::ReceiptNotSent, std::nullopt, QStringLiteral("pending"), 0, 0, false, true, 0},
        // The room shrank after the form opened.
        {"the credit part refused",
         40_dec,
         true,
         [this] {
             // A limit of 1 can't cover the 60 left after paying 40. The request still says credit
             // is available, so the refusal arrives only during submission, after the order is
             // placed, and that order ends up cancelled.
             su(QStringLiteral("update shop_customers set credit_limit = 1 where shop_id = '{S}'"
                               " and customer_id = '{U}'"));
         },
         {},
         Outcome::Refused,
         Refusal::CreditLimit,
         QStringLiteral("cancelled"),
         0,
         0,
         true,
         false,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The draft must be taken before `before` runs; otherwise the request would already
        // reflect the changed credit limit.
        PaymentSubmission submission(riceDraft(), nullptr);
        const int orders = customerOrders();
        const int debts = debtsOfCustomer();
        if (c.before)
            c.before();
        const PaymentSubmission::Result result = send(submission, c.amount, c.partial);
        // Uploads have to work again before the next row, which may need to send its receipt.
        if (c.after)
            c.after();
        EXPECT_EQ(result.outcome, c.outcome);
        if (c.refusal)
            EXPECT_TRUE(result.failure.is(*c.refusal));
        // This holds for the refused case too, because a cancelled order still counts as a row.
        EXPECT_EQ(customerOrders(), orders + 1) << "one order, placed once";
        const QString order = newestOrder();
        EXPECT_EQ(orderField(order, QStringLiteral("status")), c.status);
        EXPECT_EQ(orderField(order, QStringLiteral("credit_amount")).toDouble(), c.credit);
        EXPECT_EQ(proofsOf(order), c.proofs);
        EXPECT_EQ(customer()->cart().size(), c.cartKept ? 1 : 0);
        // After a refusal the submission must have forgotten the cancelled order, so a retry can't
        // try to pay it.
        EXPECT_EQ(submission.placedOrder(), c.remembered ? std::optional<QString>(order) : std::nullopt);
        EXPECT_EQ(debtsOfCustomer(), debts + c.debtsAdded);
        if (c.outcome == Outcome::Sent)
            EXPECT_EQ(
                one(QStringLiteral("select amount::text from payment_proofs where order_id = $1"), {order}),
                c.amount.toString());
    }
}

// A receipt that failed leaves the order waiting; sending again, from the same submission or from
// one restored after the form was built again, pays that order with the part of this attempt.
TEST_F(PaymentSubmissionTest, RetriesPayTheOrderPlacedOnce)
{
    const int before = customerOrders();
    PaymentSubmission first(riceDraft(), nullptr);
    revokeUploads();
    // Paying 40 of 100 records 60 as credit on the order, although the receipt itself fails.
    EXPECT_EQ(send(first, 40_dec, true).outcome, Outcome::ReceiptNotSent);
    restoreUploads();
    const QString order = newestOrder();
    EXPECT_EQ(orderField(order, QStringLiteral("credit_amount")).toDouble(), 60);
    EXPECT_EQ(orderField(order, QStringLiteral("awaiting_proof")), QStringLiteral("true"));
    EXPECT_EQ(first.recordedPart(), 60_dec);
    EXPECT_TRUE(customer()->cart().isEmpty()) << "the order holds the lines";

    // The cart is empty now: the form was opened with the draft's own request.
    PaymentRequest request =
        customer()->paymentArguments(CustomerController::PaymentCase::CashDraft, 100_dec);
    // Set by hand so that the request matches the original draft, whatever is worked out for a
    // cart that is now empty.
    request.creditAvailable = true;
    PaymentSubmission restored(request, nullptr);
    // A new submission knows of no order, so this has to come before sending. The part, 60, goes
    // along with the order because the next attempt changes it: 100 paid in full leaves 0.
    restored.restore(first.placedOrder(), first.recordedPart());
    EXPECT_EQ(send(restored, 100_dec).outcome, Outcome::Sent);
    EXPECT_EQ(customerOrders(), before + 1) << "the same order";
    EXPECT_EQ(proofsOf(order), 1);
    EXPECT_EQ(orderField(order, QStringLiteral("credit_amount")).toDouble(), 0) << "the part set back to 0";
    EXPECT_EQ(orderField(order, QStringLiteral("awaiting_proof")), QStringLiteral("false"));
    EXPECT_EQ(one(QStringLiteral("select amount::text from payment_proofs where order_id = $1"), {order}),
              QStringLiteral("100"));
}

TEST_F(PaymentSubmissionTest, ARepaymentAndItsCorrectionsSendWithoutAnOrder)
{
    // Matches only repayments of exactly 12.5, so the count is of use only until the correction
    // below changes the amount to 10.
    const auto debtProofs = [this] {
        return count(QStringLiteral("select count(*) from payment_proofs where customer_id = '{U}'"
                                    " and type = 'debt' and order_id is null and amount = 12.5"));
    };
    const int orders = customerOrders();
    const int proofs = debtProofs();
    PaymentSubmission repayment(PaymentRequest::debtRepayment(shopId, QStringLiteral("x"), 12.5_dec),
                                nullptr);
    revokeUploads();
    const PaymentSubmission::Result failed = send(repayment, 12.5_dec);
    restoreUploads();
    EXPECT_EQ(failed.outcome, Outcome::Failed) << "no order waits for it";
    EXPECT_EQ(debtProofs(), proofs);
    // The same submission object is sent again, which shows that a failed upload doesn't use it
    // up.
    EXPECT_EQ(send(repayment, 12.5_dec).outcome, Outcome::Sent);
    EXPECT_EQ(debtProofs(), proofs + 1);
    EXPECT_EQ(customerOrders(), orders);

    // The newest pending repayment is the one just sent, since the failed attempt left no row.
    const QString proof = one(QStringLiteral("select id::text from payment_proofs where customer_id = $1"
                                             " and status = 'pending' and type = 'debt' order by created_at"
                                             " desc limit 1"),
                              {customerId});
    PaymentRequest correction = PaymentRequest::debtRepayment(shopId, QString(), 12.5_dec);
    // Naming an existing proof turns the request into a correction: the outcome is Edited and the
    // same row goes from 12.5 to 10.
    correction.proofId = proof;
    PaymentSubmission edit(correction, nullptr);
    PaymentInput keepReceipt = input(10_dec);
    // With no new receipt, the correction changes the amount alone.
    keepReceipt.receipt.reset();
    EXPECT_EQ(servicetest::await(edit.submit(customer(), keepReceipt)).outcome, Outcome::Edited);
    EXPECT_EQ(one(QStringLiteral("select amount::text from payment_proofs where id = $1"), {proof}),
              QStringLiteral("10"));

    // The proof is decided while `edit` still holds a request made when it was pending, so the
    // refusal has to come from the submit itself.
    su(QStringLiteral("update payment_proofs set status = 'confirmed' where id = '%1'").arg(proof));
    const PaymentSubmission::Result decided = servicetest::await(edit.submit(customer(), keepReceipt));
    EXPECT_EQ(decided.outcome, Outcome::Failed);
    EXPECT_TRUE(decided.failure.is(Refusal::AlreadyResolved));
}

// The form closed while the order was being placed: the cart stays, nothing is recorded or sent.
TEST_F(PaymentSubmissionTest, AnOwnerGoneMidWayAppliesNothingMore)
{
    auto owner = std::make_unique<QObject>();
    // The submission is a child of `owner`, which deletes it; the test must neither delete it nor
    // use the pointer after the reset.
    auto *submission = new PaymentSubmission(riceDraft(), owner.get());
    const int debts = debtsOfCustomer();
    // A QCoro task starts running when called, so the submission is already under way when the
    // owner is destroyed on the next line. The task outlives the object and must still finish,
    // with Gone.
    QCoro::Task<PaymentSubmission::Result> running = submission->submit(customer(), input(40_dec, true));
    owner.reset();
    EXPECT_EQ(servicetest::await(std::move(running)).outcome, Outcome::Gone);
    settle();
    EXPECT_EQ(customer()->cart().size(), 1);
    // Paying 40 of 100 would have added a debt for the other 60 had the submission carried on.
    EXPECT_EQ(debtsOfCustomer(), debts);
    EXPECT_EQ(proofsOf(newestOrder()), 0);
}

} // namespace
} // namespace carttest

// Debts and balances, requests, and payment proofs with the notices they send.
#include "customer_fixture.h"

#include "supabase/errors.h"

#include <QImage>
#include <QJsonObject>
#include <QTemporaryDir>

namespace customertest {
namespace {

// Checks the loaded balances against the separate per-shop query, and how rows of the different
// request kinds are sorted into their lists.
TEST_F(CustomerControllerTest, BalancesAreTheSumOfEachShopsEntries)
{
    // Alpha gets three ledger entries and a request whose kind is null. Beta gets no entry at all,
    // but a close request, two offers and one debt request, so each list has something that must
    // stay out of it.
    su(QStringLiteral(
        "insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', 300);"
        "insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', -100);"
        "insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', 50);"
        "insert into credit_requests (shop_id, customer_id, kind) values ('{A}', '{U}', null);"
        "insert into credit_requests (shop_id, customer_id, kind) values ('{B}', '{U}', 'close');"
        "insert into credit_requests (shop_id, customer_id, kind, offer_limit) values ('{B}', '{U}', "
        "'offer', 10);"
        "insert into credit_requests (shop_id, customer_id, kind, offer_limit) values ('{B}', '{U}', "
        "'offer', 20);"
        "insert into debt_requests (shop_id, customer_id, amount) values ('{B}', '{U}', 15)"));
    // This controller has loaded nothing yet, so the entries and memberships below come from the
    // single loadAllDebts call.
    InspectableCustomerController *c = idleController();
    servicetest::await(c->loadAllDebts());
    ASSERT_EQ(c->debts().size(), 3);
    EXPECT_EQ(c->debts().at(0).shopName(), QStringLiteral("Alpha"));
    ASSERT_EQ(c->memberships().size(), 2);
    // 300 - 100 + 50 = 250: repayments are negative entries in the same ledger.
    EXPECT_EQ(c->creditForShop(shopA.id)->debtBalance(), 250.0_dec);
    // A shop without entries has a balance of zero, not an absent one; the explicit optional makes
    // the comparison tell the two apart.
    EXPECT_EQ(c->creditForShop(shopB.id)->debtBalance(), std::optional<Decimal>(0_dec));
    EXPECT_EQ(servicetest::await(c->getDebtBalance(shopA.id)), 250_dec);
    EXPECT_EQ(servicetest::await(c->getDebtBalance(shopB.id)), 0_dec);

    // A null kind counts as a request to open credit, so Alpha is listed here. Beta's offers do
    // not put it in this list.
    EXPECT_EQ(c->pendingOpenCreditShopIds(), QStringList{shopA.id});
    EXPECT_EQ(c->pendingCloseCreditShopIds(), QStringList{shopB.id});
    // Beta made two offers, 10 and 20, yet one is listed. Which of them survives is not checked
    // here.
    ASSERT_EQ(c->creditOffers().size(), 1);
    ASSERT_EQ(c->debtRequests().size(), 1);
    EXPECT_EQ(c->debtRequests().at(0).shopName(), QStringLiteral("Beta"));
}

// Adds what a payment proof needs: a picture on disk to upload and a debt of 300 at Alpha to
// repay. Amounts in the tests below are chosen against that 300.
class ProofTest : public CustomerControllerTest
{
protected:
    void SetUp() override
    {
        // Has to come first: the insert at the end needs the accounts' ids.
        CustomerControllerTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        receipt = dir.filePath(QStringLiteral("receipt.png"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::white);
        // QImage takes the format from the file suffix, so this writes a real PNG. A fatal failure
        // in SetUp keeps the test body from running.
        ASSERT_TRUE(image.save(receipt));
        su(QStringLiteral("insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', 300)"));
    }

    QTemporaryDir dir;
    QString receipt;
};

// A proof for an order and a proof for a debt go through the same call, but must reach the shop as
// different notices that open different pages.
TEST_F(ProofTest, SubmittingNotifiesTheShopPerType)
{
    // Chosen here instead of by the database, so the notice's data can be compared in full.
    const QString orderId = QStringLiteral("00000000-0000-4000-8000-00000000f001");
    su(QStringLiteral("insert into orders (id, shop_id, customer_id, status, total) values ('%1', '{A}', "
                      "'{U}', 'pending', 249.5)")
           .arg(orderId));
    InspectableCustomerController *c = idleController();
    servicetest::await(c->submitPaymentProof(QStringLiteral("bankily"), QStringLiteral("22223333"), orderId,
                                             receipt, shopA.id, 249.5_dec, PaymentKind::Order));
    // A receipt's picture is named by the instant of its upload; the first is kept as the shop saw
    // it, so the second receipt is sent a moment later, as it always is off the manual clock.
    clock.advance(std::chrono::milliseconds(1));
    servicetest::await(c->submitPaymentProof(QStringLiteral("sedad"), QStringLiteral("22223333"),
                                             std::nullopt, receipt, shopA.id, 100_dec,
                                             PaymentKind::Debt));
    // The test never asks for a load: the submits themselves leave both proofs in the list, with
    // the shop's name filled in.
    ASSERT_EQ(c->myPayments().size(), 2);
    EXPECT_EQ(c->myPayments().at(0).status(), QStringLiteral("pending"));
    EXPECT_EQ(c->myPayments().at(0).shopName(), QStringLiteral("Alpha"));
    EXPECT_TRUE(c->myPayments().at(0).imageUrl().contains(QStringLiteral("/payment-receipts/customers/") +
                                                          customer.id));

    // Sent without waiting: the notices arrive in their own time.
    ASSERT_TRUE(waitFor([&] { return notificationsOf(shopA.id).size() == 2; }));
    QJsonObject order, repayment;
    // Sorted by type, so the order of arrival does not matter. Whatever is not new_order lands in
    // `repayment`, whose type is therefore checked separately below.
    for (const QJsonValue &n : notificationsOf(shopA.id))
        (n[QStringLiteral("type")] == QStringLiteral("new_order") ? order : repayment) = n.toObject();
    // The total of 249.5 is written as 250: the text shows whole units while the stored amount
    // keeps its fraction.
    EXPECT_EQ(order[QStringLiteral("body")].toString(), QStringLiteral("طلب جديد من  بقيمة 250 UM"));
    EXPECT_EQ(order[QStringLiteral("data")].toObject(),
              (QJsonObject{{QStringLiteral("route"), QStringLiteral("/shop/orders")},
                           {QStringLiteral("order_id"), orderId}}));
    EXPECT_EQ(repayment[QStringLiteral("type")].toString(), QStringLiteral("payment_proof"));
    EXPECT_EQ(repayment[QStringLiteral("data")].toObject(),
              (QJsonObject{{QStringLiteral("route"), QStringLiteral("/shop/debts")},
                           {QStringLiteral("tab"), QStringLiteral("pending")}}));
}

TEST_F(ProofTest, ALostNoticeDoesNotFailTheSubmit)
{
    // Takes the repayment notice's type out of the backend's table before the submit. The await
    // below must still return without throwing, and the proof must be listed.
    su(QStringLiteral("delete from private.notify_types where type = 'payment_proof'"));
    InspectableCustomerController *c = idleController();
    servicetest::await(c->submitPaymentProof(QStringLiteral("sedad"), QStringLiteral("1"), std::nullopt,
                                             receipt, shopA.id, 20_dec, PaymentKind::Debt));
    EXPECT_EQ(c->myPayments().size(), 1);
}

TEST_F(ProofTest, TheBackendRefusesWhatTheCustomerMayNotFile)
{
    InspectableCustomerController *c = idleController();
    try {
        // The debt is 300, so repaying 300.5 would leave -0.5, which the backend refuses.
        servicetest::await(c->submitPaymentProof(QStringLiteral("sedad"), QStringLiteral("1"), std::nullopt,
                                                 receipt, shopA.id, 300.5_dec, PaymentKind::Debt));
        // Reached only if nothing was thrown. An exception of another type is not caught here and
        // fails the test through the framework.
        ADD_FAILURE() << "a repayment above the balance was filed";
    } catch (const supabase::PostgrestException &e) {
        EXPECT_EQ(e.message, QStringLiteral("balance_negative"));
    }
    // The database starts empty for each test, so counting the whole table is enough to show that
    // no row was left behind.
    EXPECT_EQ(one(QStringLiteral("select count(*) from payment_proofs")), QStringLiteral("0"));
}

TEST_F(ProofTest, CorrectingAndWithdrawingOnlyTouchPendingProofs)
{
    InspectableCustomerController *c = idleController();
    servicetest::await(c->submitPaymentProof(QStringLiteral("sedad"), QStringLiteral("1"), std::nullopt,
                                             receipt, shopA.id, 20_dec, PaymentKind::Debt));
    // A copy, not a reference: the list changes below, and the first picture's address is still
    // needed for comparison.
    const PaymentProofModel proof = c->myPayments().at(0);

    // Passing no picture keeps the one already uploaded, while bank and amount are replaced.
    servicetest::await(c->updatePendingPayment(QStringLiteral("click"), QStringLiteral("2"), std::nullopt,
                                               proof.id(), 30_dec));
    EXPECT_EQ(c->myPayments().at(0).bank(), QStringLiteral("click"));
    EXPECT_EQ(c->myPayments().at(0).amount(), 30.0_dec);
    EXPECT_EQ(c->myPayments().at(0).imageUrl(), proof.imageUrl());
    // The manual clock has stood still since the first upload. Without this step the replacement
    // would be named by the same instant and the addresses could not differ.
    clock.advance(std::chrono::seconds(2));
    servicetest::await(
        c->updatePendingPayment(QStringLiteral("click"), QStringLiteral("2"), receipt, proof.id(), 30_dec));
    EXPECT_NE(c->myPayments().at(0).imageUrl(), proof.imageUrl());

    // The shop decided it meanwhile: nothing changes and the customer is told.
    su(QStringLiteral("update payment_proofs set status = 'confirmed'"));
    // Attempt 0 edits the decided proof and attempt 1 withdraws it; both have to end in the same
    // refusal.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        try {
            if (attempt == 0)
                servicetest::await(c->updatePendingPayment(QStringLiteral("sedad"), QStringLiteral("3"),
                                                           std::nullopt, proof.id(), 5_dec));
            else
                servicetest::await(c->cancelPaymentProof(proof.id()));
            ADD_FAILURE() << "a decided proof was reported as changed";
        } catch (const std::exception &e) {
            EXPECT_EQ(refusalOf(e), Refusal::AlreadyResolved) << e.what();
        }
    }
    // Bank and amount joined: 'click' and 30 from the last accepted edit. Had the refused edit
    // gone through this would read sedad5, and after a withdrawal there would be no row and an
    // empty string.
    EXPECT_EQ(one(QStringLiteral("select bank || amount from payment_proofs")), QStringLiteral("click30"));

    // Back to pending, the very same proof can be withdrawn, so the refusal above came from its
    // status alone.
    su(QStringLiteral("update payment_proofs set status = 'pending'"));
    servicetest::await(c->cancelPaymentProof(proof.id()));
    EXPECT_TRUE(c->myPayments().isEmpty());
}

// One answer has three effects: the request leaves the list, the debt enters the ledger and the
// shop is notified.
TEST_F(ProofTest, AnsweringADebtRequestWritesTheDebtAndNotifiesItsShop)
{
    // Accepting is new debt: the book is open.
    su(QStringLiteral("update shop_customers set credit_enabled = true where shop_id = '{B}' and customer_id = '{U}'"));
    su(QStringLiteral("insert into debt_requests (shop_id, customer_id, amount, description) values ('{B}', "
                      "'{U}', 80.4, 'sac')"));
    InspectableCustomerController *c = idleController();
    servicetest::await(c->loadDebtRequests());
    ASSERT_EQ(c->debtRequests().size(), 1);
    servicetest::await(c->respondDebtRequest(c->debtRequests().at(0), true));
    EXPECT_TRUE(c->debtRequests().isEmpty());
    // Beta had no entries, so its balance goes from 0 to exactly 80.4, seen without an explicit
    // reload of the debts.
    EXPECT_EQ(c->creditForShop(shopB.id)->debtBalance(), 80.4_dec);
    // Asserted because the lines below index the first notice.
    ASSERT_TRUE(waitFor([&] { return notificationsOf(shopB.id).size() == 1; }));
    EXPECT_EQ(notificationsOf(shopB.id).at(0)[QStringLiteral("type")].toString(),
              QStringLiteral("debt_approved"));
    // 80.4 is written as 80, while the balance above keeps the fraction.
    EXPECT_EQ(notificationsOf(shopB.id).at(0)[QStringLiteral("body")].toString(),
              QStringLiteral("وافق  على دين بقيمة 80 UM"));
}

// A shop without numbers answers none; numbers the gateway refuses to read fail, never read as none.
TEST_F(ProofTest, BankNumbersThatCannotBeReadFail)
{
    su(QStringLiteral("insert into shop_bank_accounts (shop_id, bank, number) values ('{A}', 'sedad', "
                      "'111'), ('{A}', 'click', '222')"));
    InspectableCustomerController *c = idleController();
    const QMap<QString, QString> numbers = servicetest::await(c->shopBankNumbers(shopA.id));
    EXPECT_EQ(numbers, (QMap<QString, QString>{{QStringLiteral("sedad"), QStringLiteral("111")},
                                               {QStringLiteral("click"), QStringLiteral("222")}}));
    // Beta has no rows in the table, and that is a successful read of nothing.
    EXPECT_TRUE(servicetest::await(c->shopBankNumbers(shopB.id)).isEmpty());
    su(QStringLiteral("revoke select on public.shop_bank_accounts from authenticated"));
    // The same shop returned two numbers a moment ago. An empty map here would look just like
    // Beta's answer, so the refused read has to throw.
    EXPECT_THROW(servicetest::await(c->shopBankNumbers(shopA.id)), std::exception);
}

} // namespace
} // namespace customertest

// Repayment proofs never take a book below zero: pending proofs together stay within the balance
// even when filed at once, confirmations at once book only what the balance holds, each whole, and
// the shop confirms the amount it saw.
#include "world.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace rulestest;

namespace {

class RepaymentHold : public WorldTest
{
protected:
    // The customer owes shop A 10 (the seeded entry).
    QString balance() { return one("select coalesce(sum(amount), 0)::text from debts where customer_id = '{CUST}'"); }
    static QString proof(const QString &amount)
    {
        return QStringLiteral(R"({"shop_id":"{A}","customer_id":"{CUST}","type":"debt","order_id":null,)"
                              R"("bank":"sedad","image_url":"{STORAGE}payment-receipts/customers/x/r.jpg","amount":%1})")
            .arg(amount);
    }
};

TEST_F(RepaymentHold, ProofsFiledAtOnceStayWithinTheBalance)
{
    su("delete from payment_proofs");
    QList<BatchCall> calls;
    for (int i = 0; i < 8; ++i)
        calls.append({"customer", "POST", "/rest/v1/payment_proofs", proof("10")});
    const QList<Reply> answers = atOnce(calls, "lock table public.payment_proofs in access exclusive mode");
    int filed = 0;
    for (const Reply &r : answers) {
        const QString outcome = outcomeOf(r);
        if (outcome == "ok")
            ++filed;
        else
            EXPECT_EQ(outcome, "balance_negative") << r.body.constData();
    }
    EXPECT_EQ(filed, 1);
    EXPECT_EQ(one("select count(*) from payment_proofs where status = 'pending'"), "1");
}

// Proofs already pending together above the balance (as filed before this rule): confirming them
// all at once books one whole; the others find the book no longer holds them and stay pending.
TEST_F(RepaymentHold, ConfirmationsAtOnceBookOnlyWhatTheBalanceHolds)
{
    su("delete from payment_proofs;"
       "insert into payment_proofs (shop_id, customer_id, type, bank, image_url, amount) "
       "select '{A}', '{CUST}', 'debt', 'sedad', 'u', 10 from generate_series(1, 6)");
    QList<BatchCall> calls;
    for (const QJsonValue &row : su("select id from payment_proofs"))
        calls.append({"shopA", "POST", "/rest/v1/rpc/confirm_payment_proof",
                      QStringLiteral(R"({"p_proof_id": "%1"})").arg(row.toObject()["id"].toString())});
    const QList<Reply> answers = atOnce(calls, "lock table public.payment_proofs in access exclusive mode");
    int confirmed = 0;
    for (const Reply &r : answers) {
        const QString outcome = outcomeOf(r);
        if (outcome == "ok")
            ++confirmed;
        else
            EXPECT_EQ(outcome, "balance_changed") << r.body.constData();
    }
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(balance(), "0");
    EXPECT_EQ(one("select string_agg(amount::text, ',') from debts where description = 'repayment'"), "-10");
    EXPECT_EQ(one("select count(*) from payment_proofs where status = 'confirmed'"), "1");
    EXPECT_EQ(one("select count(*) from payment_proofs where status = 'pending'"), "5");
}

// The customer corrects a pending proof after the shop read it: the shop's confirmation of the
// amount it saw is refused and deducts nothing; confirming the amount now shown deducts it.
TEST_F(RepaymentHold, AConfirmationTakesTheAmountTheShopSaw)
{
    struct Case
    {
        const char *name;
        const char *sent; // the amount the shop's confirmation carries; empty: none
        const char *expected;
        const char *balance;
        const char *status;
    };
    const QList<Case> cases{
        {"the amount before the correction", "5", "amount_changed", "10", "pending"},
        {"a different amount", "8.01", "amount_changed", "10", "pending"},
        {"the corrected amount", "8", "ok", "2", "confirmed"},
        {"the corrected amount with more digits", "8.000", "ok", "2", "confirmed"},
        {"no amount sent", "", "ok", "2", "confirmed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // {PP}: a pending repayment of 5, corrected by the customer to 8.
        ASSERT_EQ(write("customer", "PATCH", "/rest/v1/payment_proofs?id=eq.{PP}", R"({"amount": 8})").rows, 1);
        const QString args = qstrlen(c.sent) == 0
                                 ? QStringLiteral(R"({"p_proof_id": "{PP}"})")
                                 : QStringLiteral(R"({"p_proof_id": "{PP}", "p_amount": %1})").arg(QLatin1String(c.sent));
        EXPECT_EQ(outcomeOf(rest("shopA", "POST", "/rest/v1/rpc/confirm_payment_proof", args)), c.expected);
        EXPECT_EQ(balance(), c.balance);
        EXPECT_EQ(one("select status from payment_proofs where id = '{PP}'"), c.status);
    }
}

} // namespace

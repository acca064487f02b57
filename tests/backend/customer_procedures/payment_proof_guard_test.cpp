// Payment proofs as the customer files and corrects them through the API: what the guard adds
// (repayments within the balance, order payments naming their order) and the rules it keeps.
#include "world.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace rulestest;

namespace {

struct Filing
{
    const char *name, *who, *customer, *type, *orderId, *amount;
    const char *refusal; // empty: filed; "*": refused by the row rules or the column rights
    const char *extra = "";
};

// The customer owes shop A 10, 5 of it already in a pending repayment; order O1 is his at A.
const Filing kFilings[] = {
    {"repayment above what the pending one leaves", "customer", "{CUST}", "debt", nullptr, "5.01",
     "balance_negative"},
    {"repayment of the rest of the balance", "customer", "{CUST}", "debt", nullptr, "5", ""},
    {"repayment above the balance", "customer", "{CUST}", "debt", nullptr, "0.01", "balance_negative"},
    {"repayment naming an order", "customer", "{CUST}", "debt", "{O1}", "1", "balance_negative"},
    {"order payment without its order", "customer", "{CUST}", "order", nullptr, "20", "invalid_data"},
    {"order payment", "customer", "{CUST}", "order", "{O1}", "20", ""},
    {"already confirmed", "customer", "{CUST}", "debt", nullptr, "1", "*", R"(,"status":"confirmed")"},
    {"as another customer", "stranger", "{CUST}", "debt", nullptr, "1", "*"},
    {"at a shop he is not a member of", "stranger", "{STR}", "order", "{O1}", "1", "*"},
    {"by a shop", "shopA", "{A}", "debt", nullptr, "1", "*"},
};

QString bodyOf(const Filing &f)
{
    return QStringLiteral(R"({"shop_id":"{A}","customer_id":"%1","type":"%2","order_id":%3,"bank":"sedad",)"
                          R"("image_url":"{STORAGE}payment-receipts/customers/x/r.jpg","amount":%4%5})")
        .arg(QLatin1String(f.customer), QLatin1String(f.type),
             f.orderId ? QStringLiteral("\"%1\"").arg(QLatin1String(f.orderId)) : QStringLiteral("null"),
             QLatin1String(f.amount), QLatin1String(f.extra));
}

TEST_F(WorldTest, ProofFilingsAreCheckedAgainstTheBalanceAndTheOrder)
{
    for (const Filing &f : kFilings) {
        SCOPED_TRACE(f.name);
        const int before = one("select count(*) from payment_proofs").toInt();
        const Written w = write(f.who, "POST", "/rest/v1/payment_proofs", bodyOf(f));
        const bool filed = w.reply.status < 300;
        EXPECT_EQ(filed, QByteArray(f.refusal).isEmpty()) << w.reply.body.constData();
        if (!filed && QByteArray(f.refusal) != "*")
            EXPECT_EQ(w.message(), QString::fromLatin1(f.refusal));
        EXPECT_EQ(one("select count(*) from payment_proofs").toInt(), before + (filed ? 1 : 0));
    }
}

TEST_F(WorldTest, OnlyPendingProofsAreCorrectedAndNeverAboveTheBalance)
{
    // {PP}: a pending repayment of 5 against a balance of 10.
    EXPECT_EQ(write("customer", "PATCH", "/rest/v1/payment_proofs?id=eq.{PP}", R"({"amount": 8})").rows, 1);
    const Written above =
        write("customer", "PATCH", "/rest/v1/payment_proofs?id=eq.{PP}", R"({"amount": 11})");
    EXPECT_EQ(above.message(), "balance_negative") << above.reply.body.constData();
    EXPECT_EQ(write("stranger", "PATCH", "/rest/v1/payment_proofs?id=eq.{PP}", R"({"amount": 2})").rows, 0);

    su("update payment_proofs set status = 'confirmed' where id = '{PP}'");
    EXPECT_EQ(write("customer", "PATCH", "/rest/v1/payment_proofs?id=eq.{PP}", R"({"amount": 2})").rows, 0);
    EXPECT_EQ(write("customer", "DELETE", "/rest/v1/payment_proofs?id=eq.{PP}").rows, 0);
    EXPECT_EQ(one("select amount || status from payment_proofs where id = '{PP}'"), "8confirmed");
}

} // namespace

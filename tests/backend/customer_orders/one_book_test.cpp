// One book for a customer and its shop, whatever happens to an order while it waits for its
// receipt: the credit moved on and off a waiting order is the order's until it reaches the shop,
// so both sides read the same book at every step, and once the order is over every check the
// shop or the customer runs on a balance (settling, closing credit, removing the customer,
// filing and confirming a repayment, the credit limit) finds what both books show.
#include "world.h"

#include "gateway/gateway.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace rulestest;

namespace {

class OneBook : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Nothing else open between shop A and its customer; its product at 100 a piece.
        su("update shops set is_open = true where id = '{A}';"
           "update shop_customers set credit_enabled = true, credit_limit = 1000 "
           " where shop_id = '{A}' and customer_id = '{CUST}';"
           "update orders set status = 'completed' where id in ('{O1}', '{O2}');"
           "delete from debts; delete from payment_proofs; delete from debt_requests;"
           "update products set price = 100, stock = 100 where id = '{PA}'");
    }
    Reply rpc(const QString &who, const QString &name, const QString &args)
    {
        return rest(who, "POST", QStringLiteral("/rest/v1/rpc/") + name, args);
    }
    // An order of `quantity` pieces, in cash (it waits for its receipt) or on credit.
    QString place(const char *kind, int quantity = 3)
    {
        const Reply r = rpc("customer", "place_order",
                            QStringLiteral(R"({"p_shop_id": "{A}", "p_note": null, "p_payment_kind": "%1",)"
                                           R"( "p_items": [{"product_id": "{PA}", "quantity": %2}]})")
                                .arg(QLatin1String(kind))
                                .arg(quantity));
        EXPECT_EQ(r.status, 200) << r.body.constData();
        return QString::fromUtf8(r.body).trimmed().remove(QLatin1Char('"'));
    }
    QString moveCredit(const QString &order, const QString &part)
    {
        return outcomeOf(rpc("customer", "record_purchase_debt",
                             QStringLiteral(R"({"p_order_id": "%1", "p_amount": %2})").arg(order, part)));
    }
    QString fileReceipt(const QString &order, const QString &amount)
    {
        return outcomeOf(rest("customer", "POST", "/rest/v1/payment_proofs",
                              QStringLiteral(R"({"shop_id":"{A}","customer_id":"{CUST}","type":"order",)"
                                             R"("order_id":"%1","bank":"sedad","amount":%2,"image_url":)"
                                             R"("{STORAGE}payment-receipts/customers/c/r.jpg"})")
                                  .arg(order, amount)));
    }
    QString fileRepayment(const QString &amount)
    {
        return outcomeOf(rest("customer", "POST", "/rest/v1/payment_proofs",
                              QStringLiteral(R"({"shop_id":"{A}","customer_id":"{CUST}","type":"debt",)"
                                             R"("order_id":null,"bank":"sedad","amount":%1,"image_url":)"
                                             R"("{STORAGE}payment-receipts/customers/c/d.jpg"})")
                                  .arg(amount)));
    }
    void lapse(const QString &order)
    {
        su(QStringLiteral(
               "update orders set awaiting_proof_since = now() - interval '25 hours' where id = '%1'")
               .arg(order));
        testsupport::Backend::instance().onGateway([](backend::Gateway &gw) { gw.purgeDeletedAccounts(); });
    }
    QString status(const QString &order)
    {
        return one(QStringLiteral("select status from orders where id = '%1'").arg(order));
    }
    // The sum of the book between shop A and its customer as `who` reads it.
    double bookOf(const char *who)
    {
        const Reply r = rest(QLatin1String(who), "GET",
                             "/rest/v1/debts?shop_id=eq.{A}&customer_id=eq.{CUST}&select=amount");
        EXPECT_EQ(r.status, 200) << r.body.constData();
        double sum = 0;
        for (const QJsonValue &row : r.json().array())
            sum += row[QLatin1String("amount")].toDouble();
        return sum;
    }
    // The customer's, the shop's, the shop's client figures and their recount agree on `owed`.
    void expectOneBook(double owed)
    {
        EXPECT_EQ(bookOf("customer"), owed) << "the customer's book";
        EXPECT_EQ(bookOf("shopA"), owed) << "the shop's book";
        const Reply figures =
            rpc("shopA", "shop_client_figures_of", R"({"p_shop_id": "{A}", "p_customer_ids": ["{CUST}"]})");
        ASSERT_EQ(figures.status, 200) << figures.body.constData();
        double kept = 0;
        for (const QJsonValue &row : figures.json().array())
            kept += row[QLatin1String("owed")].toDouble() - row[QLatin1String("repaid")].toDouble();
        EXPECT_EQ(kept, owed) << "the shop's client figures";
        EXPECT_EQ(
            one("select coalesce((select json_build_array(orders, owed::float8, repaid::float8, "
                "entries)::text"
                "   from private.shop_client_figures where shop_id = '{A}' and customer_id = '{CUST}'), '')"),
            one("select json_build_array("
                "  (select count(*) from orders where shop_id = '{A}' and customer_id = '{CUST}'"
                "     and not awaiting_proof),"
                "  coalesce(sum(amount) filter (where amount > 0), 0)::float8,"
                "  coalesce(-sum(amount) filter (where amount < 0), 0)::float8, count(*))::text"
                " from debts where shop_id = '{A}' and customer_id = '{CUST}'"))
            << "the kept figures are a recount";
    }
    // Every check on a balance finds `owed`; the book ends settled.
    void expectEveryCheckFinds(double owed)
    {
        const QString owes = owed > 0 ? QStringLiteral("has_debt") : QStringLiteral("ok");
        const QString restore =
            QStringLiteral("update shop_customers set is_active = true, credit_enabled = true"
                           " where shop_id = '{A}' and customer_id = '{CUST}'");
        // The credit limit: room for exactly one piece at 1 above what is owed.
        su(QStringLiteral("update products set price = 1 where id = '{PA}';"
                          "update shop_customers set credit_limit = %1 where customer_id = '{CUST}'")
               .arg(owed + 1));
        EXPECT_EQ(outcomeOf(rpc("customer", "place_order",
                                R"({"p_shop_id": "{A}", "p_note": null, "p_payment_kind": "debt",)"
                                R"( "p_items": [{"product_id": "{PA}", "quantity": 2}]})")),
                  "credit_limit");
        const QString probe = place("debt", 1);
        EXPECT_EQ(write("customer", "PATCH", QStringLiteral("/rest/v1/orders?id=eq.%1").arg(probe),
                        R"({"status": "cancelled"})")
                      .rows,
                  1);
        expectOneBook(owed);

        EXPECT_EQ(
            outcomeOf(rpc("shopA", "disable_credit", R"({"p_customer_id": "{CUST}", "p_zero": false})")),
            owes);
        su(restore);
        EXPECT_EQ(outcomeOf(rpc("shopA", "remove_customer", R"({"p_customer_id": "{CUST}"})")), owes);
        su(restore);

        // A repayment above what is owed is refused before it is filed; one within it is
        // confirmed and deducted in full.
        EXPECT_EQ(fileRepayment(QString::number(owed + 1)), "balance_negative");
        EXPECT_EQ(one("select count(*) from payment_proofs where type = 'debt'"), "0");
        const double half = owed / 2;
        if (half > 0) {
            ASSERT_EQ(fileRepayment(QString::number(half)), "ok");
            const QString proof = one("select id from payment_proofs where type = 'debt'");
            EXPECT_EQ(outcomeOf(rpc(
                          "shopA", "confirm_payment_proof",
                          QStringLiteral(R"({"p_proof_id": "%1", "p_amount": %2})").arg(proof).arg(half))),
                      "ok");
            expectOneBook(owed - half);
        }
        const Reply settled =
            rpc("shopA", "settle_debt", R"({"p_customer_id": "{CUST}", "p_amount": 100000})");
        ASSERT_EQ(settled.status, 200) << settled.body.constData();
        EXPECT_EQ(settled.body.trimmed().toDouble(), owed - half) << "settling finds the rest";
        expectOneBook(0);
    }
};

// Every way an order ends, with its credit moved on and off while it waits (some after the shop
// saw it and it went back to waiting): both books agree after each step, and at the end every
// check on a balance finds what they show.
TEST_F(OneBook, EveryWayAnOrderEndsLeavesOneBook)
{
    struct Case
    {
        const char *name;
        const char *placed; // "cash" (waits for its receipt) or "debt" (the shop sees it at once)
        QStringList steps;  // "credit N", "receipt N", "accept", "ready", "deliver", "cancel", "lapse",
                            // "return", "reject"
        const char *ended;
        double owed;
    };
    const QList<Case> cases{
        {"delivered",
         "cash",
         {"credit 200", "credit 0", "credit 100", "receipt 200", "accept", "ready", "deliver"},
         "completed",
         100},
        {"delivered after waiting again",
         "debt",
         {"credit 100", "credit 250", "receipt 50", "accept", "ready", "deliver"},
         "completed",
         250},
        {"cancelled by its customer", "cash", {"credit 200", "credit 50", "cancel"}, "cancelled", 0},
        {"cancelled after waiting again", "debt", {"credit 100", "credit 0", "cancel"}, "cancelled", 0},
        {"lapsed", "cash", {"credit 150", "credit 0", "credit 100", "lapse"}, "cancelled", 0},
        {"lapsed after waiting again", "debt", {"credit 100", "credit 200", "lapse"}, "cancelled", 0},
        {"returned", "cash", {"credit 200", "credit 100", "receipt 200", "accept", "return"}, "withdrawn", 0},
        {"rejected after waiting again",
         "cash",
         {"credit 100", "receipt 200", "credit 0", "credit 150", "reject"},
         "cancelled",
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QString order = place(c.placed);
        expectOneBook(QLatin1String(c.placed) == QLatin1String("debt") ? 300 : 0);
        for (const QString &step : c.steps) {
            SCOPED_TRACE(step.toStdString());
            const QString verb = step.section(u' ', 0, 0), amount = step.section(u' ', 1, 1);
            const QString decision = QStringLiteral(R"({"p_order_id": "%1", %2})");
            QString outcome;
            if (verb == QLatin1String("credit"))
                outcome = moveCredit(order, amount);
            else if (verb == QLatin1String("receipt"))
                outcome = fileReceipt(order, amount);
            else if (verb == QLatin1String("accept"))
                outcome =
                    outcomeOf(rpc("shopA", "accept_order", decision.arg(order, R"("p_prep_minutes": 5)")));
            else if (verb == QLatin1String("ready"))
                outcome = outcomeOf(
                    rest("shopA", "PATCH", "/rest/v1/orders?id=eq." + order, R"({"status":"ready"})"));
            else if (verb == QLatin1String("deliver"))
                outcome = outcomeOf(rpc("customer", "confirm_delivery",
                                        QStringLiteral(R"({"p_order_id": "%1"})").arg(order)));
            else if (verb == QLatin1String("cancel"))
                outcome = outcomeOf(
                    rest("customer", "PATCH", "/rest/v1/orders?id=eq." + order, R"({"status":"cancelled"})"));
            else if (verb == QLatin1String("lapse"))
                lapse(order);
            else if (verb == QLatin1String("return"))
                outcome =
                    outcomeOf(rpc("shopA", "shop_return_order", decision.arg(order, R"("p_reason": "r")")));
            else if (verb == QLatin1String("reject"))
                outcome = outcomeOf(rpc("shopA", "reject_order", decision.arg(order, R"("p_reason": "r")")));
            if (verb != QLatin1String("lapse"))
                ASSERT_EQ(outcome, "ok");
            // The shop's book is the customer's at every step.
            EXPECT_EQ(bookOf("shopA"), bookOf("customer"));
        }
        ASSERT_EQ(status(order), c.ended);
        expectOneBook(c.owed);
        expectEveryCheckFinds(c.owed);
    }
}

// An order the shop saw on credit, moved partly back to cash (so it waits for a receipt again)
// and ended while it waits, by its customer or by the lapse: the order owes nothing in either
// book, and the shop settles nothing of it.
TEST_F(OneBook, AnOrderEndedWhileWaitingAgainOwesNothing)
{
    for (const char *ending : {"cancel", "lapse"}) {
        SCOPED_TRACE(ending);
        SetUp();
        const QString order = place("debt");
        ASSERT_EQ(moveCredit(order, QStringLiteral("100")), "ok");
        ASSERT_EQ(count("shopA", QStringLiteral("/rest/v1/orders?id=eq.%1&select=id").arg(order)), 0);
        if (QLatin1String(ending) == QLatin1String("cancel"))
            ASSERT_EQ(write("customer", "PATCH", QStringLiteral("/rest/v1/orders?id=eq.%1").arg(order),
                            R"({"status": "cancelled"})")
                          .rows,
                      1);
        else
            lapse(order);
        ASSERT_EQ(status(order), "cancelled");
        expectOneBook(0);
        const Reply settled = rpc("shopA", "settle_debt", R"({"p_customer_id": "{CUST}", "p_amount": 1000})");
        EXPECT_EQ(settled.body.trimmed().toDouble(), 0) << settled.body.constData();
    }
}

// A repayment filed against the credit part of an order waiting for its receipt would be
// confirmed for nothing: it is refused before it is filed. Once the order reaches the shop, the
// same repayment is filed and deducted in full.
TEST_F(OneBook, ARepaymentIsDeductedInFullOrRefusedBeforeItIsFiled)
{
    const QString order = place("cash");
    ASSERT_EQ(moveCredit(order, QStringLiteral("200")), "ok");
    EXPECT_EQ(fileRepayment(QStringLiteral("200")), "balance_negative");
    EXPECT_EQ(one("select count(*) from payment_proofs where type = 'debt'"), "0");

    ASSERT_EQ(fileReceipt(order, QStringLiteral("100")), "ok");
    expectOneBook(200);
    ASSERT_EQ(fileRepayment(QStringLiteral("200")), "ok");
    const QString proof = one("select id from payment_proofs where type = 'debt'");
    EXPECT_EQ(outcomeOf(rpc("shopA", "confirm_payment_proof",
                            QStringLiteral(R"({"p_proof_id": "%1", "p_amount": 200})").arg(proof))),
              "ok");
    expectOneBook(0);
}

// What the shop cannot see tells it nothing: with a waiting order's credit part, closing the
// customer's credit and removing the customer answer as for a customer who owes nothing.
TEST_F(OneBook, TheShopsChecksTellNothingOfAWaitingOrder)
{
    const QString order = place("cash");
    ASSERT_EQ(moveCredit(order, QStringLiteral("200")), "ok");
    EXPECT_EQ(bookOf("shopA"), 0);
    EXPECT_EQ(outcomeOf(rpc("shopA", "disable_credit", R"({"p_customer_id": "{CUST}", "p_zero": false})")),
              "ok");
    EXPECT_EQ(outcomeOf(rpc("shopA", "remove_customer", R"({"p_customer_id": "{CUST}"})")), "ok");
    // Removed, the customer cannot bring the order to the shop; it lapses owing nothing.
    EXPECT_NE(fileReceipt(order, QStringLiteral("100")), "ok");
    lapse(order);
    EXPECT_EQ(status(order), "cancelled");
    expectOneBook(0);
}

// The credit a waiting order carries is new debt when the order reaches its shop: if the shop
// closed the book, it expired or its limit was lowered meanwhile, the receipt that would bring the
// order is refused, nothing reaches the book, and the part moved back to cash lets it through.
TEST_F(OneBook, AWaitingOrdersCreditReachesOnlyAnOpenBook)
{
    struct Case
    {
        const char *name;
        const char *change; // the shop's, while the order waits
        const char *refusal;
    };
    const Case cases[] = {
        {"the shop closed the book", "", "credit_not_allowed"},
        {"the book expired", "update shop_customers set credit_expiry = current_date - 1", "credit_expired"},
        {"the limit was lowered", "update shop_customers set credit_limit = 150", "credit_limit"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QString order = place("cash");
        ASSERT_EQ(moveCredit(order, QStringLiteral("200")), "ok");
        if (qstrlen(c.change) == 0)
            ASSERT_EQ(
                outcomeOf(rpc("shopA", "disable_credit", R"({"p_customer_id": "{CUST}", "p_zero": false})")),
                "ok");
        else
            su(QLatin1String(c.change));
        EXPECT_EQ(fileReceipt(order, QStringLiteral("100")), c.refusal);
        EXPECT_EQ(count("shopA", QStringLiteral("/rest/v1/orders?id=eq.%1&select=id").arg(order)), 0);
        expectOneBook(0);

        ASSERT_EQ(moveCredit(order, QStringLiteral("0")), "ok");
        ASSERT_EQ(fileReceipt(order, QStringLiteral("300")), "ok");
        EXPECT_EQ(count("shopA", QStringLiteral("/rest/v1/orders?id=eq.%1&select=id").arg(order)), 1);
        expectOneBook(0);
    }
}

// Credit taken back from an order the shop saw stays in the book until the order reaches the
// shop again, and the limit counts the book: it gives no room before.
TEST_F(OneBook, CreditTakenBackGivesNoRoomBeforeTheOrderReachesTheShop)
{
    su("update shop_customers set credit_limit = 300 where customer_id = '{CUST}'");
    const QString order = place("debt");
    ASSERT_EQ(moveCredit(order, QStringLiteral("100")), "ok");
    const QString twoOnCredit =
        QStringLiteral(R"({"p_shop_id": "{A}", "p_note": null, "p_payment_kind": "debt",)"
                       R"( "p_items": [{"product_id": "{PA}", "quantity": 2}]})");
    EXPECT_EQ(outcomeOf(rpc("customer", "place_order", twoOnCredit)), "credit_limit");
    expectOneBook(300);

    ASSERT_EQ(fileReceipt(order, QStringLiteral("200")), "ok");
    expectOneBook(100);
    EXPECT_EQ(outcomeOf(rpc("customer", "place_order", twoOnCredit)), "ok");
    expectOneBook(300);
}

} // namespace

// A repayment receipt filed within the book and confirmed after the book fell below it is refused
// with balance_changed and changes nothing: the receipt stays pending, and the shop's rejection
// tells the customer. A confirmation never reads "confirmed" with less than the receipt booked.
TEST_F(OneBook, AConfirmedRepaymentIsInTheBookWhole)
{
    struct Case
    {
        const char *name;
        const char *between; // what the shop does between the filing and the confirmation
        const char *confirmed;
        double owed;
    };
    const QList<Case> cases{
        {"the order it paid for rejected", "reject", "balance_changed", 0},
        {"a settlement of part of it", "settle", "balance_changed", 200},
        {"the book still holds it", "", "ok", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QString order = place("debt");
        ASSERT_EQ(fileRepayment(QStringLiteral("300")), "ok");
        const QString proof = one("select id from payment_proofs where type = 'debt'");
        if (QLatin1String(c.between) == QLatin1String("reject"))
            ASSERT_EQ(outcomeOf(rpc("shopA", "reject_order",
                                    QStringLiteral(R"({"p_order_id": "%1", "p_reason": "r"})").arg(order))),
                      "ok");
        else if (QLatin1String(c.between) == QLatin1String("settle"))
            ASSERT_EQ(outcomeOf(rpc("shopA", "settle_debt", R"({"p_customer_id": "{CUST}", "p_amount": 100})")),
                      "ok");
        const QString repaid = one("select count(*) from debts where description = 'repayment'");

        EXPECT_EQ(outcomeOf(rpc("shopA", "confirm_payment_proof",
                                QStringLiteral(R"({"p_proof_id": "%1", "p_amount": 300})").arg(proof))),
                  c.confirmed);
        expectOneBook(c.owed);
        const bool refused = QLatin1String(c.confirmed) != QLatin1String("ok");
        EXPECT_EQ(one("select count(*) from debts where description = 'repayment'").toInt(),
                  repaid.toInt() + (refused ? 0 : 1));
        EXPECT_EQ(one(QStringLiteral("select status from payment_proofs where id = '%1'").arg(proof)),
                  refused ? "pending" : "confirmed");
        if (!refused)
            continue;
        // The shop rejects it instead: the customer reads its receipt rejected, the book unchanged.
        ASSERT_EQ(outcomeOf(rpc("shopA", "reject_payment_proof",
                                QStringLiteral(R"({"p_proof_id": "%1", "p_reason": "r"})").arg(proof))),
                  "ok");
        const Reply seen =
            rest("customer", "GET", QStringLiteral("/rest/v1/payment_proofs?id=eq.%1&select=status").arg(proof));
        ASSERT_EQ(seen.status, 200) << seen.body.constData();
        EXPECT_EQ(seen.json().array().at(0)[QLatin1String("status")].toString(), "rejected");
        expectOneBook(c.owed);
    }
}

// New debt of an app customer against a hostile customer: concurrent debt from every procedure
// stays within the limit, a credit order's edit keeps the book's rules whether its total rises or
// not, and accepting a shop's debt request needs an open book.
#include "world.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace rulestest;

namespace {

// Held while the calls reach the database, so they start their checks together.
const QString kProductsGate = QStringLiteral("lock table public.products in access exclusive mode");

QString idFrom(const Reply &r)
{
    return QString::fromUtf8(r.body).trimmed().remove(QLatin1Char('"'));
}

class CreditHold : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // {PA} at 500 a piece; {NEW} is a debt-banned product of the same shop.
        su("update shops set is_open = true where id = '{A}';"
           "update shop_customers set credit_enabled = true, credit_limit = 5000 "
           " where shop_id = '{A}' and customer_id = '{CUST}';"
           "update products set price = 500, stock = 1000 where id = '{PA}';"
           "insert into products (id, shop_id, name_ar, name_fr, price, stock, debt_banned) "
           " values ('{NEW}', '{A}', 'b', 'b', 10, 100, true);"
           "delete from debts; delete from debt_requests");
    }
    Reply rpc(const QString &who, const QString &name, const QString &args)
    {
        return rest(who, "POST", QStringLiteral("/rest/v1/rpc/") + name, args);
    }
    static QString items(const QString &product, const QString &qty)
    {
        return QStringLiteral(R"([{"product_id": "%1", "quantity": %2, "unit_price": 0, "subtotal": 0}])")
            .arg(product, qty);
    }
    static QString place(const QString &kind, const QString &qty = QStringLiteral("1"))
    {
        return QStringLiteral(R"({"p_shop_id": "{A}", "p_items": %1, "p_note": null, "p_payment_kind": "%2"})")
            .arg(items(QStringLiteral("{PA}"), qty), kind);
    }
    static QString edit(const QString &order, const QString &product, const QString &qty)
    {
        return QStringLiteral(R"({"p_order_id": "%1", "p_items": %2, "p_note": null})")
            .arg(order, items(product, qty));
    }
    QString placed(const QString &kind)
    {
        const Reply r = rpc("customer", "place_order", place(kind));
        EXPECT_EQ(r.status, 200) << r.body.constData();
        return idFrom(r);
    }
    // What the credit limit counts: the book and the credit parts of orders waiting for a receipt.
    QString balance() { return one("select private.credit_in_use('{A}', '{CUST}')::text"); }
};

// Eight calls from five procedures, each adding 500 to a balance of 4,000 under a limit of 5,000:
// two pass, whichever they are, and the others are refused with the limit.
TEST_F(CreditHold, ConcurrentDebtFromEveryProcedureStaysWithinTheLimit)
{
    const QString credit1 = placed("debt"), credit2 = placed("debt");
    const QString cash1 = placed("cash"), cash2 = placed("cash");
    su("insert into debts (customer_id, shop_id, amount, description) values ('{CUST}', '{A}', 3000, 'manual_debt')");
    ASSERT_EQ(balance(), "4000");
    const QString pos = QStringLiteral(R"({"p_shop_id": "{A}", "p_customer_id": "{CUST}", "p_items": %1, )"
                                       R"("p_payment_kind": "debt", "p_debt_amount": null})")
                            .arg(items(QStringLiteral("{PA}"), QStringLiteral("1")));
    const QString part = QStringLiteral(R"({"p_order_id": "%1", "p_amount": 500})");
    const QList<BatchCall> calls{
        {"customer", "POST", "/rest/v1/rpc/place_order", place("debt")},
        {"customer", "POST", "/rest/v1/rpc/edit_order", edit(credit1, "{PA}", "2")},
        {"customer", "POST", "/rest/v1/rpc/record_purchase_debt", part.arg(cash1)},
        {"shopA", "POST", "/rest/v1/rpc/pos_sale", pos},
        {"customer", "POST", "/rest/v1/rpc/place_order", place("debt")},
        {"customer", "POST", "/rest/v1/rpc/edit_order", edit(credit2, "{PA}", "2")},
        {"customer", "POST", "/rest/v1/rpc/record_purchase_debt", part.arg(cash2)},
        {"shopA", "POST", "/rest/v1/rpc/pos_sale", pos},
    };
    const QList<Reply> answers = atOnce(calls, kProductsGate);
    int passed = 0;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        const QString outcome = outcomeOf(answers[i]);
        if (outcome == "ok")
            ++passed;
        else
            EXPECT_EQ(outcome, "credit_limit") << "call " << i << ": " << answers[i].body.constData();
    }
    EXPECT_EQ(passed, 2);
    EXPECT_EQ(balance(), "5000");
    // The orders' credit parts are the book's entries and the waiting orders' parts, nothing
    // written twice or lost.
    EXPECT_EQ(one("select sum(credit_amount)::text from orders where customer_id = '{CUST}' and shop_id = '{A}'"),
              "2000");
}

// The limit case the hostile run found: four credit orders edited at once, each upwards.
TEST_F(CreditHold, ConcurrentEditsOfCreditOrdersStayWithinTheLimit)
{
    QList<BatchCall> calls;
    for (int i = 0; i < 4; ++i)
        calls.append({"customer", "POST", "/rest/v1/rpc/edit_order", edit(placed("debt"), "{PA}", "3")});
    ASSERT_EQ(balance(), "2000");
    const QList<Reply> answers = atOnce(calls, kProductsGate);
    int passed = 0;
    for (const Reply &r : answers)
        passed += outcomeOf(r) == "ok" ? 1 : 0;
    EXPECT_EQ(passed, 3); // 2,000 + 3 x 1,000 = 5,000
    EXPECT_EQ(balance(), "5000");
}

// Editing an order on credit checks the book and the banned products on every edit.
TEST_F(CreditHold, EditingACreditOrderKeepsTheBooksRules)
{
    struct Case
    {
        const char *name;
        const char *kind; // how the order was placed: "debt", or "part" (cash, 200 of it on credit)
        const char *setup;
        QString product, qty;
        const char *expected;
    };
    const QString pa = QStringLiteral("{PA}"), banned = QStringLiteral("{NEW}");
    const QList<Case> cases{
        {"only a banned product, total falls", "debt", "", banned, "1", "debt_banned"},
        {"a banned product on a part-credit order", "part", "", banned, "1", "debt_banned"},
        {"book closed, total falls", "debt",
         "update shop_customers set credit_enabled = false where customer_id = '{CUST}'", pa, "1", "credit_not_allowed"},
        {"book expired, total falls", "debt",
         "update shop_customers set credit_expiry = current_date - 1 where customer_id = '{CUST}'", pa, "1",
         "credit_expired"},
        {"open book, total falls", "debt", "", pa, "1", "ok"},
        {"open book, part-credit order falls", "part", "", pa, "1", "ok"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QString order = placed(c.kind == QLatin1String("part") ? "cash" : "debt");
        ASSERT_EQ(rpc("customer", "edit_order", edit(order, pa, "2")).status, 204);
        if (c.kind == QLatin1String("part"))
            ASSERT_EQ(rpc("customer", "record_purchase_debt",
                          QStringLiteral(R"({"p_order_id": "%1", "p_amount": 200})").arg(order))
                          .status,
                      204);
        if (qstrlen(c.setup) > 0)
            su(QString::fromUtf8(c.setup));
        const QString before =
            fingerprint("debts") + fingerprint("private.waiting_credit") + fingerprint("order_items");
        EXPECT_EQ(outcomeOf(rpc("customer", "edit_order", edit(order, c.product, c.qty))), c.expected);
        if (QLatin1String(c.expected) != "ok")
            EXPECT_EQ(fingerprint("debts") + fingerprint("private.waiting_credit") +
                          fingerprint("order_items"),
                      before);
    }
}

// Accepting a shop's debt request is new debt: an open book that has not reached its expiry. The
// customer agrees to the very amount, so it may take the balance past the limit.
TEST_F(CreditHold, AcceptingADebtRequestNeedsAnOpenBook)
{
    struct Case
    {
        const char *name;
        const char *setup;
        const char *amount;
        const char *expected;
        const char *balance;
    };
    const QList<Case> cases{
        {"book never opened", "update shop_customers set credit_enabled = false where customer_id = '{CUST}'", "100",
         "credit_not_allowed", "0"},
        {"book expired", "update shop_customers set credit_expiry = current_date - 1 where customer_id = '{CUST}'",
         "100", "credit_expired", "0"},
        {"book expiring today", "update shop_customers set credit_expiry = current_date where customer_id = '{CUST}'",
         "100", "credit_expired", "0"},
        {"within the limit", "", "100", "ok", "100"},
        {"past the limit, agreed", "", "6000", "ok", "6000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (qstrlen(c.setup) > 0)
            su(QString::fromUtf8(c.setup));
        const Written asked = write("shopA", "POST", "/rest/v1/debt_requests",
                                    QStringLiteral(R"({"shop_id": "{A}", "customer_id": "{CUST}", "amount": %1})")
                                        .arg(QLatin1String(c.amount)));
        ASSERT_EQ(asked.rows, 1) << asked.reply.body.constData();
        const QString request = one("select id from debt_requests");
        EXPECT_EQ(outcomeOf(rpc("customer", "respond_debt_request",
                                QStringLiteral(R"({"p_request_id": "%1", "p_approve": true})").arg(request))),
                  c.expected);
        EXPECT_EQ(balance(), c.balance);
        EXPECT_EQ(one("select status from debt_requests"), QLatin1String(c.expected) == "ok" ? "approved" : "pending");
    }
}

} // namespace

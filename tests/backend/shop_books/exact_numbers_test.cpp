// Numbers a shop, its staff or a customer type are finite, and what the backend stores is exact:
// money at 2 decimals, weights at 3, pieces whole or by halves, so stock and balances reach zero.
#include "world.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace rulestest;

namespace {

class ExactNumbers : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // {PA} by the piece; {NEW} sugar by weight; an opening request {CR2} waits for an answer.
        su("update shops set is_open = true where id = '{A}';"
           "update shop_customers set credit_enabled = true, credit_limit = 1000 where customer_id = '{CUST}';"
           "update products set price = 10, stock = 100 where id = '{PA}';"
           "insert into products (id, shop_id, name_ar, name_fr, price, unit_type, stock) "
           " values ('{NEW}', '{A}', 's', 's', 100, 'par_kg', 0.7);"
           "insert into credit_requests (id, shop_id, customer_id, kind) "
           " values ('00000000-0000-4000-8000-0000000000c2', '{A}', '{CUST}', 'open')");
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
};

// Every way a number reaches the books refuses NaN and the infinities and changes nothing.
TEST_F(ExactNumbers, NotANumberAndInfinityAreRefusedEverywhere)
{
    struct Case
    {
        const char *name;
        QString who;
        QByteArray method;
        QString path;
        QString body;
        const char *table;
        const char *code;
    };
    const QString settle = QStringLiteral("/rest/v1/rpc/settle_debt");
    const QString pos = QStringLiteral(R"({"p_shop_id": "{A}", "p_customer_id": "{CUST}", "p_items": %1, )"
                                       R"("p_payment_kind": "part", "p_debt_amount": "%2"})");
    const QList<Case> cases{
        {"settling NaN", "shopA", "POST", settle, R"({"p_customer_id": "{CUST}", "p_amount": "NaN"})", "debts",
         "invalid_amount"},
        {"settling Infinity", "shopA", "POST", settle, R"({"p_customer_id": "{CUST}", "p_amount": "Infinity"})",
         "debts", "invalid_amount"},
        {"a NaN credit limit", "shopA", "PATCH", "/rest/v1/shop_customers?shop_id=eq.{A}&customer_id=eq.{CUST}",
         R"({"credit_limit": "NaN"})", "shop_customers", "invalid_amount"},
        {"an infinite offline limit", "shopA", "PATCH", "/rest/v1/offline_customers?id=eq.{OA}&shop_id=eq.{A}",
         R"({"credit_enabled": true, "credit_limit": "Infinity", "credit_expiry": null})", "offline_customers",
         "invalid_amount"},
        {"a NaN stock", "shopA", "POST", "/rest/v1/products",
         R"({"shop_id": "{A}", "name_ar": "n", "name_fr": "n", "price": 1, "stock": "NaN"})", "products",
         "invalid_quantity"},
        {"an infinite price", "staffA", "PATCH", "/rest/v1/products?id=eq.{PA}", R"({"price": "Infinity"})",
         "products", "invalid_amount"},
        {"a NaN debt request", "shopA", "POST", "/rest/v1/debt_requests",
         R"({"shop_id": "{A}", "customer_id": "{CUST}", "amount": "NaN"})", "debt_requests", "invalid_amount"},
        {"an infinite debt request", "shopA", "POST", "/rest/v1/debt_requests",
         R"({"shop_id": "{A}", "customer_id": "{CUST}", "amount": "Infinity"})", "debt_requests", "invalid_amount"},
        {"a NaN offline entry", "shopA", "POST", "/rest/v1/offline_debts",
         R"({"offline_customer_id": "{OA}", "shop_id": "{A}", "amount": "NaN", "description": ""})", "offline_debts",
         "invalid_amount"},
        {"an infinite restock", "shopA", "POST", "/rest/v1/rpc/restore_stock",
         R"({"p_product_id": "{PA}", "p_qty": "Infinity"})", "products", "invalid_quantity"},
        {"a NaN loss", "staffA", "POST", "/rest/v1/rpc/record_inventory_loss",
         R"({"p_product_id": "{PA}", "p_quantity": "NaN", "p_reason": null, "p_loss_date": null})", "products",
         "invalid_quantity"},
        {"a NaN limit on opening", "shopA", "POST", "/rest/v1/rpc/approve_credit_request",
         R"({"p_request_id": "00000000-0000-4000-8000-0000000000c2", "p_limit": "NaN"})", "shop_customers",
         "invalid_amount"},
        {"a NaN part on credit", "shopA", "POST", "/rest/v1/rpc/pos_sale", pos.arg(items("{PA}", "2"), "NaN"),
         "debts", "invalid_amount"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = fingerprint(QLatin1String(c.table));
        const Reply r = rest(c.who, c.method, c.path, c.body);
        EXPECT_GE(r.status, 400) << r.body.constData();
        EXPECT_TRUE(r.json().object().value("message").toString().contains(QLatin1String(c.code)))
            << r.body.constData();
        // The app explains the first code it finds: no other one may stand in the message.
        EXPECT_FALSE(r.json().object().value("message").toString().contains(QLatin1String("credit_limit")));
        EXPECT_EQ(fingerprint(QLatin1String(c.table)), before);
    }
    EXPECT_EQ(one("select sum(amount)::text from debts where customer_id = '{CUST}'"), "10");
}

// A scale's reading with binary noise is stored at 3 decimals: two sales of the whole stock leave
// exactly none, and the product is no longer available.
TEST_F(ExactNumbers, WeightsSoldAtTheCounterReachZero)
{
    const QString sale = QStringLiteral(R"({"p_shop_id": "{A}", "p_customer_id": null, "p_items": %1, )"
                                        R"("p_payment_kind": "cash", "p_debt_amount": null})");
    Reply r = rpc("shopA", "pos_sale", sale.arg(items("{NEW}", "0.44999999999999996")));
    ASSERT_EQ(r.status, 200) << r.body.constData();
    EXPECT_EQ(one("select stock::text from products where id = '{NEW}'"), "0.25");
    r = rpc("shopA", "pos_sale", sale.arg(items("{NEW}", "0.25000000000000004")));
    ASSERT_EQ(r.status, 200) << r.body.constData();
    EXPECT_EQ(one("select stock::text || '/' || is_available from products where id = '{NEW}'"), "0/false");
    EXPECT_EQ(one("select string_agg(quantity::text || '=' || subtotal::text, ',' order by quantity) "
                  "from order_items where product_id = '{NEW}'"),
              "0.25=25,0.45=45");
}

// A part put on credit with binary noise is owed at 2 decimals and settles to exactly zero.
TEST_F(ExactNumbers, APartOnCreditSettlesToZero)
{
    su("delete from debts");
    const Reply r = rpc("shopA", "pos_sale",
                        QStringLiteral(R"({"p_shop_id": "{A}", "p_customer_id": "{CUST}", "p_items": %1, )"
                                       R"("p_payment_kind": "part", "p_debt_amount": 46.49999999999999})")
                            .arg(items("{PA}", "10")));
    ASSERT_EQ(r.status, 200) << r.body.constData();
    EXPECT_EQ(one("select amount::text from debts"), "46.5");
    EXPECT_EQ(one("select credit_amount::text from orders where is_manual"), "46.5");
    const Reply settled = rpc("shopA", "settle_debt", R"({"p_customer_id": "{CUST}", "p_amount": 46.5})");
    ASSERT_EQ(settled.status, 200) << settled.body.constData();
    EXPECT_EQ(QString::fromUtf8(settled.body.trimmed()), "46.5");
    EXPECT_EQ(one("select (sum(amount) = 0)::text from debts"), "true");
}

// A piece is sold whole, or by halves when the product allows it; a weight keeps 3 decimals.
TEST_F(ExactNumbers, PieceQuantitiesAreWholeOrHalves)
{
    struct Case
    {
        const char *name;
        bool byHalf;
        QString product;
        const char *qty;
        const char *expected;
    };
    const QString piece = QStringLiteral("{PA}"), weight = QStringLiteral("{NEW}");
    const QList<Case> cases{
        {"a thousandth of a piece", false, piece, "0.001", "invalid_quantity"},
        {"1e-20 of a piece", false, piece, "1e-20", "invalid_quantity"},
        {"a piece and a half", false, piece, "1.5", "invalid_quantity"},
        {"a piece and a half, by halves", true, piece, "1.5", "ok"},
        {"half a piece, by halves", true, piece, "0.5", "ok"},
        {"a quarter, by halves", true, piece, "0.25", "invalid_quantity"},
        {"two pieces", false, piece, "2", "ok"},
        {"a weight below a gram", false, weight, "0.0004", "invalid_quantity"},
        {"a weight of 0.1234 kg", false, weight, "0.1234", "ok"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        su(QStringLiteral("update products set sell_by_half = %1 where id = '{PA}'").arg(c.byHalf ? "true" : "false"));
        const Reply r = rpc("customer", "place_order",
                            QStringLiteral(R"({"p_shop_id": "{A}", "p_items": %1, "p_note": null, "p_payment_kind": "cash"})")
                                .arg(items(c.product, QLatin1String(c.qty))));
        EXPECT_EQ(outcomeOf(r), c.expected);
        if (QLatin1String(c.expected) == "ok" && c.product == weight)
            EXPECT_EQ(one("select quantity::text || '=' || subtotal::text from order_items where product_id = '{NEW}'"),
                      "0.123=12.3");
    }
    // The counter follows the same rule.
    const Reply r = rpc("shopA", "pos_sale",
                        QStringLiteral(R"({"p_shop_id": "{A}", "p_customer_id": null, "p_items": %1, )"
                                       R"("p_payment_kind": "cash", "p_debt_amount": null})")
                            .arg(items(piece, "0.001")));
    EXPECT_EQ(outcomeOf(r), "invalid_quantity");
}

// What the shop writes directly is stored at the same precision.
TEST_F(ExactNumbers, DirectWritesAreStoredRounded)
{
    // A product's first stock; later changes go through the procedures.
    EXPECT_EQ(write("shopA", "POST", "/rest/v1/products",
                    R"({"shop_id": "{A}", "name_ar": "rounded", "name_fr": "n", "stock": 1.23456,)"
                    R"( "price": 9.999})")
                  .rows,
              1);
    EXPECT_EQ(one("select stock::text || '/' || price::text from products where name_ar = 'rounded'"),
              "1.235/10");
    EXPECT_EQ(write("shopA", "PATCH", "/rest/v1/shop_customers?shop_id=eq.{A}&customer_id=eq.{CUST}",
                    R"({"credit_limit": 100.005})")
                  .rows,
              1);
    EXPECT_EQ(one("select credit_limit::text from shop_customers where customer_id = '{CUST}'"), "100.01");
    EXPECT_EQ(write("shopA", "POST", "/rest/v1/offline_debts",
                    R"({"offline_customer_id": "{OA}", "shop_id": "{A}", "amount": -4.995, "description": ""})")
                  .rows,
              1);
    // Half away from zero: -4.995 is stored as -5, which settles the 5 owed exactly.
    EXPECT_EQ(one("select sum(amount)::text from offline_debts"), "0");
}

} // namespace

// A shop's client writes its products within the stock and money rules: the stock moves only
// through the procedures that check it, the table refuses a negative stock, price or cost and a
// discount in force above the price, and the stored profit is worked out, whatever is sent.
#include "world.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace rulestest;

namespace {

// "<code> <refusal the constraint's name ends with>" of a refused write, "ok" of a done one.
QString writeOutcome(const Written &w)
{
    // PostgREST answers 2xx even when the filter matches no row the caller may write, so the row
    // count decides: a PATCH that reached nothing comes out as "rows 0", not "ok".
    if (w.reply.status < 300)
        return w.rows == 1 ? QStringLiteral("ok") : QStringLiteral("rows %1").arg(w.rows);
    const QJsonObject error = w.reply.json().object();
    const QString message = error.value(QLatin1String("message")).toString();
    // The message is cut down to the known word inside it, so code 23514 with a text that contains
    // invalid_amount becomes "23514 invalid_amount". A message with neither word stays whole and
    // shows up as it is in the failed comparison.
    QString refusal = message;
    for (const char *code : {"invalid_quantity", "invalid_amount"})
        if (message.contains(QLatin1String(code)))
            refusal = QLatin1String(code);
    return QStringLiteral("%1 %2").arg(error.value(QLatin1String("code")).toString(), refusal);
}

// Tries the direct way first, as staff and as owner, then the procedure, then the first stock of a
// new row. The steps share one world: p_expected is 5 below because the six refused PATCHes wrote
// nothing.
TEST_F(WorldTest, TheStockMovesOnlyThroughTheProceduresThatCheckIt)
{
    const QString product = QStringLiteral("/rest/v1/products?id=eq.{PA}");
    for (const QString who : {"staffA", "shopA"}) {
        SCOPED_TRACE(who.toStdString());
        // A negative stock, a plausible one, and one sent beside another column. PostgreSQL
        // refuses the whole UPDATE when one of its columns is not granted, so company does not
        // help the third body.
        for (const char *body : {R"({"stock": -50})", R"({"stock": 7})", R"({"name_ar": "p", "stock": 4})"}) {
            SCOPED_TRACE(body);
            const Written w = write(who, "PATCH", product, QLatin1String(body));
            EXPECT_EQ(w.reply.status, 403) << w.reply.body.constData();
            // 42501 is insufficient_privilege: the write fails for want of a right, whatever the
            // value, and not on a check of the number.
            EXPECT_EQ(w.reply.json().object().value(QLatin1String("code")), "42501");
        }
    }
    EXPECT_EQ(one("select stock::text from products where id = '{PA}'"), "5");

    // The product form's procedure: what it refuses stays refused, what it takes is written.
    const QString set = QStringLiteral(R"({"p_product_id": "{PA}", "p_expected": 5, "p_stock": %1})");
    // p_expected matches the stored 5, so the refusal comes from the new value, -5.
    const Reply negative = rest("staffA", "POST", "/rest/v1/rpc/set_product_stock", set.arg(-5));
    EXPECT_EQ(outcomeOf(negative), "invalid_quantity");
    const Reply seven = rest("staffA", "POST", "/rest/v1/rpc/set_product_stock", set.arg(7));
    EXPECT_EQ(seven.status, 204) << seven.body.constData();
    EXPECT_EQ(one("select stock::text from products where id = '{PA}'"), "7");

    // A new product names its first stock, never a negative one.
    EXPECT_EQ(
        writeOutcome(write("shopA", "POST", "/rest/v1/products",
                           R"({"id": "{NEW}", "shop_id": "{A}", "name_ar": "n", "name_fr": "n", "price": 1,)"
                           R"( "stock": -1})")),
        "23514 invalid_quantity");
    // The same {NEW} id serves again: the refused insert left no row, or this one would fail on a
    // duplicate key.
    EXPECT_EQ(
        writeOutcome(write("shopA", "POST", "/rest/v1/products",
                           R"({"id": "{NEW}", "shop_id": "{A}", "name_ar": "n", "name_fr": "n", "price": 1,)"
                           R"( "stock": 3})")),
        "ok");
}

// The discount cases lean on the seeded price of 10: 10.01 in force is refused, 10 passes, and 50
// passes while discount_active is false. 23514 is a check violation, so the limit stands in the
// table itself.
TEST_F(WorldTest, TheTableRefusesNegativeMoneyAndADiscountAboveThePrice)
{
    const QString product = QStringLiteral("/rest/v1/products?id=eq.{PA}");
    const struct
    {
        const char *name;
        const char *body;
        const char *expected;
    } cases[] = {
        {"negative cost, a made-up profit, no price", R"({"capital_cost": -1000, "profit": 99999, "price": 0})",
         "23514 invalid_amount"},
        {"a negative price", R"({"price": -1})", "23514 invalid_amount"},
        {"a negative cost", R"({"capital_cost": -0.01})", "23514 invalid_amount"},
        {"a negative discount", R"({"discount_value": -1})", "23514 invalid_amount"},
        {"a discount in force above the price", R"({"discount_active": true, "discount_value": 10.01})",
         "23514 invalid_amount"},
        {"a lower price under a discount in force",
         R"({"price": 4, "discount_active": true, "discount_value": 5})", "23514 invalid_amount"},
        {"a discount equal to the price", R"({"discount_active": true, "discount_value": 10})", "ok"},
        {"a high discount not in force", R"({"discount_active": false, "discount_value": 50})", "ok"},
        {"a free product", R"({"price": 0, "capital_cost": 0, "discount_active": false})", "ok"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The accepted cases rewrite {PA}, and some bodies are measured against its stored price,
        // so the set-up runs again before each case.
        SetUp();
        const QString before = fingerprint(QStringLiteral("products"));
        EXPECT_EQ(writeOutcome(write("staffA", "PATCH", product, QLatin1String(c.body))),
                  QLatin1String(c.expected));
        if (QLatin1String(c.expected) != QLatin1String("ok"))
            EXPECT_EQ(fingerprint(QStringLiteral("products")), before);
    }
}

TEST_F(WorldTest, TheStoredProfitIsThePriceLessTheDiscountInForceAndTheCost)
{
    // Reads the profit as the owner sees it. A missing row would give 0, since at(0) of an empty
    // array converts to 0.0; no expected value below is 0, so that cannot pass unnoticed.
    const auto profit = [&](const QString &id) {
        const Reply r =
            rest("shopA", "GET", QStringLiteral("/rest/v1/shop_products?select=profit&id=eq.%1").arg(id));
        EXPECT_EQ(r.status, 200) << r.body.constData();
        return r.json().array().at(0).toObject().value(QLatin1String("profit")).toDouble();
    };
    const QString pa = fill("{PA}");
    // 12 - 2 - 7 = 3; the 99999 sent along is accepted without an error and has no effect.
    EXPECT_EQ(
        writeOutcome(write("staffA", "PATCH", "/rest/v1/products?id=eq.{PA}",
                           R"({"price": 12, "capital_cost": 7, "discount_active": true, "discount_value": 2,)"
                           R"( "profit": 99999})")),
        "ok");
    EXPECT_EQ(profit(pa), 3);
    // Out of force, the discount of 2 no longer counts: 12 - 7 = 5.
    EXPECT_EQ(writeOutcome(
                  write("shopA", "PATCH", "/rest/v1/products?id=eq.{PA}", R"({"discount_active": false})")),
              "ok");
    EXPECT_EQ(profit(pa), 5) << "no profit sent: worked out all the same";
    // A write of nothing but the profit is answered as done, yet the stored figure stays 5.
    EXPECT_EQ(writeOutcome(write("shopA", "PATCH", "/rest/v1/products?id=eq.{PA}", R"({"profit": -3})")),
              "ok");
    EXPECT_EQ(profit(pa), 5);
    EXPECT_EQ(
        writeOutcome(write("shopA", "POST", "/rest/v1/products",
                           R"({"id": "{NEW}", "shop_id": "{A}", "name_ar": "n", "name_fr": "n", "price": 20,)"
                           R"( "capital_cost": 5, "profit": 1000, "stock": 2})")),
        "ok");
    EXPECT_EQ(profit(fill("{NEW}")), 15);

    // The figures follow: an order of three of {PA} on credit makes 15 of gross profit.
    su("update shops set is_open = true where id = '{A}';"
       "update shop_customers set credit_enabled = true, credit_limit = 1000 where customer_id = '{CUST}'");
    // Three units at 12 come to 36, within the credit limit of 1000, and three times the profit of
    // 5 makes 15.
    const Reply placed = rest("customer", "POST", "/rest/v1/rpc/place_order",
                              R"({"p_shop_id": "{A}", "p_items": [{"product_id": "{PA}", "quantity": 3}],)"
                              R"( "p_note": null, "p_payment_kind": "debt"})");
    ASSERT_EQ(placed.status, 200) << placed.body.constData();
    // The procedure returns a bare JSON string, so the quotes are stripped before the id goes into
    // a filter.
    const QString order = QString::fromUtf8(placed.body).trimmed().remove(QLatin1Char('"'));
    const Reply figures =
        rest("shopA", "GET",
             QStringLiteral("/rest/v1/shop_order_profits?select=total,profit&id=eq.%1").arg(order));
    EXPECT_EQ(compact(figures.body), R"([{"profit":15,"total":36}])");
}

} // namespace

// pos_sale and offline_sale: the shop records a sale at the counter; the backend prices it from
// its own rows, takes the stock, checks and writes the credit.
#include "backend_fixture.h"
#include "gateway_client.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Records counter sales through the two sale procedures and compares the orders, lines, stock,
// debts and logs they leave with figures worked out from the product rows. SetUp makes two shops,
// a customer with credit, a stranger, an offline buyer for each shop, and three products, keeping
// their ids in m_ids. Tests build items with line(), resolve names in braces with fill(), and send
// them through posSale() or offlineSale(), which both end in rpc(). Sugar costs 80 a kilo after
// its discount, and most amounts below follow from that.
class PosSaleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto &backend = testsupport::Backend::instance();
        backend.resetDatabase();
        for (const auto &[who, role] : {std::pair{"shop", "shop"}, std::pair{"other", "shop"},
                                        std::pair{"cust", "customer"}, std::pair{"stranger", "customer"}}) {
            const testsupport::TestUser user =
                backend.createUser(QLatin1String(role), QStringLiteral("pos_") + QLatin1String(who));
            m_ids.insert(QLatin1String(who), user.id);
            m_tokens.insert(QLatin1String(who), user.accessToken);
        }
        // These rows refer to the users by placeholder, so they can be written only after the loop
        // has stored the ids.
        value("insert into shop_customers (shop_id, customer_id, credit_enabled, credit_limit) "
              "values ('{SHOP}', '{CUST}', true, 1000)");
        m_ids.insert("buyer", value("insert into offline_customers (shop_id, name, credit_limit) "
                                    "values ('{SHOP}', 'Ali', 1000) returning id::text"));
        m_ids.insert("foreign", value("insert into offline_customers (shop_id, name, credit_limit) "
                                      "values ('{OTHER}', 'Omar', 1000) returning id::text"));
        // Sugar by weight, 100 a kilo less an active discount of 20; oil by the piece, banned on credit.
        m_ids.insert("sugar",
                     value("insert into products (shop_id, name_ar, name_fr, price, unit_type, stock, "
                           "discount_active, discount_value, profit) values ('{SHOP}', 'سكر', 'Sucre', "
                           "100, 'par_kg', 5, true, 20, 10) returning id::text"));
        m_ids.insert("oil",
                     value("insert into products (shop_id, name_ar, name_fr, price, stock, debt_banned) "
                           "values ('{SHOP}', 'زيت', 'Huile', 50, 10, true) returning id::text"));
        m_ids.insert("alien", value("insert into products (shop_id, name_ar, name_fr, price, stock) "
                                    "values ('{OTHER}', 'ملح', 'Sel', 5, 10) returning id::text"));
    }

    // Works for SQL and JSON bodies alike. A test may add its own name to m_ids, as with "order",
    // and use {ORDER} from then on.
    QString fill(QString text) const
    {
        for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it)
            text.replace(QLatin1Char('{') + it.key().toUpper() + QLatin1Char('}'), it.value());
        return text;
    }
    QString value(const QString &query)
    {
        const QJsonArray rows = testsupport::Backend::instance().sql(fill(query));
        if (rows.isEmpty() || rows.at(0).toObject().isEmpty())
            return QStringLiteral("<none>");
        return rows.at(0).toObject().begin().value().toVariant().toString();
    }

    // A line as the app sends it, with a price and subtotal the backend must ignore.
    QString line(const QString &product, const QString &quantity) const
    {
        // The quantity is pasted in as raw JSON, so a test can send a number exactly as written
        // or, with quotes inside, a string. The names and the unit type also differ from sugar's
        // own, which shows if they were copied from the request.
        return QStringLiteral("{\"product_id\":\"%1\",\"quantity\":%2,\"unit_price\":1,\"name_ar\":\"x\","
                              "\"name_fr\":\"x\",\"unit_type\":\"par_unite\",\"subtotal\":1}")
            .arg(product, quantity);
    }
    Reply rpc(const QString &who, const QString &name, const QString &body)
    {
        return call("POST", QStringLiteral("/rest/v1/rpc/") + name, fill(body).toUtf8(), m_tokens.value(who));
    }
    Reply posSale(const QString &customer, const QString &items, const QString &kind, double debt,
                  const QString &who = "shop", const QString &shop = "{SHOP}")
    {
        // An empty customer is sent as JSON null, meaning a walk-in sale. The items must already
        // be a JSON array.
        return rpc(who, "pos_sale",
                   QStringLiteral("{\"p_shop_id\":\"%1\",\"p_customer_id\":%2,\"p_items\":%3,"
                                  "\"p_payment_kind\":\"%4\",\"p_debt_amount\":%5}")
                       .arg(shop, customer.isEmpty() ? "null" : '"' + customer + '"', items, kind)
                       .arg(debt));
    }
    // Has no shop parameter: the shop is known by its token, so a call by anyone else has to go
    // through rpc().
    Reply offlineSale(const QString &customer, const QString &items, const QString &kind, double debt)
    {
        return rpc(
            "shop", "offline_sale",
            QStringLiteral("{\"p_offline_customer_id\":\"%1\",\"p_items\":%2,\"p_payment_kind\":\"%3\","
                           "\"p_debt_amount\":%4}")
                .arg(customer, items, kind)
                .arg(debt));
    }
    static QString messageOf(const Reply &r) { return r.json().object().value("message").toString(); }

    QHash<QString, QString> m_ids, m_tokens;
};

TEST_F(PosSaleTest, WalkInCashSaleIsPricedFromTheProductsAndTakesTheStock)
{
    const Reply r =
        posSale({}, fill("[" + line("{SUGAR}", "0.25") + "," + line("{SUGAR}", "0.3") + "]"), "cash", 0);
    ASSERT_LT(r.status, 300) << r.body.constData();
    // The id comes back as a bare JSON string, which may not parse as a document. In that case the
    // quotes are stripped from the raw body; otherwise brackets turn it into an array whose first
    // element is the id.
    const QString id = r.json().isNull()
                           ? QString::fromUtf8(r.body).remove('"')
                           : QJsonDocument::fromJson("[" + r.body + "]").array().at(0).toString();
    m_ids.insert("order", id);
    // The total is 0.25 x 80 + 0.3 x 80 = 20 + 24 = 44. Joining with || makes the whole text null
    // if one column is null, so an unset column fails the check too.
    EXPECT_EQ(
        value("select status || ' ' || is_manual || ' ' || total::text || ' ' || note || ' ' || is_paid "
              "|| ' ' || is_credit || ' ' || credit_amount::text from orders where id = '{ORDER}'"),
        "completed true 44 POS true false 0");
    EXPECT_EQ(
        value("select string_agg(quantity::text || '@' || unit_price::text || '=' || subtotal::text || ' ' "
              "|| unit_type || ' ' || product_name_fr, ', ' order by quantity) from order_items "
              "where order_id = '{ORDER}'"),
        "0.25@80=20 par_kg Sucre, 0.3@80=24 par_kg Sucre");
    // Both lines are of the same product: 5 - 0.25 - 0.3 = 4.45.
    EXPECT_EQ(value("select stock::text from products where id = '{SUGAR}'"), "4.45");
    // One row for the order, though it has two lines.
    EXPECT_EQ(value("select count(*)::text from private.order_stock where order_id = '{ORDER}'"), "1");
    EXPECT_EQ(value("select count(*)::text from debts"), "0");
    EXPECT_EQ(value("select count(*)::text from customer_logs"), "0");
}

TEST_F(PosSaleTest, CreditSalesWriteTheirBookEntryAndTheLog)
{
    ASSERT_LT(posSale("{CUST}", fill("[" + line("{SUGAR}", "2") + "]"), "debt", 160).status, 300);
    // One kilo costs 80, of which 30 goes on credit and the rest is paid.
    ASSERT_LT(posSale("{CUST}", fill("[" + line("{SUGAR}", "1") + "]"), "part", 30).status, 300);
    EXPECT_EQ(
        value("select string_agg(amount::text || ' ' || description, ', ' order by created_at, amount desc) "
              "from debts where customer_id = '{CUST}'"),
        "160 pos_credit, 30 pos_partial");
    // The log holds the total of the sale, not its credit part: 80 for the second sale, where the
    // debt is 30.
    EXPECT_EQ(value("select string_agg(description, ', ' order by created_at) from customer_logs "
                    "where type = 'pos_sale'"),
              "160 UM, 80 UM");
    // Must run before the offline sale, because it reads all orders. string_agg skips nulls, so
    // without coalesce an order with no note would vanish from the list.
    EXPECT_EQ(value("select string_agg(credit_amount::text || ' ' || is_credit || ' ' || is_paid || ' ' || "
                    "coalesce(note, '-'), ', ' order by total desc) from orders"),
              "160 true false -, 30 true false -");

    ASSERT_LT(offlineSale("{BUYER}", fill("[" + line("{SUGAR}", "1") + "]"), "part", 50).status, 300);
    EXPECT_EQ(value("select amount::text || ' ' || description from offline_debts"), "50 pos_partial");
    EXPECT_EQ(value("select note from orders where offline_customer_id = '{BUYER}'"), "Ali");
}

TEST_F(PosSaleTest, RefusalsChangeNothing)
{
    // With this limit one kilo (80) still fits and 1.5 kilos (120) do not, so the credit_limit
    // case fails on the amount while credit_expired fails on the date.
    value("update shop_customers set credit_limit = 100");
    const QString sugar = fill("[" + line("{SUGAR}", "1") + "]");
    // A part payment needs a credit above 0 and below the total: for a sale of 80, both 0 and 80
    // are refused, while 30 passes in the test above.
    const struct
    {
        const char *error;
        // Kept as a function so that the request goes out inside the loop, after the rows it
        // depends on have been changed.
        std::function<Reply()> send;
    } cases[] = {
        {"unauthorized", [&] { return posSale({}, sugar, "cash", 0, "shop", fill("{OTHER}")); }},
        {"not_member", [&] { return posSale(fill("{STRANGER}"), sugar, "cash", 0); }},
        {"unauthorized", [&] { return offlineSale(fill("{FOREIGN}"), sugar, "cash", 0); }},
        {"invalid_data", [&] { return posSale({}, "[]", "cash", 0); }},
        {"invalid_data", [&] { return posSale({}, "[1]", "cash", 0); }},
        {"product_missing", [&] { return posSale({}, fill("[" + line("{ALIEN}", "1") + "]"), "cash", 0); }},
        {"invalid_quantity", [&] { return posSale({}, fill("[" + line("{SUGAR}", "0") + "]"), "cash", 0); }},
        {"invalid_quantity",
         [&] { return posSale({}, fill("[" + line("{SUGAR}", "\"1\"") + "]"), "cash", 0); }},
        {"out_of_stock",
         [&] {
             // 3 and 2.5 would each fit the stock of 5, but together they are 5.5, so the lines of
             // one product must be judged by their sum.
             return posSale({}, fill("[" + line("{SUGAR}", "3") + "," + line("{SUGAR}", "2.5") + "]"), "cash",
                            0);
         }},
        {"invalid_data", [&] { return posSale({}, sugar, "card", 0); }},
        {"invalid_amount", [&] { return posSale({}, sugar, "cash", 10); }},
        {"invalid_amount", [&] { return posSale(fill("{CUST}"), sugar, "part", 80); }},
        {"invalid_amount", [&] { return posSale(fill("{CUST}"), sugar, "part", 0); }},
        {"credit_needs_customer", [&] { return posSale({}, sugar, "debt", 0); }},
        {"debt_banned",
         [&] { return posSale(fill("{CUST}"), fill("[" + line("{OIL}", "1") + "]"), "debt", 0); }},
        {"credit_limit",
         [&] { return posSale(fill("{CUST}"), fill("[" + line("{SUGAR}", "1.5") + "]"), "debt", 0); }},
        {"credit_not_allowed", [&] { return offlineSale(fill("{BUYER}"), sugar, "debt", 0); }},
        {"credit_expired", [&] { return posSale(fill("{CUST}"), sugar, "debt", 0); }},
        {"shop_only",
         [&] {
             return rpc("cust", "offline_sale",
                        "{\"p_offline_customer_id\":\"{BUYER}\","
                        "\"p_items\":" +
                            sugar +
                            ",\"p_payment_kind\":"
                            "\"cash\",\"p_debt_amount\":0}");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        // This change and the next one stay in place for the later cases, so the cases that need
        // working credit must stand before them in the table.
        if (QLatin1String(c.error) == QLatin1String("credit_not_allowed"))
            value("update offline_customers set credit_limit = 0");
        // An expiry date of today already counts as expired.
        if (QLatin1String(c.error) == QLatin1String("credit_expired"))
            value("update shop_customers set credit_expiry = current_date");
        const Reply r = c.send();
        EXPECT_GE(r.status, 400);
        EXPECT_EQ(messageOf(r), QLatin1String(c.error));
    }
    // Checked once after all refusals, so a single order written by any of them would show.
    EXPECT_EQ(value("select count(*)::text from orders"), "0");
    EXPECT_EQ(value("select stock::text from products where id = '{SUGAR}'"), "5");
    EXPECT_EQ(value("select count(*)::text from debts"), "0");
}

// A product sold by the piece takes whole pieces, judged on the quantity as sent: 0.9996 and 1.0004
// pieces are refused, not rounded to 1 first. A weight keeps its three places.
TEST_F(PosSaleTest, PiecesAreWholeAsSent)
{
    // To three places, 0.9996 and 1.0004 would become 1 and 2.0001 would become 2; 1.5 is a
    // fraction either way.
    for (const char *quantity : {"0.9996", "1.0004", "1.5", "2.0001"}) {
        SCOPED_TRACE(quantity);
        // Paid in cash because oil is banned on credit, which could otherwise be the reason for a
        // refusal.
        const Reply r = posSale({}, fill("[" + line("{OIL}", QLatin1String(quantity)) + "]"), "cash", 0);
        EXPECT_EQ(r.status, 400) << r.body.constData();
        EXPECT_EQ(messageOf(r), "invalid_quantity");
        const Reply offline =
            offlineSale("{BUYER}", fill("[" + line("{OIL}", QLatin1String(quantity)) + "]"), "cash", 0);
        EXPECT_EQ(messageOf(offline), "invalid_quantity");
    }
    EXPECT_EQ(value("select count(*)::text from orders"), "0");
    EXPECT_EQ(value("select stock::text from products where id = '{OIL}'"), "10");

    // Whole pieces as sent, 1.0 included, and a weight to the gram.
    ASSERT_LT(
        posSale({}, fill("[" + line("{OIL}", "1.0") + "," + line("{OIL}", "2") + "]"), "cash", 0).status,
        300);
    ASSERT_LT(posSale({}, fill("[" + line("{SUGAR}", "0.125") + "]"), "cash", 0).status, 300);
    // 1.0 is stored as plain 1, and the weight keeps its third place.
    EXPECT_EQ(value("select string_agg(quantity::text, ',' order by quantity) from order_items"),
              "0.125,1,2");
    // 10 less the 1 and 2 pieces of the accepted sale; the refused ones took nothing.
    EXPECT_EQ(value("select stock::text from products where id = '{OIL}'"), "7");
}

// Here the sale is made by offline_sale itself, not by rows written by hand, so it checks that
// what the sale leaves behind is what the return procedure can undo.
TEST_F(PosSaleTest, ReturningAnOfflinePartSaleGivesBackStockAndDebt)
{
    ASSERT_LT(offlineSale("{BUYER}", fill("[" + line("{SUGAR}", "2") + "]"), "part", 60).status, 300);
    ASSERT_EQ(value("select stock::text from products where id = '{SUGAR}'"), "3");
    // The sale is the only order in the database, so the query needs no condition.
    m_ids.insert("order", value("select id::text from orders"));
    const Reply r = rpc("shop", "offline_return_order", "{\"p_order_id\":\"{ORDER}\"}");
    ASSERT_LT(r.status, 300) << r.body.constData();
    EXPECT_EQ(value("select stock::text from products where id = '{SUGAR}'"), "5");
    // The 60 owed and its reversal cancel out; the 100 that was paid is not in this book.
    EXPECT_EQ(value("select sum(amount)::text from offline_debts"), "0");
}

} // namespace

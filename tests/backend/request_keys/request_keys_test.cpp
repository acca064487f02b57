// Request keys: a repeat of an action with its key answers the first result and acts no more; a
// new key acts again; a key is its caller's own and names one action only.
#include "backend_fixture.h"
#include "gateway_client.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

namespace {

class RequestKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto &backend = testsupport::Backend::instance();
        backend.resetDatabase();
        for (const auto &[who, role] :
             {std::pair{"shop", "shop"}, std::pair{"other", "shop"}, std::pair{"cust", "customer"},
              std::pair{"fellow", "customer"}, std::pair{"stranger", "customer"}}) {
            const testsupport::TestUser user =
                backend.createUser(QLatin1String(role), QStringLiteral("rk_") + QLatin1String(who));
            m_ids.insert(QLatin1String(who), user.id);
            m_tokens.insert(QLatin1String(who), user.accessToken);
        }
        sql("update shops set is_open = true where id = '{SHOP}';"
            "insert into shop_customers (shop_id, customer_id, credit_enabled, credit_limit) values "
            "('{SHOP}', '{CUST}', true, 100000), ('{SHOP}', '{FELLOW}', true, 100000);"
            "insert into debts (customer_id, shop_id, amount, description) "
            "values ('{CUST}', '{SHOP}', 1000, 'manual')");
        m_ids.insert("buyer", value("insert into offline_customers (shop_id, name, credit_limit) "
                                    "values ('{SHOP}', 'Ali', 1000) returning id::text"));
        m_ids.insert("item",
                     value("insert into products (shop_id, name_ar, name_fr, price, stock, capital_cost) "
                           "values ('{SHOP}', 'زيت', 'Huile', 50, 1000, 40) returning id::text"));
    }

    QString fill(QString text) const
    {
        for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it)
            text.replace(QLatin1Char('{') + it.key().toUpper() + QLatin1Char('}'), it.value());
        // Picture addresses name this backend's storage.
        text.replace(QLatin1String("{STORAGE}"), testsupport::Backend::instance().url().toString() +
                                                     QLatin1String("/storage/v1/object/public/"));
        return text;
    }
    QJsonArray sql(const QString &query) { return testsupport::Backend::instance().sql(fill(query)); }
    QString value(const QString &query)
    {
        const QJsonArray rows = sql(query);
        if (rows.isEmpty() || rows.at(0).toObject().isEmpty())
            return QStringLiteral("<none>");
        return rows.at(0).toObject().begin().value().toVariant().toString();
    }
    // `args` is the procedure's JSON object without its braces; the key is added when given.
    Reply rpc(const QString &who, const QString &name, const QString &args, const QString &key = {})
    {
        const QString body =
            QLatin1Char('{') + args +
            (key.isEmpty() ? QString() : QStringLiteral(",\"p_request_key\":\"%1\"").arg(key)) +
            QLatin1Char('}');
        return call("POST", QStringLiteral("/rest/v1/rpc/") + name, fill(body).toUtf8(), m_tokens.value(who));
    }
    static QString newKey() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
    static QString messageOf(const Reply &r) { return r.json().object().value("message").toString(); }

    QHash<QString, QString> m_ids, m_tokens;
};

// One action per procedure that creates something: {Q} is a figure of the action (a quantity or an
// amount), so the same key can be sent with another action. `rows` counts what the action makes;
// `stranger` is another caller who may not act on these rows.
struct Action
{
    const char *procedure;
    const char *who;
    const char *args;
    const char *rows;
    const char *stranger;
};

const Action kActions[] = {
    {"pos_sale", "shop",
     R"("p_shop_id":"{SHOP}","p_customer_id":"{CUST}","p_items":[{"product_id":"{ITEM}","quantity":{Q},)"
     R"("unit_price":50}],"p_payment_kind":"debt","p_debt_amount":0)",
     "select count(*) from orders", "other"},
    {"offline_sale", "shop",
     R"("p_offline_customer_id":"{BUYER}","p_items":[{"product_id":"{ITEM}","quantity":{Q}}],)"
     R"("p_payment_kind":"cash","p_debt_amount":0)",
     "select count(*) from orders", "other"},
    {"place_order", "cust",
     R"("p_shop_id":"{SHOP}","p_items":[{"product_id":"{ITEM}","quantity":{Q}}],"p_note":"door",)"
     R"("p_payment_kind":"debt")",
     "select count(*) from orders", "stranger"},
    {"settle_debt", "shop", R"("p_customer_id":"{CUST}","p_amount":{Q},"p_description":null)",
     "select count(*) from debts where amount < 0", "other"},
    {"record_inventory_loss", "shop",
     R"("p_product_id":"{ITEM}","p_quantity":{Q},"p_reason":"broken","p_loss_date":"2026-03-10")",
     "select count(*) from inventory_losses", "other"},
    {"submit_payment_proof", "cust",
     R"("p_shop_id":"{SHOP}","p_order_id":null,"p_type":"debt","p_bank":"sedad","p_bank_phone":"2222",)"
     R"("p_image_url":"{STORAGE}payment-receipts/customers/x/r.jpg","p_amount":{Q})",
     "select count(*) from payment_proofs", "stranger"},
    {"add_expense", "shop",
     R"("p_shop_id":"{SHOP}","p_name":"Rent","p_amount":{Q},"p_expense_date":"2026-03-10",)"
     R"("p_description":"March","p_category":"rent","p_receipt_url":null)",
     "select count(*) from shop_expenses", "other"},
};

TEST_F(RequestKeysTest, ARepeatAnswersTheFirstResultAndANewKeyActsAgain)
{
    for (const Action &a : kActions) {
        SCOPED_TRACE(a.procedure);
        const QString args = QString::fromUtf8(a.args);
        const QString one = QString(args).replace("{Q}", "1");
        const QString key = newKey();
        const int before = value(a.rows).toInt();

        const Reply first = rpc(a.who, a.procedure, one, key);
        ASSERT_LT(first.status, 300) << first.body.constData();
        ASSERT_EQ(value(a.rows).toInt(), before + 1);

        // The answer was lost: the same action again, twice, answers the first result.
        for (int repeat = 0; repeat < 2; ++repeat) {
            const Reply again = rpc(a.who, a.procedure, one, key);
            EXPECT_EQ(again.status, first.status);
            EXPECT_EQ(again.body.toStdString(), first.body.toStdString());
        }
        EXPECT_EQ(value(a.rows).toInt(), before + 1);

        // The same key with another action is refused, never answered with the first result.
        const Reply other = rpc(a.who, a.procedure, QString(args).replace("{Q}", "2"), key);
        EXPECT_EQ(messageOf(other), "request_key_reused") << other.body.constData();

        // Another caller sending the key gets nothing of the first call's.
        const Reply foreign = rpc(a.stranger, a.procedure, one, key);
        EXPECT_GE(foreign.status, 400) << foreign.body.constData();
        EXPECT_NE(foreign.body.toStdString(), first.body.toStdString());
        EXPECT_EQ(value(a.rows).toInt(), before + 1);

        // A second action of the same content with its own key acts; so does a call without a key.
        const Reply second = rpc(a.who, a.procedure, one, newKey());
        ASSERT_LT(second.status, 300) << second.body.constData();
        if (!first.body.isEmpty() && a.procedure != QByteArray("settle_debt"))
            EXPECT_NE(second.body.toStdString(), first.body.toStdString());
        ASSERT_LT(rpc(a.who, a.procedure, one).status, 300);
        EXPECT_EQ(value(a.rows).toInt(), before + 3);
    }
    // Three counter sales, three offline sales and three losses of one piece each.
    EXPECT_EQ(value("select stock::text from products where id = '{ITEM}'"), "991");
    // 1000, three counter sales and three orders of 50 on credit, three repayments of 1.
    EXPECT_EQ(value("select sum(amount)::text from debts"), "1297");
}

// A key belongs to its caller: a fellow customer who sends it places an order of its own.
TEST_F(RequestKeysTest, AnotherCallersKeyIsANewKey)
{
    const QString key = newKey();
    const QString order =
        R"("p_shop_id":"{SHOP}","p_items":[{"product_id":"{ITEM}","quantity":1}],"p_note":null,"p_payment_kind":"cash")";
    const Reply mine = rpc("cust", "place_order", order, key);
    ASSERT_LT(mine.status, 300) << mine.body.constData();
    const Reply theirs = rpc("fellow", "place_order", order, key);
    ASSERT_LT(theirs.status, 300) << theirs.body.constData();
    EXPECT_NE(theirs.body.toStdString(), mine.body.toStdString());
    EXPECT_EQ(value("select string_agg(customer_id::text, ',' order by customer_id = '{CUST}') from orders"),
              fill("{FELLOW},{CUST}"));
}

TEST_F(RequestKeysTest, AKeyNamesOneProcedure)
{
    const QString key = newKey();
    ASSERT_LT(rpc("shop", "settle_debt", R"("p_customer_id":"{CUST}","p_amount":10)", key).status, 300);
    const Reply expense =
        rpc("shop", "add_expense",
            R"("p_shop_id":"{SHOP}","p_name":"Rent","p_amount":10,"p_expense_date":"2026-03-10")", key);
    EXPECT_EQ(messageOf(expense), "request_key_reused") << expense.body.constData();
    EXPECT_EQ(value("select count(*) from shop_expenses"), "0");
}

// Keys are kept two days; the hourly upkeep forgets older ones.
TEST_F(RequestKeysTest, TheUpkeepForgetsKeysAfterTwoDays)
{
    const QString fresh = newKey(), old = newKey();
    for (const QString &key : {fresh, old})
        ASSERT_LT(rpc("shop", "settle_debt", R"("p_customer_id":"{CUST}","p_amount":10)", key).status, 300);
    sql(QStringLiteral("update private.request_keys set created_at = now() - interval '2 days 1 minute' "
                       "where key = '%1'")
            .arg(old));
    sql("select private.purge_deleted_accounts()");
    EXPECT_EQ(value("select string_agg(key::text, ',') from private.request_keys"), fresh);
}

} // namespace

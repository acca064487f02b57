// offline_return_order: a shop takes back a sale made without an app customer; the order's
// reversal gives back the stock and the credit part once.
#include "backend_fixture.h"
#include "gateway_client.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// Builds finished sales directly in the tables, calls the return procedure over HTTP as a chosen
// user, and checks the order, the stock and the debt book afterwards. SetUp fills m_ids and
// m_tokens, and fill() puts those ids into SQL wherever a name stands in braces, such as {SHOP}.
// sale() writes the rows of one order and returns its id, which returnOrder() then sends. Users
// must be registered before any query that names them, because an unknown placeholder is left in
// the text as it is.
class OfflineReturnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto &backend = testsupport::Backend::instance();
        backend.resetDatabase();
        for (const auto &[who, role] :
             {std::pair{"shop", "shop"}, std::pair{"other", "shop"}, std::pair{"cust", "customer"}}) {
            const testsupport::TestUser user =
                backend.createUser(QLatin1String(role), QStringLiteral("ret_") + QLatin1String(who));
            m_ids.insert(QLatin1String(who), user.id);
            m_tokens.insert(QLatin1String(who), user.accessToken);
        }
        m_ids.insert("buyer", value("insert into offline_customers (shop_id, name) values ('{SHOP}', 'Ali') "
                                    "returning id::text"));
        m_ids.insert("product", value("insert into products (shop_id, name_ar, name_fr, price, stock) "
                                      "values ('{SHOP}', 'سكر', 'Sucre', 100, 7) returning id::text"));
    }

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

    // An order of 3 units taken from stock (7 -> 4), with a credit part of `credit` written to
    // the buyer's book as the sale procedures do.
    QString sale(const QString &status, double credit, bool appCustomer = false,
                 const QString &shop = "{SHOP}")
    {
        // The customer arguments bring their own quotes so that a bare null can stand in their
        // place. The first arg() call fills %1 to %5 in one pass; the credit is a number and goes
        // into the remaining %6 by a second call.
        const QString id =
            value(QStringLiteral(
                      "insert into orders (shop_id, customer_id, offline_customer_id, status, total, "
                      "is_manual, is_credit, credit_amount) values ('%1', %2, %3, '%4', 300, true, %5, %6) "
                      "returning id::text")
                      .arg(shop, appCustomer ? "'{CUST}'" : "null", appCustomer ? "null" : "'{BUYER}'",
                           status, credit > 0 ? "true" : "false")
                      .arg(credit));
        value(
            QStringLiteral("insert into order_items (order_id, product_id, product_name_ar, product_name_fr, "
                           "unit_type, quantity, unit_price, subtotal) values ('%1', '{PRODUCT}', 'سكر', "
                           "'Sucre', 'par_unite', 3, 100, 300)")
                .arg(id));
        // pos_sale leaves one such row per order too, so a sale built by hand has to have it as
        // well.
        value(QStringLiteral("insert into private.order_stock (order_id) values ('%1')").arg(id));
        value("update products set stock = stock - 3 where id = '{PRODUCT}'");
        // A debt is a positive amount. The return adds a negative row beside it, so the sum tells
        // what is still owed.
        if (credit > 0)
            value(QStringLiteral(
                      "insert into offline_debts (offline_customer_id, shop_id, amount, description) "
                      "values ('{BUYER}', '{SHOP}', %1, 'credit_purchase')")
                      .arg(credit));
        return id;
    }

    // The body carries the order id alone; the caller is known by the token.
    Reply returnOrder(const QString &who, const QString &orderId)
    {
        return call("POST", QStringLiteral("/rest/v1/rpc/offline_return_order"),
                    QStringLiteral("{\"p_order_id\":\"%1\"}").arg(orderId).toUtf8(), m_tokens.value(who));
    }
    static QString messageOf(const Reply &r) { return r.json().object().value("message").toString(); }

    QHash<QString, QString> m_ids, m_tokens;
};

TEST_F(OfflineReturnTest, WithdrawsTheSaleReversesItsCreditAndGivesTheStockBack)
{
    for (const QString status : {"completed", "ready"}) {
        SCOPED_TRACE(status.toStdString());
        // Both rounds expect stock to start at 7 and an empty debt book, so each one needs a new
        // setup.
        SetUp();
        const QString id = sale(status, 120);
        ASSERT_EQ(value("select stock::text from products where id = '{PRODUCT}'"), "4");
        ASSERT_EQ(value("select sum(amount)::text from offline_debts"), "120");

        const Reply r = returnOrder("shop", id);
        ASSERT_LT(r.status, 300) << r.body.constData();

        EXPECT_EQ(value(QStringLiteral("select status from orders where id = '%1'").arg(id)), "withdrawn");
        EXPECT_EQ(value("select stock::text from products where id = '{PRODUCT}'"), "7");
        // The sale's 120 and its reversal of -120 add up to 0; the first entry stays in the book.
        EXPECT_EQ(value("select sum(amount)::text from offline_debts"), "0");
        EXPECT_EQ(value("select description from offline_debts where amount < 0"), "order_withdrawn");

        // A second return changes nothing more.
        const Reply again = returnOrder("shop", id);
        EXPECT_GE(again.status, 400);
        EXPECT_EQ(messageOf(again), "order_finalized");
        EXPECT_EQ(value("select stock::text from products where id = '{PRODUCT}'"), "7");
        // The sale and one reversal. A second reversal would make 3 rows.
        EXPECT_EQ(value("select count(*)::text from offline_debts"), "2");
    }
}

TEST_F(OfflineReturnTest, RefusesWhatIsNotTheCallersOpenInShopSale)
{
    // Four sales of 3 each: the stock never goes below 0.
    value("update products set stock = 12 where id = '{PRODUCT}'");
    // The four sales are made while this table is built, so all of them exist before the first
    // return is tried, and the stock goes from 12 to 0.
    const struct
    {
        const char *who;
        QString orderId;
        const char *error;
    } cases[] = {
        {"other", sale("ready", 0), "unauthorized"},
        {"cust", sale("ready", 0), "unauthorized"},
        {"shop", sale("ready", 0, true), "order_finalized"},
        {"shop", sale("cancelled", 0), "order_finalized"},
        {"shop", "00000000-0000-0000-0000-000000000000", "unauthorized"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.who) + " " + c.error);
        const QString before =
            value(QStringLiteral("select status from orders where id = '%1'").arg(c.orderId));
        const Reply r = returnOrder(QLatin1String(c.who), c.orderId);
        EXPECT_GE(r.status, 400);
        EXPECT_EQ(messageOf(r), QLatin1String(c.error));
        EXPECT_EQ(value(QStringLiteral("select status from orders where id = '%1'").arg(c.orderId)), before);
    }
}

TEST_F(OfflineReturnTest, ABannedShopIsRefused)
{
    const QString id = sale("completed", 50);
    // The token was issued before the ban, so the refusal has to come from the user's present row.
    // The sale is of a kind the shop could otherwise return.
    value("update users set is_banned = true, banned_at = now() where id = '{SHOP}'");
    const Reply r = returnOrder("shop", id);
    EXPECT_GE(r.status, 400);
    EXPECT_EQ(messageOf(r), "account_banned");
    EXPECT_EQ(value(QStringLiteral("select status from orders where id = '%1'").arg(id)), "completed");
    // Still 7 less the 3 sold: the refusal gave nothing back.
    EXPECT_EQ(value("select stock::text from products where id = '{PRODUCT}'"), "4");
}

} // namespace

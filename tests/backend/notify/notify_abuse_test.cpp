// The "notify" function against abuse: banned senders are refused, a shop's chat notices reach
// only its active members, and one sender reaches one recipient at most 30 times an hour
// whatever the types and their data, within each budget: the chat and the new products have
// their own, so neither starves an order's news or a credit request.
#include "backend_fixture.h"
#include "gateway_client.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

class NotifyAbuse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend.resetDatabase();
        shop = backend.createUser(QStringLiteral("shop"), QStringLiteral("abuse_shop"));
        customer = backend.createUser(QStringLiteral("customer"), QStringLiteral("abuse_cust"));
        former = backend.createUser(QStringLiteral("customer"), QStringLiteral("abuse_former"));
        backend.sql(QStringLiteral("INSERT INTO public.shop_customers (shop_id, customer_id, is_active) "
                                   "VALUES ($1, $2, true), ($1, $3, false)"),
                    {shop.id, customer.id, former.id});
    }
    Reply notify(const testsupport::TestUser &from, const QString &to, const QString &type, const QJsonObject &data)
    {
        const QJsonObject body{{"user_id", to}, {"type", type}, {"title", "t"}, {"body", "b"}, {"data", data}};
        return call("POST", QStringLiteral("/functions/v1/notify"), QJsonDocument(body).toJson(QJsonDocument::Compact),
                    from.accessToken);
    }
    int stored(const QString &userId)
    {
        return backend
            .sql(QStringLiteral("SELECT count(*)::int AS n FROM public.notifications WHERE user_id = $1"), {userId})
            .at(0)[QStringLiteral("n")]
            .toInt();
    }
    // The server's clock hour, in which the hourly budgets count.
    qint64 hour()
    {
        return backend
            .sql(QStringLiteral("select extract(epoch from date_trunc('hour', now()))::bigint as h"))
            .at(0)[QStringLiteral("h")]
            .toInteger();
    }
    static QString errorOf(const Reply &r) { return r.json().object().value(QLatin1String("error")).toString(); }

    testsupport::Backend &backend = testsupport::Backend::instance();
    testsupport::TestUser shop, customer, former;
};

TEST_F(NotifyAbuse, BannedSendersNotifyNoOne)
{
    const struct
    {
        const char *name;
        bool shopBanned;
        const char *until;
        int status;
        const char *error;
    } cases[] = {
        {"a shop banned for good", true, "null", 403, "account_banned"},
        {"a customer banned for a day", false, "now() + interval '1 day'", 403, "account_banned"},
        {"a ban that is over", false, "now() - interval '1 day'", 200, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const testsupport::TestUser &sender = c.shopBanned ? shop : customer;
        backend.sql(QStringLiteral("UPDATE public.users SET is_banned = true, banned_at = now() - interval '2 days', "
                                   "banned_until = %1 WHERE id = $1")
                        .arg(QLatin1String(c.until)),
                    {sender.id});
        const Reply r = c.shopBanned ? notify(shop, customer.id, "debt_request", {{"route", "/customer/debts"}})
                                     : notify(customer, shop.id, "new_message", {{"route", "/shop/messages"}});
        EXPECT_EQ(r.status, c.status) << r.body.constData();
        EXPECT_EQ(errorOf(r), QLatin1String(c.error));
        EXPECT_EQ(stored(c.shopBanned ? customer.id : shop.id), c.status == 200 ? 1 : 0);
    }
}

// A chat notice needs the conversation: a former member gets none. New-product notices still
// reach former members (the catalogue's recipients), within the hourly budget below.
TEST_F(NotifyAbuse, ChatNoticesReachOnlyActiveMembers)
{
    const Reply r = notify(shop, former.id, "new_message", {{"route", "/customer/messages/chat"}});
    EXPECT_EQ(r.status, 403) << r.body.constData();
    EXPECT_EQ(errorOf(r), "not_member");
    EXPECT_EQ(stored(former.id), 0);
    EXPECT_EQ(notify(shop, former.id, "new_product", {{"route", "/customer/catalog"}, {"productId", "p"}}).status, 200);
}

TEST_F(NotifyAbuse, OneSenderReachesOneRecipientThirtyTimesAnHour)
{
    struct Case
    {
        const char *name;
        QList<QPair<QString, QJsonObject>> notices; // type and data, sent in turn
    };
    QList<QPair<QString, QJsonObject>> products, mixed;
    for (int i = 0; i < 40; ++i) {
        products.append({"new_product", {{"route", "/customer/catalog"}, {"shopId", "s"}, {"productId", QString::number(i)}}});
        mixed.append(i % 2 ? qMakePair(QStringLiteral("debt_request"), QJsonObject{{"route", "/customer/debts"}})
                           : qMakePair(QStringLiteral("order_ready"), QJsonObject{{"route", "/customer/orders"}}));
    }
    const Case cases[] = {{"new products with their own ids", products}, {"every type in turn", mixed}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The limit counts per clock hour on the server: a burst that straddles the hour is
        // counted in two windows, each with its own thirty.
        const auto hour = [this] {
            return backend.sql(QStringLiteral("select extract(epoch from date_trunc('hour', now()))::bigint as h"))
                .at(0)[QStringLiteral("h")]
                .toInteger();
        };
        const qint64 startHour = hour();
        int passed = 0;
        QString firstRefusal;
        for (const auto &[type, data] : c.notices) {
            const Reply r = notify(shop, customer.id, type, data);
            if (r.status == 200)
                ++passed;
            else if (firstRefusal.isEmpty())
                firstRefusal = errorOf(r) + QLatin1Char('/') + QString::number(r.status);
        }
        EXPECT_EQ(stored(customer.id), passed);
        if (hour() != startHour) {
            EXPECT_GE(passed, 30) << "the burst straddled the hour";
            continue;
        }
        EXPECT_EQ(passed, 30);
        EXPECT_EQ(firstRefusal, "rate_limited/429");
    }
    // Another recipient has a budget of its own.
    backend.sql(QStringLiteral("UPDATE public.shop_customers SET is_active = true WHERE customer_id = $1"), {former.id});
    EXPECT_EQ(notify(shop, former.id, "debt_request", {{"route", "/customer/debts"}}).status, 200);
}

// A conversation spends the chat's budget only: past it the chat notices are refused, while a
// credit-book request, an order's news and a debt answer still land, both ways. A run of new
// products leaves the order news alone too.
TEST_F(NotifyAbuse, ChatAndProductsHaveBudgetsOfTheirOwn)
{
    struct Notice
    {
        QString type;
        QJsonObject data;
    };
    const struct
    {
        const char *name;
        bool fromShop;
        Notice flood;        // sent 35 times (a numbered productId each)
        QList<Notice> after; // each must still be stored
    } cases[] = {
        {"a customer's chat, then a credit request and an order",
         false,
         {"new_message", {{"route", "/shop/messages"}}},
         {{"credit_open_request", {{"route", "/shop/clients"}}},
          {"new_order", {{"route", "/shop/orders"}, {"order_id", "o1"}, {"highlightOrderId", "o1"}}},
          {"debt_approved", {{"route", "/shop/clients"}}}}},
        {"a shop's chat, then an order's news",
         true,
         {"new_message", {{"route", "/customer/messages/chat"}, {"shop_id", "s"}, {"shop_name", "n"}}},
         {{"order_preparing", {{"route", "/customer/orders"}, {"order_id", "o1"}}},
          {"credit_opened", {{"route", "/customer/debts"}, {"shopId", "s"}}}}},
        {"a shop's new products, then an order's news",
         true,
         {"new_product", {{"route", "/customer/catalog"}, {"shopId", "s"}}},
         {{"order_ready", {{"route", "/customer/orders"}, {"order_id", "o1"}}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const testsupport::TestUser &sender = c.fromShop ? shop : customer;
        const QString recipient = c.fromShop ? customer.id : shop.id;
        const qint64 startHour = hour();
        int refused = 0;
        for (int i = 0; i < 35; ++i) {
            QJsonObject data = c.flood.data;
            if (c.flood.type == QLatin1String("new_product"))
                data.insert("productId", QString::number(i));
            const Reply r = notify(sender, recipient, c.flood.type, data);
            if (r.status == 429)
                ++refused;
            else
                EXPECT_EQ(r.status, 200) << r.body.constData();
        }
        // Thirty an hour, counted per clock hour on the server.
        if (hour() == startHour)
            EXPECT_EQ(refused, 5);
        const int flooded = stored(recipient);
        EXPECT_EQ(flooded, 35 - refused);
        for (const Notice &n : c.after) {
            const Reply r = notify(sender, recipient, n.type, n.data);
            EXPECT_EQ(r.status, 200) << n.type.toStdString() << ": " << r.body.constData();
            EXPECT_EQ(backend
                          .sql(QStringLiteral("SELECT count(*)::int AS n FROM public.notifications "
                                              "WHERE user_id = $1 AND type = $2"),
                               {recipient, n.type})
                          .at(0)[QStringLiteral("n")]
                          .toInt(),
                      1)
                << n.type.toStdString();
        }
        // The flood's own budget stays spent.
        if (refused > 0)
            EXPECT_EQ(notify(sender, recipient, c.flood.type, c.flood.data).status, 429);
        EXPECT_EQ(stored(recipient), flooded + int(c.after.size()));
    }
}

} // namespace

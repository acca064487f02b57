// Conversations over the last 24 hours, marking read, sending with its notice, and the shop log.
// The program runs with TZ=Asia/Dubai: a zone-less time would move the window by four hours.
#include "customer_fixture.h"

#include <QJsonObject>
#include <QTest>

namespace customertest {
namespace {

class CustomerChatTest : public CustomerControllerTest
{
protected:
    // `secondsAgo` before the manual clock's now, as the database stores it.
    void message(const QString &shop, const QString &sender, int secondsAgo, bool read = false)
    {
        su(QStringLiteral(
               "insert into messages (shop_id, customer_id, sender_id, content, created_at, read_at) "
               "values ($1, $2, $3, 'm', $4::timestamptz - make_interval(secs => $5::int), "
               "case when $6::boolean then now() end)"),
           {shop, customer.id, sender, clock.now().toUTC().toString(Qt::ISODateWithMs), secondsAgo, read});
    }
};

TEST_F(CustomerChatTest, ConversationsHoldTheNewestMessagePerShopWithinADay)
{
    message(shopA.id, shopA.id, 3600);
    message(shopA.id, shopA.id, 7200);
    message(shopA.id, customer.id, 60); // own: never unread
    message(shopB.id, shopB.id, 600, true);
    message(shopA.id, shopA.id, 86401); // a day and a second old
    InspectableCustomerController *c = idleController();
    servicetest::await(c->loadConversations());
    ASSERT_EQ(c->conversations().size(), 2);
    EXPECT_EQ(c->conversations().at(0).shopId(), shopA.id);
    EXPECT_EQ(c->conversations().at(0).senderId(), customer.id);
    EXPECT_EQ(c->conversations().at(1).shopId(), shopB.id);
    EXPECT_EQ(c->unreadCount(), 2);
    EXPECT_EQ(servicetest::await(c->getChatMessages(shopA.id)).size(), 3);

    servicetest::await(c->markChatRead(shopA.id));
    EXPECT_EQ(c->unreadCount(), 0);
    EXPECT_EQ(
        one(QStringLiteral("select count(*) from messages where sender_id = '{U}' and read_at is not null")),
        QStringLiteral("0"));
    // Written with its offset: the stored instant is the clock's, not four hours off.
    const QString drift =
        one(QStringLiteral("select max(abs(extract(epoch from read_at - '%1'::timestamptz))) "
                           "from messages where read_at is not null and shop_id = '{A}'")
                .arg(clock.now().toUTC().toString(Qt::ISODateWithMs)));
    EXPECT_LT(drift.toDouble(), 60.0) << drift.toStdString();
}

TEST_F(CustomerChatTest, SendingNotifiesTheImageTextAndABlockRefusesSilently)
{
    InspectableCustomerController *c = idleController();
    const QString image = testsupport::Backend::instance().url().toString() +
                          QStringLiteral("/storage/v1/object/public/message-images/p.png");
    servicetest::await(c->sendMessage(shopA.id, QStringLiteral("voici"), image));
    EXPECT_EQ(one(QStringLiteral("select content || ' ' || image_url from messages")),
              QStringLiteral("voici ") + image);
    ASSERT_TRUE(waitFor([&] { return notificationsOf(shopA.id).size() == 1; }));
    const QJsonObject note = notificationsOf(shopA.id).at(0).toObject();
    EXPECT_EQ(note[QStringLiteral("type")].toString(), QStringLiteral("new_message"));
    const QString body = note[QStringLiteral("body")].toString();
    EXPECT_TRUE(body.endsWith(QStringLiteral(" a envoyé une image")) ||
                body.endsWith(QStringLiteral(" أرسل صورة")))
        << body.toStdString();
    EXPECT_EQ(note[QStringLiteral("data")].toObject(),
              (QJsonObject{{QStringLiteral("route"), QStringLiteral("/shop/messages")}}));

    su(QStringLiteral("insert into conversation_blocks (shop_id, customer_id) values ('{A}', '{U}')"));
    EXPECT_THROW(servicetest::await(c->sendMessage(shopA.id, QStringLiteral("encore"))), std::exception);
    servicetest::settle(client.get()); // a notice would be in flight by now
    EXPECT_EQ(notificationsOf(shopA.id).size(), 1);
}

// The shop log is read whole or not at all: a part the gateway refuses fails the log, never
// leaves a history without it.
TEST_F(CustomerChatTest, AShopLogWithAPartThatCannotBeReadFails)
{
    su(QStringLiteral(
        "insert into debts (customer_id, shop_id, amount, description) values ('{U}', '{A}', 30, "
        "'manual_debt');"
        "insert into payment_proofs (shop_id, customer_id, type, bank, image_url, amount) values "
        "('{A}', '{U}', 'debt', 'sedad', 'u', 10);"
        "insert into orders (shop_id, customer_id, status, total) values ('{A}', '{U}', 'completed', 5);"
        "insert into customer_logs (shop_id, customer_id, type) values ('{A}', '{U}', 'credit_enabled');"
        "insert into debts (customer_id, shop_id, amount) values ('{U}', '{B}', 99)"));
    InspectableCustomerController *c = idleController();
    CustomerShopLog log = servicetest::await(c->getShopLog(shopA.id));
    EXPECT_EQ(log.debts.size(), 1);
    EXPECT_EQ(log.payments.size(), 1);
    EXPECT_EQ(log.orders.size(), 1);
    ASSERT_EQ(log.logs.size(), 1);
    EXPECT_EQ(log.logs.at(0).type(), QStringLiteral("credit_enabled"));

    for (const char *table :
         {"public.debts", "public.payment_proofs", "public.orders", "public.customer_logs"}) {
        SCOPED_TRACE(table);
        su(QStringLiteral("revoke select on %1 from authenticated").arg(QLatin1String(table)));
        EXPECT_THROW(servicetest::await(c->getShopLog(shopA.id)), std::exception);
        su(QStringLiteral("grant select on %1 to authenticated").arg(QLatin1String(table)));
    }
    log = servicetest::await(c->getShopLog(shopA.id));
    EXPECT_EQ(log.debts.size(), 1);
    EXPECT_EQ(log.orders.size(), 1);
}

} // namespace
} // namespace customertest

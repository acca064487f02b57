// The conversation operations of the shop controller against the real gateway.
#include "app_harness.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "shop_chat_fixture.h"

#include <QJsonObject>

namespace chattest {
namespace {

using ChatControllerTest = shoptest::ShopControllerTest;

// The stamp must touch only what this customer wrote and the shop has not yet read. The four rows
// differ in one respect each: plain unread, already stamped, written by the shop, and from another
// customer.
TEST_F(ChatControllerTest, ReadStampSparesOwnAndStampedMessagesThenConversationsReload)
{
    ShopController *shop = startController();
    su(QStringLiteral("insert into messages (shop_id, customer_id, sender_id, content, read_at) values"
                      " ('{A}', '{U}', '{U}', 'unread', null),"
                      " ('{A}', '{U}', '{U}', 'stamped', '2020-01-01T00:00:00Z'),"
                      " ('{A}', '{U}', '{A}', 'own', null),"
                      " ('{A}', '{S}', '{S}', 'other customer', null)"));
    // Emptied by hand, so the two conversations found at the end must come from a reload. Three of
    // the messages belong to customer U and one to S, which makes two conversations, not four.
    shop->conversations = QList<MessageModel>();
    servicetest::await(shop->markChatRead(customer.id));
    const QJsonArray rows = su(QStringLiteral("select content, read_at::text as read_at from messages"));
    // Keyed by content, so row order doesn't matter. A null read_at turns into an empty string, so
    // an empty value below means no stamp.
    QHash<QString, QString> stamps;
    for (const QJsonValue &row : rows)
        stamps.insert(row[QStringLiteral("content")].toString(), row[QStringLiteral("read_at")].toString());
    EXPECT_FALSE(stamps.value(QStringLiteral("unread")).isEmpty());
    EXPECT_TRUE(stamps.value(QStringLiteral("stamped")).startsWith(QLatin1String("2020-01-01")));
    EXPECT_TRUE(stamps.value(QStringLiteral("own")).isEmpty());
    EXPECT_TRUE(stamps.value(QStringLiteral("other customer")).isEmpty());
    // A live reload started meanwhile may supersede this one; either stores both conversations.
    EXPECT_TRUE(waitFor([&] { return shop->conversations().size() == 2; }));
}

TEST_F(ChatControllerTest, AFailedStampReloadsNothing)
{
    ShopController *shop = startController();
    su(QStringLiteral("insert into messages (shop_id, customer_id, sender_id, content) values"
                      " ('{A}', '{U}', '{U}', 'hello')"));
    // The insert's own live reload lands first, or it would fill the list after the failure.
    ASSERT_TRUE(waitFor([&] { return shop->conversations().size() == 1; }));
    // With the list emptied after the live reload has landed, any entry found after the failure
    // would come from a reload that should not have run.
    shop->conversations = QList<MessageModel>();
    // Not a customer id the database can read: the update is refused.
    EXPECT_ANY_THROW(servicetest::await(shop->markChatRead(QStringLiteral("not-a-uuid"))));
    EXPECT_TRUE(shop->conversations().isEmpty());
}

// A chat picture's address in this backend's storage.
QString chatImage()
{
    // Taken from the running backend on each call, so the address sent and the address expected
    // agree wherever that backend listens.
    return testsupport::Backend::instance().url().toString() +
           QStringLiteral("/storage/v1/object/public/message-images/y.jpg");
}

TEST_F(ChatControllerTest, SendWritesBothKeysAndTellsTheCustomer)
{
    // Set before sending, because the notification's title and the image text are expected in
    // French.
    useLanguage(QStringLiteral("fr"));
    ShopController *shop = startController();
    // One message has only text and the next only a picture; the key left out must be stored as
    // null, not as an empty string.
    servicetest::await(shop->sendMessage(customer.id, QStringLiteral("Bonjour")));
    servicetest::await(shop->sendMessage(customer.id, std::nullopt, chatImage()));
    const QJsonArray rows =
        su(QStringLiteral("select sender_id::text as sender, content, image_url from messages"
                          " where shop_id = '{A}' and customer_id = '{U}' order by created_at"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][QStringLiteral("sender")].toString(), shopA.id);
    EXPECT_EQ(rows[0][QStringLiteral("content")].toString(), QStringLiteral("Bonjour"));
    EXPECT_TRUE(rows[0][QStringLiteral("image_url")].isNull());
    EXPECT_TRUE(rows[1][QStringLiteral("content")].isNull());
    EXPECT_EQ(rows[1][QStringLiteral("image_url")].toString(), chatImage());
    // Notices arrive some time after the send returns, so they are waited for. Their order isn't
    // relied on: the bodies are sorted, which puts "Alpha a envoyé une image" before "Bonjour".
    const QJsonArray notes = waitForNotifications(customer.id, 2);
    ASSERT_EQ(notes.size(), 2);
    QStringList bodies;
    for (const QJsonValue &note : notes) {
        EXPECT_EQ(note[QStringLiteral("type")].toString(), QStringLiteral("new_message"));
        EXPECT_EQ(note[QStringLiteral("title")].toString(), QStringLiteral("Nouveau message"));
        // Compares the whole object, so an extra key fails as well as a missing one.
        EXPECT_EQ(note[QStringLiteral("data")].toObject(),
                  (QJsonObject{{QStringLiteral("route"), QStringLiteral("/customer/messages/chat")},
                               {QStringLiteral("shop_id"), shopA.id},
                               {QStringLiteral("shop_name"), QStringLiteral("Alpha")}}));
        bodies.append(note[QStringLiteral("body")].toString());
    }
    bodies.sort();
    EXPECT_EQ(bodies, (QStringList{QStringLiteral("Alpha a envoyé une image"), QStringLiteral("Bonjour")}));
}

TEST_F(ChatControllerTest, AnImageWithTheShopNotLoadedNamesNobody)
{
    // The leading space is expected: the shop's name is empty, and the rest of the phrase stays as
    // it is.
    const QList<QPair<QString, QString>> cases{{QStringLiteral("fr"), QStringLiteral(" a envoyé une image")},
                                               {QStringLiteral("ar"), QStringLiteral(" أرسل صورة")}};
    for (const auto &[language, body] : cases) {
        // Clears the notice of the previous language, which would otherwise satisfy the wait for
        // one notice at once.
        su(QStringLiteral("delete from notifications"));
        useLanguage(language);
        // Built directly instead of through startController, so no shop has been loaded when the
        // message is sent.
        ShopController shop(testsupport::appClient());
        ASSERT_FALSE(shop.shop());
        servicetest::await(shop.sendMessage(customer.id, std::nullopt, chatImage()));
        const QJsonArray notes = waitForNotifications(customer.id, 1);
        ASSERT_EQ(notes.size(), 1) << language.toStdString();
        EXPECT_EQ(notes[0][QStringLiteral("body")].toString(), body) << language.toStdString();
    }
}

TEST_F(ChatControllerTest, AFailedInsertNotifiesNobody)
{
    ShopController *shop = startController();
    // A block that still has an hour to run makes the database refuse the customer's message, so
    // the send fails at the insert.
    su(QStringLiteral("insert into conversation_blocks (shop_id, customer_id, blocked_until) values"
                      " ('{A}', '{U}', now() + interval '1 hour')"));
    EXPECT_ANY_THROW(servicetest::await(shop->sendMessage(customer.id, QStringLiteral("hi"))));
    // A stranger's notice proves the pipe is live before the absence is read.
    servicetest::await(shop->sendMessage(stranger.id, QStringLiteral("ping")));
    waitForNotifications(stranger.id, 1);
    EXPECT_TRUE(notificationsOf(customer.id).isEmpty());
    // Counts customer U's messages alone, so the ping to the stranger doesn't disturb the zero.
    EXPECT_EQ(one(QStringLiteral("select count(*) from messages where customer_id = '{U}'")),
              QStringLiteral("0"));
}

} // namespace
} // namespace chattest

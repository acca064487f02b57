#include "shop_chat_fixture.h"

#include "app_harness.h"

#include "presentation/controllers/session/session.h"
#include "presentation/screens/shop/shop_chat_screen.h"
#include "presentation/screens/shop/shop_messages_screen.h"
#include "presentation/screens/shop/shop_orders_screen.h"
#include "presentation/screens/shop/shop_payments_screen.h"

#include "kit/router.h"

#include <QImage>
#include <QLabel>

namespace chattest {

void ShopChatTest::SetUp()
{
    ShopScreensTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    platform::install<platform::FileDialog>(files);
    // The factories capture the fixture and call session() when a route is opened, not here, so
    // each screen gets the session of that moment.
    QList<kit::RoutePage> pages{{QStringLiteral("/shop/messages"),
                                 [this](const QVariant &a) { return new ShopMessagesScreen(session(), a); },
                                 {},
                                 {}},
                                {QStringLiteral("/shop/messages/chat"),
                                 [this](const QVariant &a) { return new ShopChatScreen(session(), a); },
                                 {},
                                 {}},
                                {QStringLiteral("/shop/payments"),
                                 [this](const QVariant &a) { return new ShopPaymentsScreen(session(), a); },
                                 {},
                                 {}},
                                {QStringLiteral("/shop/orders"),
                                 [this](const QVariant &a) { return new ShopOrdersScreen(session(), a); },
                                 {},
                                 {}}};
    for (const char *name : {"/home", "/shop/dashboard", "/shop/stock", "/shop/clients", "/shop/debts",
                             "/shop/sell", "/shop/pos"})
        pages.append(testsupport::standIn(QString::fromLatin1(name)));
    router.setPages(pages);
    openOnly(QStringLiteral("/home"));
}

void ShopChatTest::TearDown()
{
    ShopScreensTest::TearDown();
}

// Values are filled in two steps: arg() puts the ids or marks such as {A} into the text, then
// fill() resolves the marks. Content, image and age travel as parameters, so quotes in a message
// need no escaping.
QString ShopChatTest::message(const QString &sender, const QString &content, int minutesAgo,
                              const QString &image, const QString &shop, const QString &customer)
{
    const QString query =
        QStringLiteral("insert into messages (shop_id, customer_id, sender_id, content, image_url,"
                       " created_at) values ('%1', '%2', '%3', nullif($1, ''), nullif($2, ''),"
                       " now() - make_interval(mins => $3)) returning id::text as id")
            .arg(shop, customer, sender);
    return backend.sql(fill(query), {content, image, minutesAgo})
        .at(0)
        .toObject()
        .value(QStringLiteral("id"))
        .toString();
}

// The file lies in the fixture's temporary directory and disappears with it, so the path must not
// be used after the test.
QString ShopChatTest::writePhoto()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    image.save(path);
    return path;
}

} // namespace chattest

// The list of the shop's conversations.
#include "shop_chat_fixture.h"

#include "widget_test_support.h"

#include "presentation/screens/shop/shop_bottom_nav.h"
#include "presentation/screens/shop/shop_chat_bubble.h"
#include "presentation/screens/shop/shop_chat_screen.h"
#include "presentation/screens/shop/shop_messages_screen.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/back_header.h"

#include "kit/lazy_list.h"

#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace chattest {
namespace {

using MessagesScreenTest = ShopChatTest;

// Holds what a conversation row displays, copied out of its labels, so it stays valid when the
// list rebuilds its widgets.
struct Row
{
    QString title, preview, time;
};

// Reads the rows from the top and stops at the first one whose widget is not built. The result can
// thus be shorter than the row count, which is why callers check its size before indexing.
QList<Row> rowsOf(ShopMessagesScreen *screen)
{
    QList<Row> rows;
    for (int i = 0; i < screen->list()->rowCount(); ++i) {
        QWidget *row = screen->list()->rowWidget(i);
        if (!row)
            break;
        // The preview is taken from the label's fullText property instead of text(), so the
        // comparison does not depend on how much of it the label displays.
        rows.append(
            {row->findChild<QLabel *>(QStringLiteral("conversationTitle"))->text(),
             row->findChild<QLabel *>(QStringLiteral("conversationPreview"))->property("fullText").toString(),
             row->findChild<QLabel *>(QStringLiteral("conversationTime"))->text()});
    }
    return rows;
}

TEST(ShopMessagesText, ClockTimeIsLocal)
{
    // The program runs at UTC+4.
    const QList<QPair<QString, QString>> cases{
        {QStringLiteral("2025-03-05T09:05:00+00:00"), QStringLiteral("13:05")},
        {QStringLiteral("2025-03-05T23:59:59Z"), QStringLiteral("3:59")},
        {QStringLiteral("2025-03-05T20:30:00+00:00"), QStringLiteral("0:30")},
        {QStringLiteral("2025-03-05T01:00:00+05:00"), QStringLiteral("0:00")}};
    // At UTC+4, 09:05 becomes 13:05, and 23:59:59 becomes 3:59 of the next day: the hour has no
    // leading zero and the seconds are dropped, not rounded. The last stamp carries its own
    // offset: 01:00 at +05:00 is 20:00 UTC, hence 0:00.
    for (const auto &[stamp, shown] : cases) {
        // Built from a row map so that the stamp is parsed the way a stored message's is. The ids
        // are fillers; only created_at matters here.
        const MessageModel message =
            MessageModel::fromMap({{QStringLiteral("id"), QStringLiteral("m")},
                                   {QStringLiteral("shop_id"), QStringLiteral("s")},
                                   {QStringLiteral("customer_id"), QStringLiteral("c")},
                                   {QStringLiteral("sender_id"), QStringLiteral("c")},
                                   {QStringLiteral("created_at"), stamp}});
        EXPECT_EQ(ShopMessagesScreen::clockTime(message.createdAt()), shown) << stamp.toStdString();
    }
}

// Six messages of three customers must give three rows, ordered by the newest message of each: 50,
// 55 and 70 minutes old.
TEST_F(MessagesScreenTest, NewestConversationFirstWithItsPreviewAndTitle)
{
    su(QStringLiteral("update users set name = 'Sara' where id = '{S}'"));
    const testsupport::TestUser gone =
        backend.createUser(QStringLiteral("customer"), QStringLiteral("buyer_gone"));
    // U: 60 and 50 minutes ago; S: 55 minutes ago, newest by the shop with text and an image.
    message(QStringLiteral("{U}"), QStringLiteral("old"), 60);
    message(QStringLiteral("{U}"), QString(), 50, QStringLiteral("http://127.0.0.1:9/img/u.jpg"));
    message(QStringLiteral("{S}"), QStringLiteral("from Sara"), 56);
    // Sent by the shop and carrying both a text and a picture. It is newer than Sara's own message
    // at 56 minutes, so it supplies her preview, and the text is preferred to the word for an
    // image.
    message(QStringLiteral("{A}"), QStringLiteral("shop reply"), 55, QStringLiteral("http://127.0.0.1:9/img/a.jpg"),
            QStringLiteral("{A}"), QStringLiteral("{S}"));
    // A customer who left, and a conversation older than a day.
    message(gone.id, QStringLiteral("bye"), 70, {}, QStringLiteral("{A}"), gone.id);
    // 60 * 25 minutes is 25 hours. The message belongs to a customer who has newer ones, so it
    // must neither add a row nor replace the preview taken from the image sent 50 minutes ago.
    message(QStringLiteral("{U}"), QStringLiteral("ancient"), 60 * 25, {}, QStringLiteral("{A}"),
            QStringLiteral("{U}"));
    servicetest::await(controller->loadClients());
    push(QStringLiteral("/shop/messages"));
    auto *view = screen<ShopMessagesScreen>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitFor([&] { return view->list()->rowCount() == 3; }));
    QCoreApplication::processEvents();
    const QList<Row> rows = rowsOf(view);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].title, QStringLiteral("Ali"));
    // The camera is a sign of the icon font beside the word, not an emoji the fonts lack.
    EXPECT_EQ(rows[0].preview, QStringLiteral("Image"));
    const QString signName = QStringLiteral("conversationImageSign");
    const QLabel *sign = view->list()->rowWidget(0)->findChild<QLabel *>(signName);
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->property("glyph").toInt(), int(MaterialIcon::photoCamera));
    EXPECT_FALSE(sign->pixmap().isNull());
    // This conversation's newest message does have a picture, but with a text beside it. The sign
    // goes with a picture sent alone.
    EXPECT_EQ(view->list()->rowWidget(1)->findChild<QLabel *>(signName), nullptr)
        << "a text message has no sign";
    EXPECT_EQ(rows[1].title, QStringLiteral("Sara"));
    EXPECT_EQ(rows[1].preview, QStringLiteral("shop reply"));
    // This customer has no name to show, and the title stays empty rather than taking a
    // substitute.
    EXPECT_EQ(rows[2].title, QString());
    EXPECT_EQ(rows[2].preview, QStringLiteral("bye"));
    // No tab is marked as current on this screen.
    EXPECT_EQ(view->bottomNav()->currentIndex(), -1);
    shot(QStringLiteral("shop_messages_fr"));
    language(QStringLiteral("ar"));
    push(QStringLiteral("/shop/messages"));
    // The screen is looked up inside the condition, as the second push puts another one in place
    // of the one held in view.
    ASSERT_TRUE(waitFor([&] { return screen<ShopMessagesScreen>()->list()->rowCount() == 3; }));
    shot(QStringLiteral("shop_messages_ar"));
}

TEST_F(MessagesScreenTest, ATapOpensTheChatWithTheShownName)
{
    message(QStringLiteral("{U}"), QStringLiteral("hello"), 5);
    servicetest::await(controller->loadClients());
    push(QStringLiteral("/shop/messages"));
    auto *view = screen<ShopMessagesScreen>();
    // Waits for the row's widget and not just for the row count, because the widget is what gets
    // clicked.
    ASSERT_TRUE(waitFor([&] { return view->list()->rowWidget(0) != nullptr; }));
    click(view->list()->rowWidget(0));
    ASSERT_TRUE(waitFor([&] { return screen<ShopChatScreen>() != nullptr; }));
    // Both arguments of the route are checked: the id that selects the conversation, and the name,
    // which the header takes from the row that was tapped.
    EXPECT_EQ(screen<ShopChatScreen>()->customerId(), customer.id);
    EXPECT_EQ(screen<ShopChatScreen>()->header()->title(), QStringLiteral("Ali"));
}

TEST_F(MessagesScreenTest, AMarkupNameAndMessageShowAsWritten)
{
    // What a customer may store (the backend takes < and >): a name naming a picture by path (a
    // tall one here: drawn, it could not pass for a line; /dev/zero elsewhere) and a message of
    // nested tables, which its sender can neither edit nor delete.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Drawn as a picture it would make a label about 600 high, far over the 200 allowed below,
    // while a line of plain text stays well under it.
    QImage tall(20, 600, QImage::Format_RGB32);
    tall.fill(Qt::red);
    ASSERT_TRUE(tall.save(dir.filePath(QStringLiteral("tall.png"))));
    const QString picture = QStringLiteral("<img src=\"%1\">").arg(dir.filePath(QStringLiteral("tall.png")));
    // Eight tables, one inside the other, around a single "x". The opening and closing parts are
    // repeated equally often, so the markup is well formed and would be laid out if the label took
    // it as rich text.
    const QString tables = QStringLiteral("<table><tr><td>").repeated(8) + QStringLiteral("x") +
                           QStringLiteral("</td></tr></table>").repeated(8);
    su(QStringLiteral("update users set name = '%1' where id = '{U}'").arg(picture));
    message(QStringLiteral("{U}"), tables, 5);
    servicetest::await(controller->loadClients());
    push(QStringLiteral("/shop/messages"));
    auto *view = screen<ShopMessagesScreen>();
    ASSERT_TRUE(waitFor([&] { return view->list()->rowWidget(0) != nullptr; }));
    QCoreApplication::processEvents();
    const QList<Row> rows = rowsOf(view);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].title, picture);
    EXPECT_EQ(rows[0].preview, tables);
    for (const char *name : {"conversationTitle", "conversationPreview", "conversationTime"}) {
        const auto *label = view->list()->rowWidget(0)->findChild<QLabel *>(QLatin1String(name));
        // A QLabel's default format is AutoText, which guesses from the contents and would take
        // these strings for rich text. The format has to be set to plain explicitly.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
        EXPECT_LT(label->sizeHint().height(), 200) << name << ": nothing drawn, one line";
    }

    click(view->list()->rowWidget(0));
    ASSERT_TRUE(waitFor([&] { return screen<ShopChatScreen>() != nullptr; }));
    ShopChatScreen *chat = screen<ShopChatScreen>();
    EXPECT_EQ(chat->header()->title(), picture);
    // The header is there at once, but bubbles appear only after the messages are loaded and the
    // list has built their rows.
    ASSERT_TRUE(waitFor([&] { return !chat->findChildren<ShopChatBubble *>().isEmpty(); }));
    const ShopChatBubble *bubble = chat->findChildren<ShopChatBubble *>().constFirst();
    ASSERT_NE(bubble->textLabel(), nullptr);
    EXPECT_EQ(bubble->textLabel()->textFormat(), Qt::PlainText);
    // Looks for the markup within the label's text, so anything the bubble may add around the
    // message does not matter.
    EXPECT_TRUE(bubble->textLabel()->text().contains(tables));
    // Goes over all the labels of the chat, the header's included, so a name shown in some other
    // place is held to the same rule.
    for (const QLabel *label : chat->findChildren<QLabel *>()) {
        if (label->text().contains(QStringLiteral("<img")))
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
}

TEST_F(MessagesScreenTest, EmptyShowsTheTitleText)
{
    push(QStringLiteral("/shop/messages"));
    auto *view = screen<ShopMessagesScreen>();
    // Awaits a load of its own, so the zero below is the answer of a finished request and not the
    // state before the first one.
    servicetest::await(controller->loadConversations());
    QCoreApplication::processEvents();
    EXPECT_EQ(view->list()->rowCount(), 0);
    auto *empty = view->findChild<QWidget *>(QStringLiteral("messagesEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
}

} // namespace
} // namespace chattest

// The shop's chat with one customer: live rows, sending, images, reports, the read-only notice.
#include "shop_chat_fixture.h"

#include "widget_test_support.h"

#include "presentation/controllers/session/session.h"
#include "presentation/screens/shared/conversation_block_gate.h"
#include "presentation/screens/shared/conversation_view.h"
#include "presentation/screens/shop/shop_chat_bubble.h"
#include "presentation/screens/shop/shop_chat_report_dialog.h"
#include "presentation/screens/shop/shop_chat_screen.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/chat_composer.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "routes/route_arguments.h"

#include "kit/lazy_list.h"
#include "kit/overlay.h"

#include "supabase/client.h"
#include "supabase/realtime.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace chattest {
namespace {

// The list gives each row the height its bubble asks for at the list's width: a picture sent
// alone keeps its picture's height, as a text does its lines'.
TEST(ShopChatBubbleHeight, APictureAloneKeepsItsHeightInTheList)
{
    // A null content or image leaves its key out of the row instead of storing an empty string, so
    // the model is built as it is for a message that has no text or no picture.
    const auto message = [](const char *content, const char *image) {
        QJsonObject row{{"id", "m-1"},
                        {"shop_id", "s-1"},
                        {"customer_id", "c-1"},
                        {"sender_id", "c-1"},
                        {"created_at", "2026-03-01T10:00:00"}};
        if (content)
            row.insert("content", content);
        if (image)
            row.insert("image_url", image);
        return MessageModel::fromMap(row);
    };
    // The bounds are minimums, not exact heights: a bubble with a picture must ask for at least
    // 200, with or without text, while one line of text needs just 20. A picture whose height was
    // lost would fall under 200 and fail the first case.
    struct Case
    {
        const char *content;
        const char *image;
        int atLeast;
    } cases[] = {
        {nullptr, "http://127.0.0.1:9/p.png", 200},
        {"Bonjour", "http://127.0.0.1:9/p.png", 200},
        {"Bonjour", nullptr, 20},
    };
    for (const Case &c : cases) {
        const ShopChatBubble bubble(message(c.content, c.image), false, {}, {});
        // Asserted before measuring, because a height for a given width says something about the
        // row only if the bubble declares that its height depends on its width.
        ASSERT_TRUE(bubble.hasHeightForWidth());
        // Measured right after construction, with no turn of the event loop, so the height cannot
        // wait for the picture to arrive. A failure prints the case: "Bonjour image" for the
        // second one, "- image" for the first.
        EXPECT_GE(bubble.heightForWidth(480), c.atLeast)
            << (c.content ? c.content : "-") << (c.image ? " image" : "");
    }
}

// Adds the steps the chat tests share: opening the screen until its channel is live, reading the
// shown messages as plain strings, typing, and finding the report dialog and the row it writes.
class ChatScreenTest : public ShopChatTest
{
protected:
    // Returns with the chat open, its clients loaded and its channel joined, so a test can insert
    // rows straight away and expect them live. The checks here are EXPECT because gtest's ASSERT
    // macros need a function returning void; a test that depends on the pointer asserts it again.
    ShopChatScreen *openChat(const QString &name = QStringLiteral("Ali"))
    {
        // Loaded before the push, since the composer is shown only while the customer is among the
        // loaded clients; without this the chat would open with the read-only notice.
        servicetest::await(controller->loadClients());
        push(QStringLiteral("/shop/messages/chat"), QVariant::fromValue(ShopChatArgs{customer.id, name}));
        ShopChatScreen *chat = screen<ShopChatScreen>();
        EXPECT_NE(chat, nullptr);
        // A row written before the channel is joined could miss the live delivery, so the helper
        // waits for the joined state before handing the screen to the test.
        EXPECT_TRUE(waitFor([&] {
            return chat->channel() && chat->channel()->state() == supabase::RealtimeChannel::State::Joined;
        }));
        servicetest::settle(client.get());
        return chat;
    }
    // Gives the contents in the order the screen holds them, with "<image>" where a message has no
    // text. Comparing this one list checks order, count and duplicates together.
    QStringList texts(ShopChatScreen *chat) const
    {
        QStringList list;
        for (const MessageModel &message : chat->messages())
            list.append(message.content().value_or(QStringLiteral("<image>")));
        return list;
    }
    // Focuses the editor before typing, so the text goes in where a user's would. A test that
    // needs an empty field first clears it through setText().
    void type(ShopChatScreen *chat, const QString &text)
    {
        QPlainTextEdit *edit = chat->inputBar()->editor();
        edit->setFocus();
        typeText(edit, text);
    }
    // The reports row written last, or an empty object.
    QJsonObject lastReport()
    {
        // The target's id is cast to text so that it compares directly with the customer's id
        // string. Sorting by created_at and taking one row lets a test send several reports and
        // read back the latest.
        const QJsonArray rows =
            su(QStringLiteral("select reason, message_id, context, reporter_role, target_role,"
                              " target_user_id::text as target, context_snapshot from reports"
                              " order by created_at desc limit 1"));
        return rows.isEmpty() ? QJsonObject() : rows[0].toObject();
    }
    // Looks for a visible dialog, because one that was closed may still be a child of the window
    // until it is deleted, and a second report in the same test must not pick up the first one's
    // dialog. Null means none is shown, which makes it fit for polling.
    ShopChatReportDialog *reportDialog() const
    {
        for (auto *dialog : window->findChildren<ShopChatReportDialog *>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }
};

// Two rows come from the first load and the others from the channel, so both ways into the list
// are checked against the same order.
TEST_F(ChatScreenTest, LoadsSortedAndKeepsOnlyThisPairLive)
{
    // The third argument is the age in minutes: "first" at 30 is older than "second" at 20, so it
    // must come first.
    message(QStringLiteral("{U}"), QStringLiteral("first"), 30);
    message(QStringLiteral("{A}"), QStringLiteral("second"), 20);
    ShopChatScreen *chat = openChat();
    ASSERT_TRUE(waitFor([&] { return chat->messages().size() == 2; }));
    EXPECT_EQ(texts(chat), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    // Out of order by time, and rows of other pairs.
    message(QStringLiteral("{U}"), QStringLiteral("late"), 1);
    // Arrives after "late" but is 25 minutes old, so it belongs between the rows aged 30 and 20.
    // Appending by order of arrival would put it at the end.
    message(QStringLiteral("{U}"), QStringLiteral("between"), 25);
    // The strangers differ from this pair in one id each: the same customer with another shop,
    // then the same shop with another customer. A filter on just one of the two ids would let one
    // of them through.
    message(QStringLiteral("{U}"), QStringLiteral("other shop"), 0, {}, QStringLiteral("{B}"),
            QStringLiteral("{U}"));
    message(QStringLiteral("{S}"), QStringLiteral("other customer"), 0, {}, QStringLiteral("{A}"),
            QStringLiteral("{S}"));
    // The two loaded rows plus "late" and "between" make four. Reaching four does not yet show
    // that the strangers were left out, as they may still be on their way.
    ASSERT_TRUE(waitFor([&] { return chat->messages().size() == 4; }));
    // A row of this pair written after the strangers proves they had their chance to arrive.
    message(QStringLiteral("{U}"), QStringLiteral("marker"), 0);
    ASSERT_TRUE(waitFor([&] { return chat->messages().size() == 5; }));
    EXPECT_EQ(texts(chat),
              (QStringList{QStringLiteral("first"), QStringLiteral("between"), QStringLiteral("second"),
                           QStringLiteral("late"), QStringLiteral("marker")}));
    // The first load marked the customer's messages read.
    EXPECT_TRUE(waitFor([&] {
        // Polled, since the messages are marked read by a request of the screen's own that may end
        // after the rows are shown. The boolean comes back from the query as text.
        return one(QStringLiteral("select read_at is not null from messages where content = 'first'")) ==
               QLatin1String("true");
    }));
    shot(QStringLiteral("shop_chat_fr"));
}

// Puts the same row in twice while the order is awkward: once as a live insert during the first
// load, which reads it as well, and once more after it is shown. The feed has to recognise it as
// one message each time.
TEST_F(ChatScreenTest, ALiveMessageDuringTheFirstLoadShowsOnce)
{
    message(QStringLiteral("{U}"), QStringLiteral("first"), 20);
    const QString during = message(QStringLiteral("{U}"), QStringLiteral("during"), 10);
    // The row as the channel carries it: the same one the first load reads.
    const QList<MessageModel> stored = servicetest::await(controller->getChatMessages(customer.id));
    // The iterator points into the stored list, which stays unchanged to the end of the test, so
    // the same row can be delivered a second time further down.
    const auto row =
        std::find_if(stored.begin(), stored.end(), [&](const MessageModel &m) { return m.id() == during; });
    ASSERT_NE(row, stored.end());
    servicetest::await(controller->loadClients());
    // Pushed here rather than through openChat(), which waits for the channel to join and would
    // let the first load finish before the test can step in.
    push(QStringLiteral("/shop/messages/chat"), QVariant::fromValue(ShopChatArgs{customer.id, u"Ali"_s}));
    ShopChatScreen *chat = screen<ShopChatScreen>();
    ASSERT_NE(chat, nullptr);
    ConversationFeed *feed = chat->view()->feed();
    // The precondition of the whole test: if the load had already ended, the insert below would be
    // an ordinary live message and the overlap would not be tested.
    ASSERT_FALSE(feed->isLoaded());
    // Handed straight to the feed, so the overlap does not depend on how fast the channel
    // delivers.
    feed->apply(ChatChange{ChatChange::Kind::Insert, *row, during});
    ASSERT_TRUE(waitFor([&] {
        return feed->isLoaded() && chat->channel() &&
               chat->channel()->state() == supabase::RealtimeChannel::State::Joined;
    }));
    EXPECT_EQ(texts(chat), (QStringList{QStringLiteral("first"), QStringLiteral("during")}));
    // Delivered again once shown, then a new row: each once, one list row each.
    feed->apply(ChatChange{ChatChange::Kind::Insert, *row, during});
    // This row travels through the real channel. Waiting for it gives a wrongly repeated "during"
    // time to appear before the final comparison.
    message(QStringLiteral("{U}"), QStringLiteral("after"), 0);
    ASSERT_TRUE(waitFor([&] { return chat->messages().size() == 3; }));
    servicetest::settle(client.get());
    EXPECT_EQ(texts(chat),
              (QStringList{QStringLiteral("first"), QStringLiteral("during"), QStringLiteral("after")}));
    // Counted apart from the messages, because a repeated delivery could add a second row to the
    // list even where the messages hold the text once.
    EXPECT_EQ(chat->list()->rowCount(), 3);
}

// Follows one message through its stages: refused while blank, kept in the input while the request
// runs, removed once written, and shown when the channel brings the row back.
TEST_F(ChatScreenTest, SentTextLeavesTheInputOnlyOnceWrittenAndShowsWhenDelivered)
{
    ShopChatScreen *chat = openChat();
    type(chat, QStringLiteral("   "));
    click(chat->inputBar()->sendButton());
    // Lets work queued by the press run before the input and the table are checked, so that a
    // blank message sent by mistake has a chance to show.
    QCoreApplication::processEvents();
    EXPECT_EQ(chat->inputBar()->text(), QStringLiteral("   "));
    EXPECT_EQ(one(QStringLiteral("select count(*) from messages")), QStringLiteral("0"));

    // Removes the three spaces left from the refused attempt, so the exact comparison below sees
    // just " Salut ".
    chat->inputBar()->setText(QString());
    type(chat, QStringLiteral(" Salut "));
    click(chat->inputBar()->sendButton());
    // Checked straight after the press, while the request is still running: the disabled button
    // prevents a second send, and the text stays so that a failure would lose nothing.
    EXPECT_FALSE(chat->inputBar()->sendButton()->isEnabled());
    EXPECT_EQ(chat->inputBar()->text(), QStringLiteral(" Salut "));
    ASSERT_TRUE(waitFor([&] { return chat->inputBar()->text().isEmpty(); }));
    EXPECT_TRUE(chat->inputBar()->sendButton()->isEnabled());
    // A separate wait, because the input is cleared by the finished write while the bubble comes
    // from the live delivery.
    ASSERT_TRUE(waitFor([&] { return chat->messages().size() == 1; }));
    // The spaces around the word stay in the input until it is cleared but are cut from the
    // message: " Salut " is shown as "Salut".
    EXPECT_EQ(texts(chat), QStringList{QStringLiteral("Salut")});
    EXPECT_EQ(one(QStringLiteral("select count(*) from messages")), QStringLiteral("1"));
}

// Where a widget's bottom edge lies in the window.
int bottomInWindow(const QWidget *widget, const QWidget *window)
{
    // Maps the point just below the widget's last pixel row, so a widget 60 high at y 740 gives
    // 800 and compares equal to the height of an 800-high window. The widget must be a descendant
    // of the window, as mapTo() requires.
    return widget->mapTo(window, QPoint(0, widget->height())).y();
}

// Runs once in French and once in Arabic, so the geometry and the arrow are checked in both
// reading directions.
TEST_F(ChatScreenTest, TheComposerSitsOnTheWindowBottomGrowsUpwardAndSharesTheArrow)
{
    for (const char *code : {"fr", "ar"}) {
        SCOPED_TRACE(code);
        language(QString::fromLatin1(code));
        ShopChatScreen *chat = openChat();
        ASSERT_NE(chat, nullptr);
        // Layout requests are posted events. Delivering them now gives the widgets their final
        // geometry before anything is measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        ChatComposer *composer = chat->inputBar();
        ASSERT_TRUE(composer->isVisible());
        // No band under the composer: it ends where the window does, its field just above.
        EXPECT_EQ(bottomInWindow(composer, window.get()), window->height());
        // The field may end at most 8 pixels above the window's bottom, which leaves room for the
        // composer's own margin but not for an extra band.
        EXPECT_LE(window->height() - bottomInWindow(composer->editor(), window.get()), 8);
        const int oneLine = composer->height();

        // Two line breaks make three visible lines, so the composer has to become taller than the
        // one-line height measured before.
        composer->setText(QStringLiteral("un\ndeux\ntrois"));
        EXPECT_EQ(composer->visibleLines(), 3);
        // The new height arrives with a later layout pass, hence the wait. The bottom edge is then
        // compared again: taller with the same bottom means it grew upward.
        EXPECT_TRUE(waitFor([&] { return composer->height() > oneLine; })) << oneLine;
        EXPECT_EQ(bottomInWindow(composer, window.get()), window->height());
        // The list has to end at or above the composer's top edge, so it gives up the height the
        // composer takes instead of being covered by it.
        EXPECT_LE(bottomInWindow(chat->list(), window.get()), composer->mapTo(window.get(), QPoint()).y());
        shot(QStringLiteral("shop_chat_composer_") + QString::fromLatin1(code));

        // The customer's chat builds the same composer: the same arrow, the way the text reads.
        ChatComposer reference;
        // The reference has no parent to inherit a direction from, so it is set by hand; otherwise
        // the Arabic pass would compare arrows of opposite directions.
        reference.setLayoutDirection(chat->layoutDirection());
        EXPECT_TRUE(imagesLookAlike(composer->sendButton()->grab().toImage(),
                                    reference.sendButton()->grab().toImage()));
        composer->clear();
    }
}

TEST_F(ChatScreenTest, ABlockedConversationShowsTheErrorAndKeepsTheText)
{
    ShopChatScreen *chat = openChat();
    // Written after opening: the backend refuses the insert. The gate follows the block live and
    // may hide the composer at any moment, so the press does not depend on its being shown.
    chat->inputBar()->setText(QStringLiteral("bonjour"));
    su(QStringLiteral("insert into conversation_blocks (shop_id, customer_id, blocked_until) values"
                      " ('{A}', '{U}', now() + interval '1 hour')"));
    // Cleared after the block is written, so the first notice recorded from here on answers the
    // press.
    bars.clear();
    // QAbstractButton::click() works on a hidden button too, provided it is enabled, which is what
    // the race with the gate calls for.
    chat->inputBar()->sendButton()->click();
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.last().first, AppSnackbar::Kind::Error);
    EXPECT_FALSE(bars.last().second.isEmpty());
    // The refused text is still there and the button is enabled again, so the shop can retry
    // without typing it a second time.
    EXPECT_EQ(chat->inputBar()->text(), QStringLiteral("bonjour"));
    EXPECT_TRUE(chat->inputBar()->sendButton()->isEnabled());
}

TEST_F(ChatScreenTest, TheImageLimitCountsEveryImageInTheList)
{
    // Images alternate between the two sides: the customer sends five (even numbers) and the shop
    // four (odd numbers). A count of the shop's own pictures alone would still be far from the
    // limit when the tenth arrives.
    for (int i = 0; i < 9; ++i)
        message(i % 2 ? QStringLiteral("{A}") : QStringLiteral("{U}"), QString(), 30 - i,
                QStringLiteral("http://127.0.0.1:9/img/%1.jpg").arg(i));
    ShopChatScreen *chat = openChat();
    ASSERT_TRUE(waitFor([&] { return chat->messages().size() == 9; }));
    // Nine: the picker opens; cancelled, nothing happens.
    files->answer.reset();
    bars.clear();
    click(chat->inputBar()->imageButton());
    // Counts how often the picker was opened, which shows that nine images still pass the limit
    // check.
    ASSERT_TRUE(waitFor([&] { return files->picks == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(bars.isEmpty());
    message(QStringLiteral("{U}"), QString(), 1, QStringLiteral("http://127.0.0.1:9/img/10.jpg"));
    // The limit is taken from the messages in the list, so the tenth image has to arrive there
    // before the button is pressed again.
    ASSERT_TRUE(waitFor([&] { return chat->messages().size() == 10; }));
    click(chat->inputBar()->imageButton());
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.last().second, QStringLiteral("Limite atteinte : 10 images par 24h"));
    // Still one: at ten images the press is refused before the picker opens, not after a file was
    // chosen.
    EXPECT_EQ(files->picks, 1);
}

TEST_F(ChatScreenTest, APickedImageIsUploadedThenSentAndAFailedPickSpeaks)
{
    ShopChatScreen *chat = openChat();
    files->answer = writePhoto();
    click(chat->inputBar()->imageButton());
    // Given a longer wait than the other steps, as the picture has to be uploaded, its message
    // written and the row delivered back.
    ASSERT_TRUE(waitFor([&] { return chat->messages().size() == 1; }, 15000));
    const MessageModel sent = chat->messages().first();
    // A picture sent alone has no content at all, rather than an empty text.
    EXPECT_FALSE(sent.content());
    ASSERT_TRUE(sent.imageUrl());
    EXPECT_FALSE(sent.imageUrl()->isEmpty());
    EXPECT_EQ(sent.senderId(), shopA.id);

    // A file of a refused type.
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    // Closing writes the buffered bytes to disk before the picker's answer is read. Both the name
    // and the contents are those of a text file.
    file.close();
    files->answer = text;
    bars.clear();
    click(chat->inputBar()->imageButton());
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.last().first, AppSnackbar::Kind::Error);
}

// The report flag's tip is the catalogue's, in the interface language, after a switch as well.
TEST_F(ChatScreenTest, TheReportFlagsTipIsInTheInterfaceLanguage)
{
    ShopChatScreen *chat = openChat();
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->flagButton()->toolTip(), QStringLiteral("Signaler"));
    // Goes to Arabic and back to French, so the tip must follow the language on each switch and
    // not just when the screen is first built.
    for (const auto &[code, tip] :
         {std::pair{"ar", QStringLiteral("إبلاغ")}, std::pair{"fr", QStringLiteral("Signaler")}}) {
        language(QString::fromLatin1(code));
        QCoreApplication::processEvents();
        // Looked up again after the switch, so the check does not rest on a pointer taken before
        // it.
        chat = screen<ShopChatScreen>();
        ASSERT_NE(chat, nullptr);
        EXPECT_EQ(chat->flagButton()->toolTip(), tip) << code;
    }
}

TEST_F(ChatScreenTest, ReportsTheConversationOrOneMessageInTheDialogsLanguage)
{
    // Ten minutes old against five for the shop's picture, so the customer's message is row 0 and
    // the shop's is row 1, both in the list and in the report's snapshot.
    const QString id = message(QStringLiteral("{U}"), QStringLiteral("insult"), 10);
    message(QStringLiteral("{A}"), QString(), 5, QStringLiteral("http://127.0.0.1:9/img/a.jpg"));
    ShopChatScreen *chat = openChat();
    ASSERT_TRUE(waitFor([&] { return chat->messages().size() == 2; }));

    // The flag: the whole conversation, in French.
    click(chat->flagButton());
    ASSERT_TRUE(waitFor([&] { return reportDialog() != nullptr; }));
    ShopChatReportDialog *dialog = reportDialog();
    // Sending stays closed until a reason is chosen, so a report cannot leave without one.
    EXPECT_FALSE(dialog->sendButton()->isEnabled());
    click(dialog->reasonRows().at(2));
    EXPECT_TRUE(dialog->sendButton()->isEnabled());
    shot(QStringLiteral("shop_chat_report_fr"));
    click(dialog->sendButton());
    ASSERT_TRUE(waitFor(
        [&] { return !bars.isEmpty() && bars.last().second == QStringLiteral("Signalement envoyé"); }));
    QJsonObject report = lastReport();
    EXPECT_EQ(report[QStringLiteral("reason")].toString(), QStringLiteral("Arnaque"));
    // A report of the whole conversation has no message to name, so this column holds "conv:"
    // followed by the customer's id. The long press further down stores the message's own id in
    // the same column.
    EXPECT_EQ(report[QStringLiteral("message_id")].toString(), QStringLiteral("conv:") + customer.id);
    EXPECT_EQ(report[QStringLiteral("context")].toString(), QStringLiteral("report_chat"));
    EXPECT_EQ(report[QStringLiteral("reporter_role")].toString(), QStringLiteral("shop"));
    EXPECT_EQ(report[QStringLiteral("target_role")].toString(), QStringLiteral("customer"));
    EXPECT_EQ(report[QStringLiteral("target")].toString(), customer.id);
    QJsonObject snapshot = report[QStringLiteral("context_snapshot")].toObject();
    EXPECT_TRUE(snapshot[QStringLiteral("reported_message_id")].isNull());
    EXPECT_EQ(snapshot[QStringLiteral("customer_name")].toString(), QStringLiteral("Ali"));
    const QJsonArray rows = snapshot[QStringLiteral("messages")].toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][QStringLiteral("sender")].toString(), QStringLiteral("customer"));
    EXPECT_EQ(rows[0][QStringLiteral("content")].toString(), QStringLiteral("insult"));
    EXPECT_FALSE(rows[0][QStringLiteral("has_image")].toBool());
    EXPECT_EQ(rows[1][QStringLiteral("sender")].toString(), QStringLiteral("shop"));
    // The array is const, so a missing key would read as undefined, not null. The check therefore
    // asks for the content key to be present and to hold null.
    EXPECT_TRUE(rows[1][QStringLiteral("content")].isNull());
    EXPECT_TRUE(rows[1][QStringLiteral("has_image")].toBool());

    // A long press on the customer's message, in Arabic; the shop's own has no long press.
    language(QStringLiteral("ar"));
    // Row widgets are built as the list needs them, so the top is scrolled into view before rows 0
    // and 1 are asked for theirs.
    chat->list()->scrollToRow(0);
    QCoreApplication::processEvents();
    auto *own = qobject_cast<ShopChatBubble *>(chat->list()->rowWidget(1));
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(own->hasLongPress());
    auto *theirs = qobject_cast<ShopChatBubble *>(chat->list()->rowWidget(0));
    ASSERT_NE(theirs, nullptr);
    const QPoint centre = theirs->card()->rect().center();
    QTest::mousePress(theirs->card(), Qt::LeftButton, {}, centre);
    // Moves the test's clock 10 ms past the long-press threshold instead of sleeping. It has to
    // happen between press and release, since a release before the threshold is a plain tap.
    clock.advance(std::chrono::milliseconds(ShopChatBubble::longPressMs + 10));
    QTest::mouseRelease(theirs->card(), Qt::LeftButton, {}, centre);
    ASSERT_TRUE(waitFor([&] { return reportDialog() != nullptr; }));
    dialog = reportDialog();
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("الإبلاغ عن المحادثة"));
    click(dialog->reasonRows().at(2));
    shot(QStringLiteral("shop_chat_report_ar"));
    click(dialog->sendButton());
    // The notices were not cleared, so the last one is still the French text until this report is
    // sent. Waiting for the Arabic wording tells the two apart.
    ASSERT_TRUE(
        waitFor([&] { return !bars.isEmpty() && bars.last().second == QStringLiteral("تم الإبلاغ"); }));
    report = lastReport();
    // The same third reason as before, stored this time in Arabic: the report keeps the text in
    // the language the dialog was shown in.
    EXPECT_EQ(report[QStringLiteral("reason")].toString(), QStringLiteral("احتيال أو نصب"));
    EXPECT_EQ(report[QStringLiteral("message_id")].toString(), id);
    EXPECT_EQ(report[QStringLiteral("context_snapshot")]
                  .toObject()[QStringLiteral("reported_message_id")]
                  .toString(),
              id);
}

TEST_F(ChatScreenTest, TheComposerFollowsTheClientsAndClosingUnsubscribes)
{
    ShopChatScreen *chat = openChat();
    EXPECT_TRUE(chat->inputBar()->isVisibleTo(chat));
    EXPECT_FALSE(chat->readOnlyNotice()->isVisibleTo(chat));
    // Removes the customer from the controller's list and leaves the database alone, which is why
    // loading the clients again brings the composer back.
    controller->clients.update([&](QList<ShopCustomerModel> &list) {
        list.removeIf([&](const ShopCustomerModel &c) { return c.customerId() == customer.id; });
    });
    // Checked without a wait, so the screen has to react within the update itself. isVisibleTo()
    // asks whether the widget would be shown along with the chat, whatever the state of the
    // window.
    EXPECT_FALSE(chat->inputBar()->isVisibleTo(chat));
    EXPECT_TRUE(chat->readOnlyNotice()->isVisibleTo(chat));
    shot(QStringLiteral("shop_chat_readonly_fr"));
    servicetest::await(controller->loadClients());
    EXPECT_TRUE(chat->inputBar()->isVisibleTo(chat));

    const QString topic = QStringLiteral("chat-shop-") + customer.id;
    // The subscription is confirmed first; otherwise its absence after leaving the screen would
    // prove nothing.
    EXPECT_TRUE(channelNames().contains(topic));
    openOnly(QStringLiteral("/home"));
    EXPECT_TRUE(waitFor([&] { return !channelNames().contains(topic); }));
}

// Message g is g times 15 seconds old, so the 200 rows span 50 minutes, with even numbers from the
// shop and odd ones from the customer. There is no expectation after the deletion: the test passes
// if destroying the screen in mid-scroll does not crash.
TEST_F(ChatScreenTest, AShownChatOnItsOwnIsDeletedWhileItsSideCanStillBuildBubbles)
{
    // More than a window holds: the scroll to the newest has rows left to build when it is cut short.
    su(QStringLiteral("insert into messages (shop_id, customer_id, sender_id, content, created_at)"
                      " select '{A}', '{U}', case when g % 2 = 0 then '{A}'::uuid else '{U}'::uuid end,"
                      " 'Message ' || g, now() - g * interval '15 seconds' from generate_series(1, 200) g"));
    servicetest::await(controller->loadClients());
    // Outside the navigator, as a window of its own.
    auto chat =
        std::make_unique<ShopChatScreen>(session(), QVariant::fromValue(ShopChatArgs{customer.id, u"Ali"_s}));
    // Without a parent the screen is a window of its own and the unique_ptr owns it. The fixed
    // size keeps the number of visible rows far below 200.
    chat->resize(480, 800);
    chat->show();
    ASSERT_TRUE(waitFor([&] { return chat->messages().size() == 200; }));
    // Read from the top, then on its way back to the newest when it goes.
    chat->list()->verticalScrollBar()->setValue(0);
    chat->view()->scrollToBottom();
    // A single pass of the event loop starts the scroll. Waiting for a condition here could let it
    // finish, and there would be nothing left to interrupt.
    QCoreApplication::processEvents();
    // Destroys the screen at once rather than through deleteLater(); the flush after it then runs
    // the deletions that were deferred meanwhile.
    chat.reset();
    flushDeletes();
}

TEST_F(ChatScreenTest, NoticeWhileClientsAreNotLoaded)
{
    // With an empty list the customer cannot be found among the clients, so the chat opens with
    // the notice in place of the composer.
    controller->clients = QList<ShopCustomerModel>();
    push(QStringLiteral("/shop/messages/chat"), QVariant::fromValue(ShopChatArgs{customer.id, QString()}));
    ShopChatScreen *chat = screen<ShopChatScreen>();
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(chat->readOnlyNotice()->isVisibleTo(chat));
    // An empty name in the arguments gives an empty title, with no substitute text.
    EXPECT_EQ(chat->header()->title(), QString());
    language(QStringLiteral("ar"));
    openOnly(QStringLiteral("/home"));
    push(QStringLiteral("/shop/messages/chat"), QVariant::fromValue(ShopChatArgs{customer.id, QString()}));
    shot(QStringLiteral("shop_chat_readonly_ar"));
}

} // namespace
} // namespace chattest

// The conversation list and the chat with a shop: live rows, first load, images, reports, the
// composer and the read-only and frozen states.
#include "customer_home_fixture.h"
#include "wait.h"
#include "widget_test_support.h"

#include "presentation/controllers/session/session.h"
#include "presentation/screens/customer/customer_chat_bubble.h"
#include "presentation/screens/customer/customer_chat_report_dialog.h"
#include "presentation/screens/customer/customer_chat_screen.h"
#include "presentation/screens/customer/customer_messages_screen.h"
#include "presentation/screens/shared/conversation_block_gate.h"
#include "presentation/screens/shared/conversation_view.h"
#include "presentation/widgets/common/chat_composer.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/material_icon.h"
#include "routes/route_arguments.h"

#include "kit/lazy_list.h"
#include "kit/overlay.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include "korvani/platform.h"
#include "supabase/client.h"
#include "supabase/realtime.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace customerhome {
namespace {

// Answers every pick with the same file and counts the picks.
class CountingFileDialog : public platform::FileDialog
{
public:
    QCoro::Task<std::optional<QString>> openFile(QString, QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveFile(QString, QString) override { co_return std::nullopt; }
    // Ignores the source and the options. The count goes up before the answer is given, so a test
    // can tell that a picker was opened even when nothing was picked.
    QCoro::Task<std::optional<QString>> pickImage(platform::ImageSource, platform::ImagePickOptions) override
    {
        ++picks;
        // A copy is returned, so the same answer is there for the next pick.
        std::optional<QString> copy = answer;
        co_return copy;
    }
    // Empty unless a test sets it: the pick then ends with no file chosen.
    std::optional<QString> answer;
    int picks = 0;
};

// Adds the two message screens, a counting file dialog and a probe channel to the common customer
// fixture. Tests seed rows in the database, open a chat through the router and wait for the
// channel to bring changes back. The probe tells when a seeded row has been delivered, which keeps
// old rows from reaching a chat opened later.
class CustomerChatTest : public CustomerScreensTest
{
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so what this class adds lives within the
        // base's lifetime.
        CustomerScreensTest::SetUp();
        // Put in place before a chat is opened, so that the image button reaches the counter and
        // not a real file window.
        platform::install<platform::FileDialog>(files);
        // The builders run when a route is opened, so session() is read at that moment and not
        // here.
        QList<kit::RoutePage> pages{
            {QStringLiteral("/customer/messages"),
             [this](const QVariant &) { return new CustomerMessagesScreen(session()); },
             {},
             {}},
            {QStringLiteral("/customer/messages/chat"),
             [this](const QVariant &a) { return new CustomerChatScreen(session(), a); },
             {},
             {}},
            {QStringLiteral("/home"),
             [](const QVariant &) { return new QLabel(QStringLiteral("/home")); },
             {},
             {}}};
        // Plain labels stand in for the other customer routes: a path can be opened without
        // building its real screen.
        for (const char *name : {"/customer/home", "/customer/shops", "/customer/orders", "/customer/debts"})
            pages.append({QString::fromLatin1(name), [](const QVariant &) { return new QLabel; }, {}, {}});
        router.setPages(pages);
        openOnly(QStringLiteral("/home"));
        // Every INSERT of "messages" the client may see, as the gateway delivers it.
        probe = client->channel(QStringLiteral("probe-messages"));
        // The filter is empty, so the probe asks for the inserts of the whole table. What ends up
        // in `seen` is then decided by the server's access rules, which one of the tests relies
        // on.
        probe->onPostgresChanges(QStringLiteral("INSERT"), QStringLiteral("public"),
                                 QStringLiteral("messages"), QString(),
                                 [this](const supabase::PostgresChangePayload &p) {
                                     seen.append(p.newRecord.value(QStringLiteral("id")).toString());
                                 });
        probe->subscribe();
        // Joined before a test writes: an insert made earlier would not be delivered, and
        // addMessage would wait for it in vain.
        ASSERT_TRUE(waitFor([&] { return probe->state() == supabase::RealtimeChannel::State::Joined; }));
    }
    void TearDown() override
    {
        // Leaving the chat comes first, so that its screen can give up its channel while the
        // client is still there.
        openOnly(QStringLiteral("/home"));
        // The pointer is null if set-up stopped before the channel was made, or if the channel has
        // been deleted since.
        if (probe)
            kit::spawn(client->removeChannel(probe), "test probe");
        // Channels close asynchronously. The wait gives them time to go before the base takes down
        // what they use; its result is not checked, so a timeout does not stop the tear-down.
        waitFor([this] { return !channelNames().join(u' ').contains(QLatin1String("chat-customer-")); });
        CustomerScreensTest::TearDown();
    }

    // A message of the pair {shop, customer}, `minutesAgo` before now; `fromShop` picks the sender.
    QString addMessage(const QString &shop, const QString &customerId, bool fromShop, const QString &content,
                       int minutesAgo = 5, const QString &image = {})
    {
        // nullif turns an empty string into NULL, so a message with an image alone has no content.
        // The time is counted back from the database's own clock, and the shop's id serves as its
        // sender id too.
        const QJsonArray rows =
            su(QStringLiteral(
                   "insert into messages (shop_id, customer_id, sender_id, content, image_url, created_at) "
                   "values ($1, $2, $3, nullif($4, ''), nullif($5, ''), now() - make_interval(mins => $6)) "
                   "returning id"),
               {shop, customerId, fromShop ? shop : customerId, content, image, minutesAgo});
        const QString id = rows.at(0).toObject().value(QStringLiteral("id")).toString();
        // The gateway delivers changes after the commit: a row seeded before a chat opens must
        // not reach that chat's channel as a new one.
        if (customerId == customer.id)
            EXPECT_TRUE(waitFor([&] { return seen.contains(id); })) << "no change for a seeded message";
        // A row for somebody else is returned without waiting, because the probe is not expected
        // to see it.
        return id;
    }

    // Returns as soon as the route is shown, when the first load may still be on its way. Tests
    // use that gap to slip in live rows; others call chatReady before they go on.
    CustomerChatScreen *openChat(const QString &shopId, const QString &name = QStringLiteral("Alpha"))
    {
        push(QStringLiteral("/customer/messages/chat"), QVariant::fromValue(CustomerChatArgs{shopId, name}));
        EXPECT_TRUE(routeIs(QStringLiteral("/customer/messages/chat")));
        return screen<CustomerChatScreen>();
    }
    // Both conditions matter: the first load has answered, and the channel is joined, without
    // which a row inserted next would not arrive live.
    bool chatReady(CustomerChatScreen *chat)
    {
        return waitFor([&] {
            return chat->isLoaded() && chat->channel() &&
                   chat->channel()->state() == supabase::RealtimeChannel::State::Joined;
        });
    }
    // The list builds its row widgets as they are needed, so the row is scrolled into view and
    // events are processed before asking for it. Gives null if there is no bubble at that row.
    CustomerChatBubble *bubble(CustomerChatScreen *chat, int row)
    {
        chat->list()->scrollToRow(row);
        QCoreApplication::processEvents();
        return qobject_cast<CustomerChatBubble *>(chat->list()->rowWidget(row));
    }
    // In the order shown, oldest first, so tests compare both content and order.
    QStringList ids(CustomerChatScreen *chat)
    {
        QStringList out;
        for (const MessageModel &m : chat->messages())
            out.append(m.id());
        return out;
    }
    CustomerChatReportDialog *reportDialog() const { return window->findChild<CustomerChatReportDialog *>(); }
    // Types at the cursor without clearing the field first. Each character goes as the text of a
    // key event with no key code, so accents and spaces need no mapping to keys; limits that apply
    // to typing apply here too.
    void typeInto(CustomerChatScreen *chat, const QString &text)
    {
        QPlainTextEdit *edit = chat->inputBar()->field()->plainTextEdit();
        edit->setFocus();
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    // Own bubbles at the window's right edge, the shop's at its left, whatever the direction.
    void expectSides(CustomerChatScreen *chat)
    {
        // Each bubble is measured in window coordinates, since its row spans more than the bubble
        // itself. In a window 400 wide, an own bubble must end beyond 370, the shop's must start
        // before 30, and neither may be wider than 281: 0.7 of the width plus one pixel for
        // rounding.
        for (int row = 0; row < chat->messages().size(); ++row) {
            CustomerChatBubble *b = bubble(chat, row);
            ASSERT_NE(b, nullptr);
            const QRect at(b->bubble()->mapTo(window.get(), QPoint()), b->bubble()->size());
            if (b->isOwn())
                EXPECT_GT(at.right(), window->width() - 30) << row;
            else
                EXPECT_LT(at.left(), 30) << row;
            EXPECT_LE(at.width(), window->width() * 0.7 + 1) << row;
        }
    }
    // A radio button reacts on its indicator and label only: press at its start edge.
    void chooseReason(int index)
    {
        QAbstractButton *radio = reportDialog()->choices()->button(index);
        // Eight pixels in from the start edge, which is the right one in a right-to-left layout.
        const int x = radio->isRightToLeft() ? radio->width() - 8 : 8;
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(x, radio->height() / 2));
    }
    // Counts the whole table, whichever pair the rows belong to, so tests compare it with a count
    // taken before.
    int messageCount() { return one(QStringLiteral("select count(*) from messages")).toInt(); }

    // Becomes null by itself when the channel is deleted, which TearDown tests for.
    QPointer<supabase::RealtimeChannel> probe;
    // Ids in order of arrival, gathered from SetUp on and not cleared between the steps of a test.
    QStringList seen;
    // Shared with the platform registry: the application calls it while the test reads the count.
    std::shared_ptr<CountingFileDialog> files = std::make_shared<CountingFileDialog>();
};

TEST_F(CustomerChatTest, BubblesShowTheLocalTime)
{
    // The local clock time of the message here (+04:00), as the database tells it.
    const QString id = addMessage(shopA.id, customer.id, true, QStringLiteral("Bonsoir"), 5);
    // The expected text comes from the database's own conversion, so the screen's is checked
    // against another source. FM drops the leading zero of the hour: five past nine is 9:05, not
    // 09:05.
    const QString local = su(QStringLiteral("select to_char(created_at at time zone 'Asia/Dubai', 'FMHH24:MI') "
                                            "as t from messages where id = $1"),
                             {id})
                              .at(0)
                              .toObject()
                              .value(QStringLiteral("t"))
                              .toString();
    CustomerChatScreen *chat = openChat(shopA.id);
    ASSERT_TRUE(chatReady(chat));
    // Waits for exactly one row, so bubble(0) below is the seeded message.
    ASSERT_TRUE(waitFor([&] { return chat->messages().size() == 1; }));
    CustomerChatBubble *b = bubble(chat, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->findChild<QLabel *>(QStringLiteral("bubbleTime"))->text(), local);
}

TEST_F(CustomerChatTest, ListShowsOneLinePerShopAndOpensTheChat)
{
    // Three messages of two shops must give two lines. Alpha's line takes its newer text, 10
    // minutes old, over the one of 30 minutes; Beta's image, 3 minutes old, puts Beta on top.
    addMessage(shopA.id, customer.id, true, QStringLiteral("Old"), 30);
    addMessage(shopA.id, customer.id, false, QStringLiteral("Bonjour, vous avez du lait ?"), 10);
    addMessage(shopB.id, customer.id, true, QString(), 3, QStringLiteral("http://127.0.0.1:1/none.jpg"));
    push(QStringLiteral("/customer/messages"));
    ASSERT_TRUE(routeIs(QStringLiteral("/customer/messages")));
    auto *messages = screen<CustomerMessagesScreen>();
    ASSERT_TRUE(waitFor([&] { return messages->list()->rowCount() == 2; }));
    QWidget *first = messages->list()->rowWidget(0);
    ASSERT_NE(first, nullptr);
    // Newest first: Beta's image, then Alpha's last text; the local time, "H:MM".
    EXPECT_EQ(first->findChild<QLabel *>(QStringLiteral("conversationTitle"))->text(),
              QStringLiteral("Beta"));
    // The camera is a sign of the icon font beside the word, not an emoji the fonts lack.
    EXPECT_EQ(first->findChild<QLabel *>(QStringLiteral("conversationSubtitle"))->text(),
              QStringLiteral("Image"));
    const QLabel *sign = first->findChild<QLabel *>(QStringLiteral("conversationImageSign"));
    ASSERT_NE(sign, nullptr);
    // The glyph number shows which icon was chosen, and the pixmap that it was really drawn.
    EXPECT_EQ(sign->property("glyph").toInt(), int(MaterialIcon::photoCamera));
    EXPECT_FALSE(sign->pixmap().isNull());
    EXPECT_EQ(messages->list()->rowWidget(1)->findChild<QLabel *>(QStringLiteral("conversationImageSign")),
              nullptr)
        << "a text line has no sign";
    const QDateTime at = messages->conversations().at(0).createdAt().toLocalTime();
    // The same form built by hand: the hour unpadded, the minutes padded to two digits, as in
    // 9:05.
    EXPECT_EQ(first->findChild<QLabel *>(QStringLiteral("conversationTime"))->text(),
              QStringLiteral("%1:%2").arg(at.time().hour()).arg(at.time().minute(), 2, 10, QLatin1Char('0')));
    QWidget *second = messages->list()->rowWidget(1);
    // Alpha's line is identified by the full message in its tooltip.
    EXPECT_EQ(second->findChild<QLabel *>(QStringLiteral("conversationSubtitle"))->toolTip(),
              QStringLiteral("Bonjour, vous avez du lait ?"));
    shot(QStringLiteral("customer_messages_fr"));
    language(QStringLiteral("ar"));
    // The list is opened afresh in the new language. From here on the screen is fetched again,
    // since the pointers taken above belong to the earlier one.
    openOnly(QStringLiteral("/customer/messages"));
    ASSERT_TRUE(waitFor([&] { return screen<CustomerMessagesScreen>()->list()->rowCount() == 2; }));
    shot(QStringLiteral("customer_messages_ar"));

    // Row 1 is Alpha, the older of the two conversations, so both the id and the name handed to
    // the chat can be told from Beta's.
    click(screen<CustomerMessagesScreen>()->list()->rowWidget(1));
    ASSERT_TRUE(routeIs(QStringLiteral("/customer/messages/chat")));
    EXPECT_EQ(screen<CustomerChatScreen>()->shopId(), shopA.id);
    EXPECT_EQ(screen<CustomerChatScreen>()->shopName(), QStringLiteral("Alpha"));
}

TEST_F(CustomerChatTest, EmptyListShowsTheChatIcon)
{
    push(QStringLiteral("/customer/messages"));
    ASSERT_TRUE(routeIs(QStringLiteral("/customer/messages")));
    auto *messages = screen<CustomerMessagesScreen>();
    // Waited for, because the list is known to be empty only once the load has answered.
    EXPECT_TRUE(waitFor([&] { return messages->emptyView()->isVisible(); }));
    EXPECT_EQ(messages->list()->rowCount(), 0);
}

TEST_F(CustomerChatTest, FirstLoadKeepsEarlierLiveRowsAndOnlyMatchingLiveRowsAreAdded)
{
    const QString older = addMessage(shopA.id, customer.id, true, QStringLiteral("Bonjour"), 20);
    const QString mine = addMessage(shopA.id, customer.id, false, QStringLiteral("Salut"), 10);
    CustomerChatScreen *chat = openChat(shopA.id);
    ASSERT_NE(chat, nullptr);
    // A row that reaches the screen before the first load answered, and that the load does not
    // hold, stays: it was written after the load's read.
    ASSERT_FALSE(chat->isLoaded());
    // Handed straight to the screen, with an id the database does not hold: neither the load nor
    // the channel can bring this row, so finding it later proves that it was kept. Its date puts
    // it before the seeded ones.
    chat->onLiveRow(MessageModel::fromMap(
        QJsonObject{{QStringLiteral("id"), QStringLiteral("early")},
                    {QStringLiteral("shop_id"), shopA.id},
                    {QStringLiteral("customer_id"), customer.id},
                    {QStringLiteral("sender_id"), shopA.id},
                    {QStringLiteral("content"), QStringLiteral("early")},
                    {QStringLiteral("created_at"), QStringLiteral("2026-01-01T10:00:00")}}));
    // Shown at once, without waiting for the load.
    EXPECT_EQ(chat->messages().size(), 1);
    ASSERT_TRUE(chatReady(chat));
    const QString early = QStringLiteral("early");
    EXPECT_EQ(ids(chat), (QStringList{early, older, mine}));
    // The shop's messages are marked read once, on opening.
    EXPECT_TRUE(waitFor([&] {
        // The mark is a write of its own after opening, so the database is asked until it shows.
        return one(u"select read_at is not null from messages where id = '"_s + older + u"'"_s) == u"true"_s;
    }));

    // Written before the two rows that are waited for. By the time `between` has been delivered,
    // the stranger's row would have had its turn, so its absence from `seen` means that it was
    // withheld and not that it is late.
    const QString stranger_ = addMessage(shopA.id, stranger.id, true, QStringLiteral("pour un autre"), 1);
    const QString otherShop = addMessage(shopB.id, customer.id, true, QStringLiteral("autre magasin"), 1);
    // Created between the two loaded ones: it lands in its place by time.
    const QString between = addMessage(shopA.id, customer.id, true, QStringLiteral("entre"), 15);
    // Four rows: early, the two loaded ones and `between`. The probe having it is not enough, as
    // the chat listens on a channel of its own.
    ASSERT_TRUE(waitFor([&] { return seen.contains(between) && chat->messages().size() == 4; }))
        << seen.join(u' ').toStdString() << " / " << ids(chat).join(u' ').toStdString() << " between "
        << between.toStdString();
    EXPECT_FALSE(seen.contains(stranger_));
    EXPECT_TRUE(seen.contains(otherShop));
    EXPECT_EQ(ids(chat), (QStringList{early, older, between, mine}));
    // Rows arriving while the chat is open stay unread.
    servicetest::settle(client.get());
    // Checked after the client's requests have settled, so a read mark sent by mistake would
    // already be stored.
    EXPECT_EQ(one(u"select read_at is null from messages where id = '"_s + between + u"'"_s), u"true"_s);
    // The scroll reaches the bottom over the manual clock.
    clock.advance(std::chrono::milliseconds(CustomerChatScreen::scrollMs + 20));
    QCoreApplication::processEvents();
    EXPECT_EQ(chat->list()->verticalScrollBar()->value(), chat->list()->verticalScrollBar()->maximum());

    expectSides(chat);
    shot(QStringLiteral("customer_chat_fr"));
}

TEST_F(CustomerChatTest, ALiveMessageDuringTheFirstLoadShowsOnce)
{
    addMessage(shopA.id, customer.id, true, QStringLiteral("Bonjour"), 20);
    const QString during = addMessage(shopA.id, customer.id, true, QStringLiteral("pendant"), 10);
    // The row as the channel carries it: the same one the first load reads.
    QList<MessageModel> stored = servicetest::await(controller->getChatMessages(shopA.id));
    const auto row =
        std::find_if(stored.begin(), stored.end(), [&](const MessageModel &m) { return m.id() == during; });
    ASSERT_NE(row, stored.end());
    CustomerChatScreen *chat = openChat(shopA.id);
    ASSERT_NE(chat, nullptr);
    // Guards the premise: if the load had already answered, the test would no longer cover a row
    // arriving during it.
    ASSERT_FALSE(chat->isLoaded());
    chat->view()->feed()->apply(ChatChange{ChatChange::Kind::Insert, *row, during});
    ASSERT_TRUE(chatReady(chat));
    EXPECT_EQ(chat->messages().size(), 2);
    EXPECT_EQ(ids(chat).count(during), 1);
    // Delivered again once the list is shown: still once, and the list has one row for it.
    chat->view()->feed()->apply(ChatChange{ChatChange::Kind::Insert, *row, during});
    // A real message sent after the repeated delivery. Once it shows, the repeat has long been
    // handled, and the list must have three rows: Bonjour, pendant and après.
    const QString after = addMessage(shopA.id, customer.id, true, QStringLiteral("après"), 1);
    ASSERT_TRUE(waitFor([&] { return ids(chat).contains(after); }));
    EXPECT_EQ(ids(chat).count(during), 1);
    EXPECT_EQ(ids(chat).count(after), 1);
    // The list keeps its own row count, which could run ahead of the messages if the repeat had
    // been announced as an added row.
    EXPECT_EQ(chat->list()->rowCount(), 3);
}

TEST_F(CustomerChatTest, ImageButtonStopsAtTenImagesInTheList)
{
    const QString image = QStringLiteral("http://127.0.0.1:1/none.jpg");
    // Six images of the shop and three of the customer make nine. The limit counts both sides, and
    // the text added after them does not count.
    for (int i = 0; i < 6; ++i)
        addMessage(shopA.id, customer.id, true, QString(), 30 - i, image);
    for (int i = 0; i < 3; ++i)
        addMessage(shopA.id, customer.id, false, QString(), 20 - i, image);
    addMessage(shopA.id, customer.id, false, QStringLiteral("texte"), 5);
    CustomerChatScreen *chat = openChat(shopA.id);
    ASSERT_TRUE(chatReady(chat));
    // Nine: the picker opens (and nothing is picked).
    click(chat->inputBar()->imageButton());
    // On failure the last bar is printed: a refusal shown there explains why the picker did not
    // open.
    ASSERT_TRUE(waitFor([&] { return files->picks == 1; }))
        << (bars.isEmpty() ? "" : bars.last().second.toStdString()) << chat->messages().size();
    const int before = messageCount();
    // The tenth image. With the text message that makes 11 rows, and the wait makes sure that the
    // chat has counted it before the next click.
    addMessage(shopA.id, customer.id, false, QString(), 1, image);
    ASSERT_TRUE(waitFor([&] { return chat->messages().size() == 11; }));
    // Cleared so that the wait below ends on the bar of this click and not on an earlier one.
    bars.clear();
    click(chat->inputBar()->imageButton());
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.last().second, QStringLiteral("Limite atteinte : 10 images par 24h"));
    // Still the one pick from before: the refusal comes ahead of the file dialog.
    EXPECT_EQ(files->picks, 1);
    // The one more is the seeded tenth image; neither click sent a message.
    EXPECT_EQ(messageCount(), before + 1);
}

// The report flag's tip is the catalogue's, in the interface language, after a switch as well.
TEST_F(CustomerChatTest, TheReportFlagsTipIsInTheInterfaceLanguage)
{
    CustomerChatScreen *chat = openChat(shopA.id);
    ASSERT_TRUE(chatReady(chat));
    EXPECT_EQ(chat->flagButton()->toolTip(), QStringLiteral("Signaler"));
    // Arabic first and then back to French, so the tip must follow a change in both directions.
    for (const auto &[code, tip] :
         {std::pair{"ar", QStringLiteral("إبلاغ")}, std::pair{"fr", QStringLiteral("Signaler")}}) {
        language(QString::fromLatin1(code));
        QCoreApplication::processEvents();
        // Fetched again after the switch, as the earlier pointer need not be the screen now shown.
        chat = screen<CustomerChatScreen>();
        ASSERT_NE(chat, nullptr);
        EXPECT_EQ(chat->flagButton()->toolTip(), tip) << code;
    }
}

TEST_F(CustomerChatTest, ReportsTheConversationOrOneShopMessage)
{
    // The shop's message is the older one, so it is row 0 and the customer's own is row 1.
    const QString shopMessage = addMessage(shopA.id, customer.id, true, QStringLiteral("Payez !"), 10);
    addMessage(shopA.id, customer.id, false, QStringLiteral("Non"), 5,
               QStringLiteral("http://127.0.0.1:1/x.jpg"));
    CustomerChatScreen *chat = openChat(shopA.id);
    ASSERT_TRUE(chatReady(chat));
    EXPECT_EQ(chat->flagButton()->toolTip(), QStringLiteral("Signaler"));

    // Own message: a long press does nothing.
    CustomerChatBubble *own = bubble(chat, 1);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(own->isOwn());
    QTest::mousePress(own->bubble(), Qt::LeftButton, {}, QPoint(10, 10));
    // The long press is timed on the manual clock. It is moved past the threshold while the button
    // is still down, so the press is long enough and it is ownership alone that keeps the dialog
    // away.
    clock.advance(std::chrono::milliseconds(CustomerChatBubble::longPressMs + 100));
    QTest::mouseRelease(own->bubble(), Qt::LeftButton, {}, QPoint(10, 10));
    QCoreApplication::processEvents();
    EXPECT_EQ(kit::Overlay::instance().openCount(), 0);

    // The whole conversation through the flag.
    click(chat->flagButton());
    ASSERT_TRUE(waitFor([&] { return reportDialog() != nullptr; }));
    // No reason is chosen beforehand, and the report cannot be sent until one is.
    EXPECT_FALSE(reportDialog()->sendButton()->isEnabled());
    EXPECT_EQ(reportDialog()->choices()->checkedButton(), nullptr);
    shot(QStringLiteral("customer_chat_report_fr"));
    chooseReason(2);
    EXPECT_TRUE(reportDialog()->sendButton()->isEnabled());
    click(reportDialog()->sendButton());
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.last().second, QStringLiteral("Signalement envoyé"));
    // Read straight from the table, so what was stored is checked and not what the dialog meant to
    // send.
    QJsonArray rows =
        su(QStringLiteral("select reason, message_id, reporter_role, target_role, target_user_id, "
                          "context, context_snapshot from reports"));
    ASSERT_EQ(rows.size(), 1);
    QJsonObject report = rows.at(0).toObject();
    EXPECT_EQ(report.value(u"reason"_s).toString(), u"Arnaque"_s);
    // A report on a whole conversation has no message to name, so message_id holds "conv:" and the
    // shop's id, and the snapshot's reported_message_id is null.
    EXPECT_EQ(report.value(u"message_id"_s).toString(), u"conv:"_s + shopA.id);
    EXPECT_EQ(report.value(u"context"_s).toString(), u"report_chat"_s);
    EXPECT_EQ(report.value(u"target_user_id"_s).toString(), shopA.id);
    QJsonObject snapshot = report.value(u"context_snapshot"_s).toObject();
    EXPECT_TRUE(snapshot.value(u"reported_message_id"_s).isNull());
    EXPECT_EQ(snapshot.value(u"kind"_s).toString(), u"chat"_s);
    // The snapshot keeps the order of the chat, oldest first. Senders are given by role and not by
    // id, and the image of the second message is recorded as a flag beside its text.
    const QJsonArray snap = snapshot.value(u"messages"_s).toArray();
    ASSERT_EQ(snap.size(), 2);
    EXPECT_EQ(snap.at(0).toObject().value(u"sender"_s).toString(), u"shop"_s);
    EXPECT_EQ(snap.at(1).toObject().value(u"sender"_s).toString(), u"customer"_s);
    EXPECT_TRUE(snap.at(1).toObject().value(u"has_image"_s).toBool());

    // One shop message through a long press on the manual clock.
    CustomerChatBubble *theirs = bubble(chat, 0);
    ASSERT_NE(theirs, nullptr);
    QTest::mousePress(theirs->bubble(), Qt::LeftButton, {}, QPoint(10, 10));
    clock.advance(std::chrono::milliseconds(CustomerChatBubble::longPressMs + 100));
    // The dialog must open while the button is held; the release follows afterwards, so it cannot
    // be what opened it.
    ASSERT_TRUE(waitFor([&] { return reportDialog() != nullptr; }));
    QTest::mouseRelease(theirs->bubble(), Qt::LeftButton, {}, QPoint(10, 10));
    chooseReason(0);
    // The bar of the first report is still in the list and would end the wait at once.
    bars.clear();
    click(reportDialog()->sendButton());
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    // The first report is still in the table, so the newest one is picked out.
    rows = su(
        QStringLiteral("select message_id, context_snapshot from reports order by created_at desc limit 1"));
    report = rows.at(0).toObject();
    EXPECT_EQ(report.value(u"message_id"_s).toString(), shopMessage);
    // This time the real message id stands both in the column and in the snapshot.
    EXPECT_EQ(report.value(u"context_snapshot"_s).toObject().value(u"reported_message_id"_s).toString(),
              shopMessage);
}

TEST_F(CustomerChatTest, TheComposerGrowsWithItsLinesWithoutAScrollbarAndSharesTheArrow)
{
    for (const char *code : {"fr", "ar"}) {
        SCOPED_TRACE(code);
        language(QString::fromLatin1(code));
        CustomerChatScreen *chat = openChat(shopA.id);
        ASSERT_TRUE(chatReady(chat));
        ASSERT_FALSE(chat->isReadOnly());
        ChatComposer *composer = chat->inputBar();
        QPlainTextEdit *editor = composer->editor();
        // A new line makes the field taller, not a scrollbar inside a one-line box.
        typeInto(chat, QStringLiteral("Bonjour"));
        // Shift with Return breaks the line in the composer instead of sending; the text compared
        // below shows the line feed.
        QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
        typeInto(chat, QStringLiteral("encore"));
        // Layout requests are posted events. They are delivered here so that the field has its new
        // height before it is measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        EXPECT_EQ(composer->text(), QStringLiteral("Bonjour\nencore"));
        EXPECT_EQ(composer->visibleLines(), 2);
        EXPECT_FALSE(editor->verticalScrollBar()->isVisible());
        // The composer's lower edge stays on the window's, so the added line makes it grow
        // upwards.
        EXPECT_EQ(composer->mapTo(window.get(), QPoint(0, composer->height())).y(), window->height());
        shot(QStringLiteral("customer_chat_composer_") + QString::fromLatin1(code));

        // A composer outside the chat, given the same direction because the arrow depends on it.
        // Both buttons are then compared as drawn pictures.
        ChatComposer reference;
        reference.setLayoutDirection(chat->layoutDirection());
        EXPECT_TRUE(imagesLookAlike(composer->sendButton()->grab().toImage(),
                                    reference.sendButton()->grab().toImage()));
        // Unsent text is kept as the conversation's draft, and the next round opens the same shop:
        // left here, "Bonjour\nencore" would come before what that round types.
        composer->clear();
    }
}

TEST_F(CustomerChatTest, ComposerKeepsTextUntilTheSendSucceeds)
{
    CustomerChatScreen *chat = openChat(shopA.id);
    ASSERT_TRUE(chatReady(chat));
    ASSERT_FALSE(chat->isReadOnly());
    KvTextField *field = chat->inputBar()->field();

    // Spaces only: nothing sent, the composer unchanged.
    typeInto(chat, QStringLiteral("   "));
    click(chat->inputBar()->sendButton());
    QCoreApplication::processEvents();
    // An insert sent by mistake would have landed by now, so the count of zero means something.
    servicetest::settle(client.get());
    EXPECT_EQ(field->text(), QStringLiteral("   "));
    EXPECT_EQ(messageCount(), 0);

    // Pasted text is cut at 1000 characters.
    field->setText(QString());
    // One character over the limit, pasted with the real shortcut so that the text takes the
    // editor's own way in.
    QApplication::clipboard()->setText(QString(1001, u'a'));
    field->plainTextEdit()->setFocus();
    QTest::keyClick(field->plainTextEdit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text().size(), 1000);
    // The field is full now, so typing has to be refused as well as pasting.
    typeInto(chat, QStringLiteral("b"));
    EXPECT_EQ(field->text().size(), 1000);

    // A refused insert keeps the text and shows why.
    field->setText(QStringLiteral("Bonjour"));
    // Taking the right away makes the server refuse the insert while everything else goes on
    // working. It is given back below, because the second send needs it.
    su(QStringLiteral("revoke insert on messages from authenticated"));
    click(chat->inputBar()->sendButton());
    // Both are waited for: the bar may appear while the send is still being wound up, and the
    // button is checked right after.
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty() && !chat->isSending(); }));
    EXPECT_EQ(field->text(), QStringLiteral("Bonjour"));
    EXPECT_TRUE(chat->inputBar()->sendButton()->isEnabled());
    su(QStringLiteral("grant insert on messages to authenticated"));

    // Sent: cleared after the insert, shown when the channel brings it back.
    click(chat->inputBar()->sendButton());
    // The bubble and the cleared field come by different ways, the channel and the answer to the
    // insert, in no fixed order; the wait ends when both are there.
    ASSERT_TRUE(waitFor([&] { return chat->messages().size() == 1 && field->text().isEmpty(); }));
    EXPECT_EQ(*chat->messages().at(0).content(), QStringLiteral("Bonjour"));
    EXPECT_EQ(chat->messages().at(0).senderId(), customer.id);

    // A block written while the chat is open replaces the composer with the frozen bar.
    su(QStringLiteral("insert into conversation_blocks (shop_id, customer_id, blocked_until) values "
                      "('{A}', '{U}', now() + interval '2 hours')"));
    // Written to the database behind the screen's back: the gate has to learn of it while the chat
    // stays open.
    EXPECT_TRUE(waitFor([&] { return chat->gate()->isSuspended(); }));
    EXPECT_FALSE(chat->inputBar()->isVisible());
}

// Past the backend's rate (30 messages a minute to one conversation) the text stays and the bar says
// when the next message may go. The refused text is kept as the conversation's draft: leaving the
// chat and opening it again gives it back, until it is sent.
TEST_F(CustomerChatTest, ATextPastTheRateStaysAsADraftAndTheBarSaysWhenToSend)
{
    su(QStringLiteral("insert into messages (shop_id, customer_id, sender_id, content, created_at) "
                      "select $1, $2, $2, 'vite', now() - interval '20 seconds' from generate_series(1, 30)"),
       {shopA.id, customer.id});
    // The thirty inserts must be delivered before the chat opens, or they could reach it as live
    // rows.
    ASSERT_TRUE(waitFor([&] { return seen.size() >= 30; })) << "no change for the seeded messages";
    // The 30 of the minute, written 5 seconds ago: the next message may go in 55 seconds. The
    // server's clock runs on meanwhile, so the wait told is that less the whole seconds gone by.
    QElapsedTimer sinceHeld;
    // Called right before each send. Opening the chat and typing take real time, and rows left to
    // age could drop out of the minute. An update is used so that the number of rows stays at
    // thirty.
    const auto holdTheLimit = [&] {
        // Started before the statement runs, so the time measured is not shorter than the time the
        // server has counted.
        sinceHeld.start();
        su(QStringLiteral(
            "update messages set created_at = now() - interval '5 seconds' where content = 'vite'"));
    };
    // Takes the seconds out of the bar's text and checks them within bounds. With 2.4 seconds gone
    // since the limit was set, 52 to 55 pass: 55 less two whole seconds, less one for rounding.
    const auto waitTold = [&](const QString &pattern) {
        const QRegularExpressionMatch said = QRegularExpression(pattern).match(bars.last().second);
        EXPECT_TRUE(said.hasMatch()) << bars.last().second.toStdString();
        const int seconds = said.captured(1).toInt();
        EXPECT_LE(seconds, 55);
        EXPECT_GE(seconds, 55 - int(sinceHeld.elapsed() / 1000) - 1);
    };
    CustomerChatScreen *chat = openChat(shopA.id);
    ASSERT_TRUE(chatReady(chat));
    typeInto(chat, QStringLiteral("Bonjour"));
    bars.clear();
    holdTheLimit();
    click(chat->inputBar()->sendButton());
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty() && !chat->isSending(); }));
    waitTold(QStringLiteral("^Trop de messages envoyés : vous pourrez écrire de nouveau dans (\\d+) s$"));
    EXPECT_EQ(chat->inputBar()->text(), QStringLiteral("Bonjour"));
    // The refusal must leave nothing stored, or the later send would make a second copy.
    EXPECT_EQ(one(QStringLiteral("select count(*) from messages where content = 'Bonjour'")),
              QStringLiteral("0"));

    // Left and opened again: the refused text is still there.
    openOnly(QStringLiteral("/home"));
    ASSERT_TRUE(routeIs(QStringLiteral("/home")));
    // A new screen: the text can come back only from something that outlives the one that was
    // closed.
    chat = openChat(shopA.id);
    ASSERT_TRUE(chatReady(chat));
    EXPECT_EQ(chat->inputBar()->text(), QStringLiteral("Bonjour"));
    shot(QStringLiteral("customer_chat_draft_fr"));

    // The same in Arabic, the draft still there.
    language(QStringLiteral("ar"));
    // Going home first closes the French chat, so the one opened next is built in Arabic from the
    // start.
    openOnly(QStringLiteral("/home"));
    chat = openChat(shopA.id);
    ASSERT_TRUE(chatReady(chat));
    EXPECT_EQ(chat->inputBar()->text(), QStringLiteral("Bonjour"));
    bars.clear();
    holdTheLimit();
    // Sends the restored draft without typing anything, so a draft is shown to be ordinary text
    // that can be refused again and still be kept.
    click(chat->inputBar()->sendButton());
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty() && !chat->isSending(); }));
    waitTold(QStringLiteral("^أرسلت رسائل كثيرة، يمكنك الكتابة مجدداً بعد (\\d+) ثانية$"));
    shot(QStringLiteral("customer_chat_draft_ar"));
    language(QStringLiteral("fr"));
    openOnly(QStringLiteral("/home"));
    chat = openChat(shopA.id);
    ASSERT_TRUE(chatReady(chat));

    // Once the minute is over it goes, and the draft with it.
    su(QStringLiteral("delete from messages where content = 'vite'"));
    // Deleting the thirty rows frees the minute without waiting for it. What is sent is again the
    // restored draft.
    click(chat->inputBar()->sendButton());
    ASSERT_TRUE(waitFor([&] { return !chat->isSending() && chat->inputBar()->text().isEmpty(); }));
    // One copy in the end, although the text was sent three times and refused twice.
    EXPECT_EQ(one(QStringLiteral("select count(*) from messages where content = 'Bonjour'")),
              QStringLiteral("1"));
    openOnly(QStringLiteral("/home"));
    // Opened once more, because an empty field alone would not show that the stored draft is gone
    // too.
    chat = openChat(shopA.id);
    ASSERT_TRUE(chatReady(chat));
    EXPECT_TRUE(chat->inputBar()->text().isEmpty());
}

// The draft is the conversation's and the writer's: another shop's chat opens empty, and so does
// the same chat for another account signed in on the same desk.
TEST_F(CustomerChatTest, ADraftBelongsToItsConversationAndItsWriter)
{
    CustomerChatScreen *chat = openChat(shopA.id);
    ASSERT_TRUE(chatReady(chat));
    // Typing is enough to store the draft; no send has to fail first.
    typeInto(chat, QStringLiteral("Pour Alpha"));
    openOnly(QStringLiteral("/home"));
    chat = openChat(shopB.id, QStringLiteral("Beta"));
    // Checked straight after opening, without chatReady: the draft has to be in place before the
    // first load answers.
    EXPECT_TRUE(chat->inputBar()->text().isEmpty());
    openOnly(QStringLiteral("/home"));
    chat = openChat(shopA.id);
    EXPECT_EQ(chat->inputBar()->text(), QStringLiteral("Pour Alpha"));
    // The local name hides the fixture's session(), hence the explicit this.
    Session *session = &this->session();
    // Drafts are looked up by writer first and then by shop. The same shop under another writer
    // gives an empty text.
    EXPECT_EQ(session->drafts().text(QStringLiteral("someone-else"), shopA.id), QString());
    EXPECT_EQ(session->drafts().text(customer.id, shopA.id), QStringLiteral("Pour Alpha"));
    // Emptied by hand: nothing is kept.
    chat->inputBar()->clear();
    // Clearing the composer takes the stored draft away at once; nothing is waited for here.
    EXPECT_EQ(session->drafts().text(customer.id, shopA.id), QString());
}

// Destroys a chat in the middle of its scroll. After the reset there is nothing left to compare:
// the test passes if the destruction and the deferred deletions run through without a crash.
TEST_F(CustomerChatTest, AShownChatOnItsOwnIsDeletedWhileItsSideCanStillBuildBubbles)
{
    // More than a window holds: the scroll to the newest has rows left to build when it is cut short.
    const qsizetype before = seen.size();
    // Two hundred rows, 15 seconds apart, reach back 50 minutes. Even numbers come from the shop
    // and odd ones from the customer, so bubbles of both sides have to be built.
    su(QStringLiteral("insert into messages (shop_id, customer_id, sender_id, content, created_at)"
                      " select $1::uuid, $2::uuid, case when g % 2 = 0 then $1::uuid else $2::uuid end,"
                      " 'Message ' || g, now() - g * interval '15 seconds' from generate_series(1, 200) g"),
       {shopA.id, customer.id});
    // Counted from `before`, since `seen` keeps growing over the whole test.
    ASSERT_TRUE(waitFor([&] { return seen.size() == before + 200; }));
    // Outside the navigator, as a window of its own.
    auto chat = std::make_unique<CustomerChatScreen>(
        session(), QVariant::fromValue(CustomerChatArgs{shopA.id, QString()}));
    chat->resize(480, 800);
    chat->show();
    ASSERT_TRUE(chatReady(chat.get()));
    EXPECT_EQ(chat->messages().size(), 200);
    // Read from the top, then on its way back to the newest when it goes.
    chat->list()->verticalScrollBar()->setValue(0);
    // The scroll runs on the manual clock, which is not advanced here, so it is still under way
    // when the screen is destroyed.
    chat->scrollToBottom();
    QCoreApplication::processEvents();
    chat.reset();
    // Runs the deletions put off until later, so that a leftover still reaching for the destroyed
    // screen would show up in this test and not in the next one.
    flushDeletes();
}

TEST_F(CustomerChatTest, ShopNotAmongMyShopsIsReadOnlyAndStillReportable)
{
    // A shop the customer never joined (or left).
    const testsupport::TestUser gone =
        backend.createUser(QStringLiteral("shop"), QStringLiteral("shop_gamma"));
    addMessage(gone.id, customer.id, true, QStringLiteral("Au revoir"), 5);
    CustomerChatScreen *chat = openChat(gone.id, QString());
    // Only the load is waited for: what is checked next does not need live rows.
    ASSERT_TRUE(waitFor([&] { return chat->isLoaded(); }));
    EXPECT_TRUE(chat->isReadOnly());
    EXPECT_TRUE(chat->readOnlyNotice()->isVisible());
    EXPECT_FALSE(chat->inputBar()->isVisible());
    // Reporting stays possible although writing is not.
    EXPECT_TRUE(chat->flagButton()->isEnabled());
    shot(QStringLiteral("customer_chat_read_only_fr"));
    language(QStringLiteral("ar"));
    openOnly(QStringLiteral("/home"));
    addMessage(shopA.id, customer.id, true, QStringLiteral("مرحبا، الطلب جاهز"), 9);
    addMessage(shopA.id, customer.id, false, QStringLiteral("شكرا، سآتي بعد قليل"), 4);
    chat = openChat(shopA.id, QStringLiteral("Alpha"));
    ASSERT_TRUE(chatReady(chat));
    // Own bubbles stay on the right in Arabic too; a layout mirrored with the language would fail
    // here.
    expectSides(chat);
    shot(QStringLiteral("customer_chat_ar"));

    // A malformed id: an empty, read-only chat.
    openOnly(QStringLiteral("/home"));
    chat = openChat(QStringLiteral("not-a-shop"), QString());
    QCoreApplication::processEvents();
    // There is no row or bar to wait for, so the requests are left to finish before the chat is
    // taken to be empty.
    servicetest::settle(client.get());
    EXPECT_TRUE(chat->messages().isEmpty());
    EXPECT_TRUE(chat->isReadOnly());
}

} // namespace
} // namespace customerhome

// The conversation feed's merge of the first load and the live rows, by id, oldest first.
#include "presentation/controllers/common/conversation_feed.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <optional>
#include <variant>
#include <vector>

namespace {

const QString kShop = QStringLiteral("shop-1");
const QString kCustomer = QStringLiteral("cust-1");

// A message of the pair `minute` minutes past ten.
MessageModel row(const char *id, int minute, const char *content = "x", bool read = false,
                 const QString &shop = kShop)
{
    // The minute is padded to two digits to keep the timestamp valid: 5 gives 10:05:00.
    QJsonObject json{
        {"id", id},
        {"shop_id", shop},
        {"customer_id", kCustomer},
        {"sender_id", kCustomer},
        {"content", content},
        {"created_at", QStringLiteral("2026-03-01T10:%1:00").arg(minute, 2, 10, QLatin1Char('0'))}};
    // An unread row has no read_at key at all.
    if (read)
        json.insert("read_at", "2026-03-01T11:00:00");
    return MessageModel::fromMap(json);
}

ChatChange live(ChatChange::Kind kind, const MessageModel &message)
{
    // The id is given beside the message as well, because a delete has no message to take it from.
    return {kind, message, message.id()};
}
ChatChange inserted(const MessageModel &message)
{
    return live(ChatChange::Kind::Insert, message);
}
ChatChange updated(const MessageModel &message)
{
    return live(ChatChange::Kind::Update, message);
}
ChatChange deleted(const char *id)
{
    // The message stays empty, so the feed has to find the row by its id alone.
    return {ChatChange::Kind::Delete, {}, QString::fromLatin1(id)};
}

using Load = QList<MessageModel>;
using Step = std::variant<ChatChange, Load>;
using Change = ConversationFeed::Change;

// One scenario: the steps run in order on a fresh feed, and the expectations describe the feed
// after the last of them.
struct Case
{
    // The constructor gives the last two values a default, so a row of the table can stop after
    // `last`; a row that needs `content` alone passes nullopt for `read`.
    Case(const char *name, std::vector<Step> steps, QStringList ids, Change last,
         std::optional<QString> read = std::nullopt, std::optional<QString> content = std::nullopt)
        : name(name), steps(std::move(steps)), ids(std::move(ids)), last(last), read(std::move(read)),
          content(std::move(content))
    {}
    const char *name;
    // A ChatChange is a live row from the channel, a Load is the answer of the first load.
    std::vector<Step> steps;
    QStringList ids;
    // What the last step reported.
    Change last;
    // The row whose read stamp must be set at the end, if any.
    std::optional<QString> read;
    // The content row "b" must show at the end, if any.
    std::optional<QString> content;
};

// The ids in the feed's own order, so comparing them checks the sorting as well as the merge.
QStringList idsOf(const ConversationFeed &feed)
{
    QStringList ids;
    for (const MessageModel &m : feed.messages())
        ids.append(m.id());
    return ids;
}

TEST(ConversationFeed, MergesTheFirstLoadAndTheLiveRowsById)
{
    // At 10:05, 10:10 and 10:20, so alphabetical order is also the order by time, and "b" is the
    // one that can arrive late between two others.
    const MessageModel a = row("a", 5), b = row("b", 10), c = row("c", 20);
    // The cases differ mainly in whether a live change comes before or after the Load. Before it,
    // the change is held against the loaded rows and the last report is Reset; after it, the
    // report names what happened to the one row, or None when nothing changed.
    const std::vector<Case> cases{
        {"live row before the first load, which does not hold it",
         {inserted(c), Load{b, a}},
         {"a", "b", "c"},
         Change::Reset},
        {"live row during the first load, which holds it too",
         {inserted(b), Load{b, a}},
         {"a", "b"},
         Change::Reset},
        {"live row after the first load", {Load{b, a}, inserted(c)}, {"a", "b", "c"}, Change::Added},
        {"the first load answers newest first", {Load{c, b, a}}, {"a", "b", "c"}, Change::Reset},
        {"duplicate delivery after the load", {Load{a}, inserted(b), inserted(b)}, {"a", "b"}, Change::None},
        {"duplicate delivery of a loaded row", {Load{a, b}, inserted(a)}, {"a", "b"}, Change::None},
        {"read mark of a shown row",
         {Load{a, b}, updated(row("a", 5, "x", true))},
         {"a", "b"},
         Change::Restamped,
         "a"},
        {"edit of a shown row",
         {Load{a, b}, updated(row("b", 10, "edited"))},
         {"a", "b"},
         Change::Edited,
         std::nullopt,
         "edited"},
        {"read mark during the load beats the older loaded row",
         {updated(row("a", 5, "x", true)), Load{a, b}},
         {"a", "b"},
         Change::Reset,
         "a"},
        {"live row during the load beats the loaded one",
         {inserted(row("b", 10, "new")), Load{a, b}},
         {"a", "b"},
         Change::Reset,
         std::nullopt,
         "new"},
        {"update of a row outside the window after the load",
         {Load{b}, updated(row("old", 1, "x", true))},
         {"b"},
         Change::None},
        {"out-of-order arrival", {Load{a}, inserted(c), inserted(b)}, {"a", "b", "c"}, Change::Added},
        {"out-of-order arrival before the load",
         {inserted(c), inserted(b), Load{}},
         {"b", "c"},
         Change::Reset},
        {"delete during the load", {deleted("a"), Load{a, b}}, {"b"}, Change::Reset},
        {"delete after the load", {Load{a, b}, deleted("a")}, {"b"}, Change::Removed},
        {"a deleted row delivered again stays out",
         {Load{a, b}, deleted("b"), inserted(b)},
         {"a"},
         Change::None},
        {"row of another pair",
         {Load{a}, inserted(row("z", 30, "x", false, QStringLiteral("shop-2")))},
         {"a"},
         Change::None},
    };
    for (const Case &test : cases) {
        ConversationFeed feed(kShop, kCustomer);
        int emitted = 0;
        // The lambda captures a local by reference; that holds because feed is declared before the
        // counter but emits nothing once the steps of this round are done.
        QObject::connect(&feed, &ConversationFeed::changed, [&emitted] { ++emitted; });
        // Overwritten by each step, so what is compared below is the report of the last one.
        Change last = Change::None;
        for (const Step &step : test.steps) {
            // get_if gives null when the step holds a change, so the std::get in the other branch
            // cannot throw.
            if (const auto *load = std::get_if<Load>(&step))
                last = feed.applyLoaded(*load);
            else
                last = feed.apply(std::get<ChatChange>(step));
        }
        EXPECT_EQ(idsOf(feed), test.ids) << test.name;
        EXPECT_EQ(last, test.last) << test.name;
        // This holds for the cases that end in None too: they begin with a Load that fills the
        // feed, and that step has already emitted.
        EXPECT_GT(emitted, 0) << test.name;
        // These checks look at rows that are present; that the wanted row is there at all is
        // proved by the id comparison above.
        for (const MessageModel &m : feed.messages()) {
            if (test.read && m.id() == *test.read)
                EXPECT_TRUE(m.readAt().has_value()) << test.name;
            if (test.content && m.id() == QLatin1String("b"))
                EXPECT_EQ(m.content(), test.content) << test.name;
        }
    }
}

// A feed that already shows a live row still counts as not loaded. Even an empty answer ends that
// state, and it does not drop the live row it lacks.
TEST(ConversationFeed, IsLoadedOnlyAfterTheFirstLoad)
{
    ConversationFeed feed(kShop, kCustomer);
    feed.apply(inserted(row("a", 5)));
    EXPECT_FALSE(feed.isLoaded());
    EXPECT_EQ(feed.messages().size(), 1);
    feed.applyLoaded({});
    EXPECT_TRUE(feed.isLoaded());
    EXPECT_EQ(feed.messages().size(), 1);
}

} // namespace

/*
 * Reads, sends and follows chat messages, and handles reports and conversation blocks. Queries
 * turn rows into MessageModel through messagesOf, while live changes pass from a realtime channel
 * through decode to the caller's handler. The two differ on bad rows: a row that cannot be read
 * fails a whole query, but a live change with such a row is dropped. Time bounds go through
 * backend_values::isoLocal so that they carry their UTC offset.
 */
#include "data/repositories/chat_repository.h"

#include "core/services/type_error.h"
#include "data/models/json_reader.h"

#include "supabase/client.h"
#include "supabase/postgrest.h"
#include "supabase/realtime.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

const QString messagesTable = u"messages"_s;
const QString reportsTable = u"reports"_s;
const QString blocksTable = u"conversation_blocks"_s;

// Keeps an absent text as an explicit null in the inserted row instead of dropping its column.
QJsonValue chatValueOrNull(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Keeps the order of the rows. Data that is not an array gives an empty list, so a caller that
// must tell a wrong answer from no messages has to check first, as shopConversations does.
QList<MessageModel> messagesOf(const QJsonValue &data)
{
    QList<MessageModel> list;
    for (const QJsonValue &row : data.toArray())
        list.append(MessageModel::fromMap(row.toObject()));
    return list;
}

} // namespace

ChatRepository::ChatRepository(supabase::Client &client) : m_client(&client) {}

LiveTable ChatRepository::shopInboxLive(const QString &shopId)
{
    return LiveTable::where(u"shop-msgs-"_s + shopId, messagesTable, u"*"_s, u"shop_id"_s, shopId);
}

LiveTable ChatRepository::customerInboxLive(const QString &customerId)
{
    return LiveTable::where(u"customer-msgs-"_s + customerId, messagesTable, u"*"_s, u"customer_id"_s,
                            customerId);
}

// `since` is inclusive, and the newest message comes first, so a view that reads top to bottom in
// time has to reverse the list.
QCoro::Task<QList<MessageModel>> ChatRepository::conversation(QString shopId, QString customerId,
                                                              QDateTime since)
{
    const supabase::PostgrestResponse response = co_await m_client->from(messagesTable)
                                                     .select(u"*"_s)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .eq(u"customer_id"_s, customerId)
                                                     .gte(u"created_at"_s, backend_values::isoLocal(since))
                                                     .order(u"created_at"_s, backend_values::descending())
                                                     .execute();
    co_return messagesOf(response.data);
}

// Covers the customer's messages with all shops in one list. The select embeds the shop's name and
// photo in each row by following "shop_id", which spares a further query per shop.
QCoro::Task<QList<MessageModel>> ChatRepository::customerMessages(QString customerId, QDateTime since)
{
    const supabase::PostgrestResponse response = co_await m_client->from(messagesTable)
                                                     .select(u"*, shops!shop_id(shop_name, photo_url)"_s)
                                                     .eq(u"customer_id"_s, customerId)
                                                     .gte(u"created_at"_s, backend_values::isoLocal(since))
                                                     .order(u"created_at"_s, backend_values::descending())
                                                     .execute();
    co_return messagesOf(response.data);
}

// Reads one page through a procedure. `after` is the cursor of the previous page, or none for the
// first one, and the same `limit` goes into the request and into working out the next cursor.
QCoro::Task<RowPage<MessageModel>> ChatRepository::shopConversations(QString shopId, QDateTime since,
                                                                     std::optional<PageCursor> after,
                                                                     int limit)
{
    QJsonObject params{{u"p_shop_id"_s, shopId}, {u"p_since"_s, backend_values::isoLocal(since)}};
    PageCursor::addTo(params, after, limit);
    const QJsonValue rows = co_await m_client->rpc(u"shop_conversations_page"_s, params);
    // Checked here because messagesOf would turn a wrong answer into an empty page, which looks
    // like a shop without conversations.
    if (!rows.isArray())
        throw TypeError(u"shop_conversations_page did not answer a list"_s);
    // The next cursor is taken from the raw rows, not from the models built out of them.
    co_return RowPage<MessageModel>{messagesOf(rows), PageCursor::after(rows.toArray(), limit)};
}

// Marks the other side's messages: the filter on "sender_id" leaves out those the reader wrote.
// The null filter on "read_at" skips messages already read, so a message first read at 10:00 keeps
// that time when the chat is opened again at 11:00. The null QVariant stands for SQL null, which
// an equality filter would not match.
QCoro::Task<> ChatRepository::markRead(QString shopId, QString customerId, QString readerId, QDateTime at)
{
    co_await m_client->from(messagesTable)
        .update({{u"read_at"_s, backend_values::isoLocal(at)}})
        .eq(u"shop_id"_s, shopId)
        .eq(u"customer_id"_s, customerId)
        .neq(u"sender_id"_s, readerId)
        .is(u"read_at"_s, QVariant())
        .execute();
}

// Text and image are each optional and are not checked here, so the caller must see to it that at
// least one is given. The new row is not returned.
QCoro::Task<> ChatRepository::send(QString shopId, QString customerId, QString senderId,
                                   std::optional<QString> content, std::optional<QString> imageUrl)
{
    co_await m_client->from(messagesTable)
        .insert(QJsonObject{{u"shop_id"_s, shopId},
                            {u"customer_id"_s, customerId},
                            {u"sender_id"_s, senderId},
                            {u"content"_s, chatValueOrNull(content)},
                            {u"image_url"_s, chatValueOrNull(imageUrl)}})
        .execute();
}

QCoro::Task<> ChatRepository::report(ChatReport report)
{
    const QString messageId = report.messageId.value_or(u"conv:"_s + report.conversationWith);
    co_await m_client->from(reportsTable)
        .insert(QJsonObject{{u"reporter_id"_s, report.reporterId},
                            {u"context"_s, u"report_chat"_s},
                            {u"reason"_s, report.reason},
                            {u"target_user_id"_s, report.targetUserId},
                            {u"reporter_role"_s, userRoleName(report.reporterRole)},
                            {u"target_role"_s, userRoleName(report.targetRole)},
                            {u"message_id"_s, messageId},
                            {u"context_snapshot"_s, report.snapshot.toJson()}})
        .execute();
}

// Tells three cases apart: no row, a row with a usable end time, and an answer that cannot be
// read. The end time is not compared with the current time here, so the caller must decide whether
// the block still holds.
QCoro::Task<ChatRepository::BlockAnswer> ChatRepository::conversationBlock(QString shopId, QString customerId)
{
    const supabase::PostgrestResponse answer = co_await m_client->from(blocksTable)
                                                   .select(u"blocked_until"_s)
                                                   .eq(u"shop_id"_s, shopId)
                                                   .eq(u"customer_id"_s, customerId)
                                                   .maybeSingle()
                                                   .execute();
    BlockAnswer block;
    // maybeSingle answers null when no row matches, so this is the ordinary case of no block, and
    // the default BlockAnswer goes back unchanged.
    if (answer.data.isNull())
        co_return block;
    if (!answer.data.isObject()) {
        block.readable = false;
        co_return block;
    }
    const QJsonValue until = answer.data.toObject().value(u"blocked_until"_s);
    block.until = until.isString() ? parseIsoTimestamp(until.toString()) : std::nullopt;
    // A row whose end time is missing, not text or unparsable is reported as unreadable, so it is
    // not mistaken for having no block.
    block.readable = block.until.has_value();
    co_return block;
}

// The handler gets no data, just a signal to read conversationBlock again. The filter names the
// shop alone, so a change to another customer's block in the same shop also calls it, and the
// handler must put up with such extra calls.
supabase::RealtimeChannel *ChatRepository::openConversationBlocks(const QString &shopId,
                                                                  const QString &customerId,
                                                                  std::function<void()> onChange)
{
    supabase::RealtimeChannel *channel = m_client->channel(u"conv-block-"_s + shopId + u'-' + customerId);
    channel->onPostgresChanges(
        u"*"_s, u"public"_s, blocksTable, u"shop_id=eq."_s + shopId,
        [onChange = std::move(onChange)](const supabase::PostgresChangePayload &) { onChange(); });
    // Subscribing comes last because the change filters are sent to the server when the channel
    // joins; one added later would not be part of that join.
    channel->subscribe();
    return channel;
}

supabase::RealtimeChannel *ChatRepository::openShopConversation(const QString &customerId,
                                                                ChangeHandler onChange)
{
    return open(u"chat-shop-"_s + customerId, u"customer_id=eq."_s + customerId, std::move(onChange));
}

supabase::RealtimeChannel *ChatRepository::openCustomerConversation(const QString &shopId,
                                                                    ChangeHandler onChange)
{
    return open(u"chat-customer-"_s + shopId, QString(), std::move(onChange));
}

// Shared by both conversation feeds, which differ in topic and filter. The handler is moved into
// the channel's callback, so it lives on after this call returns, and whatever it captures must
// stay valid as long as the channel can deliver.
supabase::RealtimeChannel *ChatRepository::open(const QString &topic, const QString &filter,
                                                ChangeHandler onChange)
{
    supabase::RealtimeChannel *channel = m_client->channel(topic);
    channel->onPostgresChanges(u"*"_s, u"public"_s, messagesTable, filter,
                               [onChange = std::move(onChange)](const supabase::PostgresChangePayload &p) {
                                   // Changes that decode turns down end here without a word to the
                                   // handler.
                                   if (const std::optional<ChatChange> change = decode(p))
                                       onChange(*change);
                               });
    channel->subscribe();
    return channel;
}

std::optional<ChatChange> ChatRepository::decode(const supabase::PostgresChangePayload &payload)
{
    ChatChange change;
    // A deletion has no new row, so just the id is taken from the old one and `message` keeps its
    // default. Handlers must look at `kind` before using `message`.
    if (payload.eventType == QLatin1String("DELETE")) {
        change.kind = ChatChange::Kind::Delete;
        change.id = payload.oldRecord.value(u"id"_s).toString();
        // Without an id the handler could not tell which message to remove.
        if (change.id.isEmpty())
            return std::nullopt;
        return change;
    }
    // Any event that is neither DELETE nor UPDATE is treated as an insert.
    change.kind =
        payload.eventType == QLatin1String("UPDATE") ? ChatChange::Kind::Update : ChatChange::Kind::Insert;
    try {
        change.message = MessageModel::fromMap(payload.newRecord);
    } catch (const std::exception &) {
        // A row this version cannot read is left out, as the first load would fail on it.
        return std::nullopt;
    }
    // Copied from the message so that handlers can match on `id` for all three kinds.
    change.id = change.message.id();
    return change;
}

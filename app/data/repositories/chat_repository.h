#pragma once

#include "data/models/chat_report.h"
#include "data/models/message_model.h"
#include "data/models/row_page.h"
#include "data/repositories/backend_values.h"
#include "data/repositories/live_table.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace supabase {
class Client;
class RealtimeChannel;
struct PostgresChangePayload;
} // namespace supabase

// One live change of a conversation's rows as the channel delivered it.
struct ChatChange
{
    enum class Kind { Insert, Update, Delete };
    Kind kind = Kind::Insert;
    // The row after the change; for a delete only its id is known.
    MessageModel message;
    QString id;
};

// The chat's backend: the "messages" rows of a shop-customer pair, their read stamps, the live
// channels that carry them and the chat's reports. Nothing above it spells these names.
class ChatRepository
{
public:
    explicit ChatRepository(supabase::Client &client);

    // The pair's messages since `since`, newest first.
    QCoro::Task<QList<MessageModel>> conversation(QString shopId, QString customerId, QDateTime since);
    // Every message of the customer since `since`, newest first, each with its shop's name and photo.
    QCoro::Task<QList<MessageModel>> customerMessages(QString customerId, QDateTime since);
    // One page of the shop's conversations since `since`: the newest message of each customer,
    // newest first, after `after` (none: from the newest), with its customer's name and photo.
    QCoro::Task<RowPage<MessageModel>> shopConversations(QString shopId, QDateTime since,
                                                         std::optional<PageCursor> after,
                                                         int limit = kRowPageSize);
    // Stamps `at` on the pair's unread messages written by the other side of `readerId`.
    QCoro::Task<> markRead(QString shopId, QString customerId, QString readerId, QDateTime at);
    // Both keys always go, null when not given.
    QCoro::Task<> send(QString shopId, QString customerId, QString senderId, std::optional<QString> content,
                       std::optional<QString> imageUrl);
    QCoro::Task<> report(ChatReport report);

    using ChangeHandler = std::function<void(const ChatChange &)>;
    // The live rows of one conversation, opened (subscribing) on this client. The shop's
    // channel is filtered to the customer; the customer's carries what its row rules let it see.
    supabase::RealtimeChannel *openShopConversation(const QString &customerId, ChangeHandler onChange);
    supabase::RealtimeChannel *openCustomerConversation(const QString &shopId, ChangeHandler onChange);

    // An administrator's suspension of the pair: its end as the row has it, or no row at all.
    struct BlockAnswer
    {
        // False when the row's end cannot be read; the caller then keeps what it knows.
        bool readable = true;
        std::optional<QDateTime> until;
    };
    QCoro::Task<BlockAnswer> conversationBlock(QString shopId, QString customerId);
    // Every change of the shop's suspensions, opened (subscribing) on this client; the caller owns it.
    supabase::RealtimeChannel *openConversationBlocks(const QString &shopId, const QString &customerId,
                                                      std::function<void()> onChange);

    // Every message change of the customer's conversations.
    static LiveTable customerInboxLive(const QString &customerId);
    // Every message change of the shop's conversations.
    static LiveTable shopInboxLive(const QString &shopId);

    // A delivered change as a ChatChange; none when the row cannot be read.
    static std::optional<ChatChange> decode(const supabase::PostgresChangePayload &payload);

    supabase::Client &client() const { return *m_client; }

private:
    supabase::RealtimeChannel *open(const QString &topic, const QString &filter, ChangeHandler onChange);

    supabase::Client *m_client;
};

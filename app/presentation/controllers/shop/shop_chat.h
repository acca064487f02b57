#pragma once

#include "data/models/message_model.h"
#include "data/models/row_page.h"
#include "data/repositories/chat_repository.h"
#include "presentation/controllers/common/owned_repository.h"
#include "presentation/controllers/shop/area_channels.h"

#include "kit/latest_load.h"
#include "kit/rx.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ShopController;
struct ChatChange;
namespace supabase {
class Client;
}

// The shop's conversations with its customers (the last 24 hours): the inbox read a page at a time
// and kept live, one conversation's messages, their read stamps and the shop's replies.
class ShopChat : public QObject
{
    Q_OBJECT
public:
    explicit ShopChat(ShopController &shop);

    // One per customer: its newest message of the last 24 hours, newest first, the pages read so far.
    kit::Rx<QList<MessageModel>> conversations;

    // The first page of conversations, replacing those held.
    QCoro::Task<> loadConversations();
    // The page after the conversations held; nothing when none is left or one is being read.
    QCoro::Task<> loadMoreConversations();
    bool hasMoreConversations() const { return m_conversationsNext.has_value(); }

    // Newest first.
    QCoro::Task<QList<MessageModel>> getChatMessages(QString customerId);
    // Stamps the customer's unread messages, then reloads the conversations.
    QCoro::Task<> markChatRead(QString customerId);
    // Both "content" and "image_url" are sent, one null; the customer is told once the row exists.
    QCoro::Task<> sendMessage(QString customerId, std::optional<QString> content = std::nullopt,
                              std::optional<QString> imageUrl = std::nullopt);

    // Every message change of the inbox is merged into the conversations held.
    void openChannels(supabase::Client &client, const QString &shopId);
    void closeChannels() { m_channels.close("closing a shop channel"); }
    int channelCount(bool joinedOnly = false) const { return m_channels.count(joinedOnly); }

private:
    // A live change of a message merged into the conversations held, without reading them again.
    void mergeConversation(const ChatChange &change);

    ShopController &m_shop;
    // Built once over the controller's client.
    OwnedRepository<ChatRepository> m_chatRepo;
    kit::LatestLoad m_load;
    std::optional<PageCursor> m_conversationsNext;
    bool m_loadingMoreConversations = false;
    std::function<void()> m_reload;
    AreaChannels m_channels;
};

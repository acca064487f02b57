#pragma once

#include "data/repositories/chat_repository.h"
#include "presentation/controllers/common/owned_repository.h"
#include "presentation/controllers/customer/customer_area.h"
#include "presentation/controllers/customer/customer_shop_log.h"

#include "data/models/message_model.h"

#include <QList>

// Conversations with the shops (the last 24 hours), their unread count and messages, and the
// customer's whole history with one shop.
class CustomerChat : public CustomerArea
{
public:
    CustomerChat(CustomerContext &context, QObject *parent);

    kit::Rx<QList<MessageModel>> conversations;
    kit::Rx<int> unreadCount{0};

    QCoro::Task<> loadConversations();
    QCoro::Task<QList<MessageModel>> getChatMessages(QString shopId);
    QCoro::Task<> markChatRead(QString shopId);
    QCoro::Task<> sendMessage(QString shopId, std::optional<QString> content = std::nullopt,
                              std::optional<QString> imageUrl = std::nullopt);
    // The customer's history with the shop; throws when any part of it cannot be read.
    QCoro::Task<CustomerShopLog> getShopLog(QString shopId);

    // Opens the channel of the customer's messages.
    void subscribe();

    QPointer<supabase::RealtimeChannel> m_messagesChannel;

private:
    // Built once over the controller's client.
    OwnedRepository<ChatRepository> m_chatRepo;
};

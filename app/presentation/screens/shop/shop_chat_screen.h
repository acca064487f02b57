#pragma once

#include "data/models/message_model.h"
#include "presentation/screens/shared/chat_screen.h"

#include <QPointer>
#include <QString>
#include <QVariant>

class Session;
class ShopController;

// "/shop/messages/chat" {"customer_id", "customer_name"}: the conversation of the last 24 hours
// with one customer, kept live while open; the composer while the customer is an app client, a
// read-only notice otherwise; reports of the conversation or of one of the customer's messages.
class ShopChatScreen : public ChatScreen
{
    Q_OBJECT
public:
    explicit ShopChatScreen(Session &session, const QVariant &argument = {}, QWidget *parent = nullptr);
    ~ShopChatScreen() override;

    QString customerId() const { return m_customerId; }

private:
    void followClients();
    QWidget *buildBubble(const MessageModel &message, bool own);

    QPointer<ShopController> m_controller;
    QString m_shopId;
    QString m_customerId;
    QString m_customerName;
};

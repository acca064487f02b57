#pragma once

#include "data/models/message_model.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

class BackHeader;
class ChatComposer;
class ChatScreenParts;
class ConversationBlockGate;
class ConversationView;
class QToolButton;
class ShopController;
namespace kit {
class LazyList;
}
namespace supabase {
class RealtimeChannel;
} // namespace supabase

// "/shop/messages/chat" {"customer_id", "customer_name"}: the conversation of the last 24 hours
// with one customer, kept live while open; the composer while the customer is an app client, a
// read-only notice otherwise; reports of the conversation or of one of the customer's messages.
class ShopChatScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ShopChatScreen(const QVariant &argument = {}, QWidget *parent = nullptr);
    ~ShopChatScreen() override;

    // Loading, sending and reporting.
    ChatScreenParts *parts() const { return m_parts; }

    const QList<MessageModel> &messages() const;
    QString customerId() const { return m_customerId; }
    ConversationView *view() const { return m_view; }
    kit::LazyList *list() const;
    BackHeader *header() const;
    QToolButton *flagButton() const { return m_flag; }
    ChatComposer *inputBar() const;
    QWidget *readOnlyNotice() const { return m_notice; }
    ConversationBlockGate *gate() const;
    supabase::RealtimeChannel *channel() const;

private:
    void followClients();
    QToolButton *makeFlag();
    QWidget *buildBubble(const MessageModel &message, bool own);

    QPointer<ShopController> m_controller;
    QString m_shopId;
    QString m_customerId;
    QString m_customerName;

    QToolButton *m_flag;
    QWidget *m_notice;
    ChatScreenParts *m_parts;
    ConversationView *m_view;
};

#pragma once

#include "data/models/message_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <optional>

class BackHeader;
class ConversationBlockGate;
class ConversationView;
class QToolButton;
class ChatComposer;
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

    QCoro::Task<> loadMessages();
    // Sends the trimmed text; it leaves the input only once written.
    QCoro::Task<> sendText();
    QCoro::Task<> sendImage();
    // Reports the conversation, or one message when `messageId` is given.
    QCoro::Task<> reportChat(std::optional<QString> messageId = std::nullopt);
    QJsonObject snapshot(const std::optional<QString> &messageId) const;

    const QList<MessageModel> &messages() const;
    QString customerId() const { return m_customerId; }
    ConversationView *view() const { return m_view; }
    kit::LazyList *list() const;
    BackHeader *header() const;
    QToolButton *flagButton() const { return m_flag; }
    ChatComposer *inputBar() const { return m_input; }
    QWidget *readOnlyNotice() const { return m_notice; }
    ConversationBlockGate *gate() const;
    supabase::RealtimeChannel *channel() const;
    // A message carrying an image counts; at this many no image may be sent.
    static constexpr int imageLimit = 10;

private:
    void followClients();
    QToolButton *makeFlag();
    QWidget *buildBubble(const MessageModel &message, bool own);

    QPointer<ShopController> m_controller;
    QString m_shopId;
    QString m_customerId;
    QString m_customerName;
    bool m_sending = false;

    QToolButton *m_flag;
    ChatComposer *m_input;
    QWidget *m_notice;
    ConversationView *m_view;
};

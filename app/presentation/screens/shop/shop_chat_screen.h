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
class QStackedWidget;
class QToolButton;
class ShopChatInputBar;
class ShopController;
namespace kit {
class LazyList;
}
namespace supabase {
class Client;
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

    QCoro::Task<> _loadMessages();
    // Sends the trimmed text; it leaves the input only once written.
    QCoro::Task<> _sendText();
    QCoro::Task<> _sendImage();
    // Reports the conversation, or one message when `messageId` is given.
    QCoro::Task<> _reportChat(std::optional<QString> messageId = std::nullopt);
    QJsonObject snapshot(const std::optional<QString> &messageId) const;

    const QList<MessageModel> &messages() const { return m_messages; }
    QString customerId() const { return m_customerId; }
    kit::LazyList *list() const { return m_list; }
    BackHeader *header() const { return m_header; }
    QToolButton *flagButton() const { return m_flag; }
    ShopChatInputBar *inputBar() const { return m_input; }
    QWidget *readOnlyNotice() const { return m_notice; }
    ConversationBlockGate *gate() const { return m_gate; }
    supabase::RealtimeChannel *channel() const { return m_channel; }
    // A message carrying an image counts; at this many no image may be sent.
    static constexpr int imageLimit = 10;

private:
    void _subscribeToMessages();
    void _onInsert(const QJsonObject &row);
    void _showMessages();
    void _scrollToBottom();
    void _followClients();
    QWidget *buildRow(int row);
    static void _openImageViewer(const QString &url);

    QPointer<ShopController> m_controller;
    QString m_shopId;
    QString m_customerId;
    QString m_customerName;
    QList<MessageModel> m_messages;
    bool m_sending = false;
    QPointer<supabase::Client> m_client;
    QPointer<supabase::RealtimeChannel> m_channel;

    BackHeader *m_header;
    QToolButton *m_flag;
    kit::LazyList *m_list;
    ConversationBlockGate *m_gate;
    QStackedWidget *m_composer;
    ShopChatInputBar *m_input;
    QWidget *m_notice;
};

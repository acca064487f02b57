#pragma once

#include "data/models/message_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <optional>

class BackHeader;
class ConversationBlockGate;
class CustomerChatInputBar;
class CustomerController;
class QStackedWidget;
class QToolButton;
namespace kit {
class LazyList;
class Tween;
} // namespace kit
namespace supabase {
class Client;
class RealtimeChannel;
} // namespace supabase

// "/customer/messages/chat": the last day's conversation with one shop, kept live by the screen's
// own channel; text and image messages, reports of the conversation or of one shop message, and
// the read-only and frozen states. Argument: a map with "shop_id" and, optionally, "shop_name".
class CustomerChatScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerChatScreen(const QVariant &argument = {}, QWidget *parent = nullptr);
    ~CustomerChatScreen() override;

    QCoro::Task<> _loadMessages();
    void _subscribeToMessages();
    QCoro::Task<> _sendText();
    QCoro::Task<> _sendImage();
    QCoro::Task<> _reportChat(std::optional<QString> messageId = std::nullopt);
    void _scrollToBottom();
    void _openImageViewer(const QString &url);
    // A row from the channel: kept only when it belongs to this shop and this customer.
    void _onLiveRow(const QJsonObject &row);

    // The snapshot a report carries: the conversation as the list holds it now.
    QJsonObject contextSnapshot(const std::optional<QString> &messageId) const;

    const QString &shopId() const { return m_shopId; }
    const QString &shopName() const { return m_shopName; }
    const QList<MessageModel> &messages() const { return m_messages; }
    bool isLoaded() const { return m_loaded; }
    bool isReadOnly() const { return m_readOnly; }
    bool isSending() const { return m_sending; }
    kit::LazyList *messageList() const { return m_list; }
    CustomerChatInputBar *inputBar() const { return m_input; }
    QWidget *readOnlyNotice() const { return m_notice; }
    ConversationBlockGate *blockGate() const { return m_gate; }
    QToolButton *flagButton() const { return m_flag; }
    supabase::RealtimeChannel *channel() const { return m_channel; }

    static constexpr int maxImages = 10;
    static constexpr int scrollMs = 200;

private:
    void rebuild();
    void updateReadOnly();
    QWidget *buildRow(int row);
    int imageCount() const;

    QString m_shopId;
    QString m_shopName;
    QString m_userId;
    QList<MessageModel> m_messages;
    bool m_loaded = false;
    bool m_readOnly = true;
    bool m_sending = false;
    QPointer<CustomerController> m_controller;
    QPointer<supabase::Client> m_client;
    QPointer<supabase::RealtimeChannel> m_channel;

    BackHeader *m_header;
    QToolButton *m_flag;
    kit::LazyList *m_list;
    kit::Tween *m_scroll;
    int m_scrollFrom = 0;
    QStackedWidget *m_composer;
    CustomerChatInputBar *m_input;
    QWidget *m_notice;
    ConversationBlockGate *m_gate;
};

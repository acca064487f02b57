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
class ConversationView;
class ChatComposer;
class CustomerController;
class QToolButton;
namespace kit {
class LazyList;
} // namespace kit
namespace supabase {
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

    QCoro::Task<> loadMessages();
    void subscribeToMessages();
    QCoro::Task<> sendText();
    QCoro::Task<> sendImage();
    QCoro::Task<> reportChat(std::optional<QString> messageId = std::nullopt);
    void scrollToBottom();
    void openImageViewer(const QString &url);
    // A row from the channel: kept only when it belongs to this shop and this customer.
    void onLiveRow(const QJsonObject &row);

    // The snapshot a report carries: the conversation as the list holds it now.
    QJsonObject contextSnapshot(const std::optional<QString> &messageId) const;

    const QString &shopId() const { return m_shopId; }
    const QString &shopName() const { return m_shopName; }
    const QList<MessageModel> &messages() const;
    bool isLoaded() const;
    bool isReadOnly() const;
    bool isSending() const { return m_sending; }
    ConversationView *view() const { return m_view; }
    kit::LazyList *messageList() const;
    ChatComposer *inputBar() const { return m_input; }
    QWidget *readOnlyNotice() const { return m_notice; }
    ConversationBlockGate *blockGate() const;
    QToolButton *flagButton() const { return m_flag; }
    supabase::RealtimeChannel *channel() const;

    static constexpr int maxImages = 10;
    static constexpr int scrollMs = 200;

private:
    void updateReadOnly();
    QToolButton *makeFlag();
    QWidget *buildBubble(const MessageModel &message, bool own);

    QString m_shopId;
    QString m_shopName;
    QString m_userId;
    bool m_sending = false;
    QPointer<CustomerController> m_controller;

    QToolButton *m_flag;
    ChatComposer *m_input;
    QWidget *m_notice;
    ConversationView *m_view;
};

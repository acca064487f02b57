#pragma once

#include "data/models/message_model.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

class ChatComposer;
class ChatScreenParts;
class ConversationBlockGate;
class ConversationView;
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

    // Loading, sending and reporting.
    ChatScreenParts *parts() const { return m_parts; }
    void scrollToBottom();
    void openImageViewer(const QString &url);
    // A message from the channel: kept only when it belongs to this shop and this customer.
    void onLiveRow(const MessageModel &message);

    const QString &shopId() const { return m_shopId; }
    const QString &shopName() const { return m_shopName; }
    const QList<MessageModel> &messages() const;
    bool isLoaded() const;
    bool isReadOnly() const;
    bool isSending() const;
    ConversationView *view() const { return m_view; }
    kit::LazyList *messageList() const;
    ChatComposer *inputBar() const;
    QWidget *readOnlyNotice() const { return m_notice; }
    ConversationBlockGate *blockGate() const;
    QToolButton *flagButton() const { return m_flag; }
    supabase::RealtimeChannel *channel() const;

    static constexpr int scrollMs = 200;

private:
    void updateReadOnly();
    QToolButton *makeFlag();
    QWidget *buildBubble(const MessageModel &message, bool own);

    QString m_shopId;
    QString m_shopName;
    QString m_userId;
    QPointer<CustomerController> m_controller;

    QToolButton *m_flag;
    QWidget *m_notice;
    ChatScreenParts *m_parts;
    ConversationView *m_view;
};

#pragma once

#include "data/models/message_model.h"
#include "presentation/screens/shared/chat_screen.h"

#include <QPointer>
#include <QString>
#include <QVariant>

class CustomerController;
class Session;

// "/customer/messages/chat": the last day's conversation with one shop, kept live by the screen's
// own channel; text and image messages, reports of the conversation or of one shop message, and
// the read-only and frozen states. Argument: a map with "shop_id" and, optionally, "shop_name".
class CustomerChatScreen : public ChatScreen
{
    Q_OBJECT
public:
    explicit CustomerChatScreen(Session &session, const QVariant &argument = {}, QWidget *parent = nullptr);
    ~CustomerChatScreen() override;

    void scrollToBottom();
    void openImageViewer(const QString &url);
    // A message from the channel: kept only when it belongs to this shop and this customer.
    void onLiveRow(const MessageModel &message);

    const QString &shopId() const { return m_shopId; }
    const QString &shopName() const { return m_shopName; }
    bool isLoaded() const;
    bool isReadOnly() const;
    bool isSending() const;

    static constexpr int scrollMs = 200;

private:
    void updateReadOnly();
    QWidget *buildBubble(const MessageModel &message, bool own);

    QString m_shopId;
    QString m_shopName;
    QString m_userId;
    QPointer<CustomerController> m_controller;
};

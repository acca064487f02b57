#pragma once

#include "data/models/chat_snapshot.h"
#include "data/models/message_model.h"
#include "presentation/controllers/common/conversation_feed.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ChatComposer;
class ConversationView;
class QWidget;
class Session;

// What the customer's and the shop's chat screens share: the conversation view with its composer,
// the first load (again after a rejoin) and the read stamp, sending text and images, and reports
// of the conversation or of one message. Each screen gives its role's calls and looks.
class ChatScreenParts : public QObject
{
    Q_OBJECT
public:
    // The role controller's chat calls, each about the other party of the pair.
    struct Calls
    {
        QPointer<QObject> controller;
        std::function<QCoro::Task<QList<MessageModel>>()> load;
        std::function<QCoro::Task<>()> markRead;
        std::function<QCoro::Task<>(std::optional<QString> text, std::optional<QString> imageUrl)> send;
    };

    struct Options
    {
        ConversationFeed::Side side = ConversationFeed::Side::Shop;
        QString shopId;
        QString customerId;
        // The other party's name: the title, and what a report's snapshot names.
        QString otherName;
        Calls calls;
        // The header's report button, taken over by the header.
        QWidget *flag = nullptr;
        // What replaces the composer when the chat is read-only, taken over.
        QWidget *notice = nullptr;
        QString listName;
        int estimatedRowHeight = 60;
        std::function<QWidget *(const MessageModel &, bool mine)> bubble;
        // The report dialog in the language given (Arabic when true); it closes with the reason.
        std::function<QWidget *(bool arabic)> reportDialog;
    };

    // The calls of a role controller whose chat calls take the other party's id.
    template<typename Controller> static Calls callsOf(Controller *controller, const QString &otherId)
    {
        const QPointer<Controller> role(controller);
        return {QPointer<QObject>(controller), [role, otherId] { return role->getChatMessages(otherId); },
                [role, otherId] { return role->markChatRead(otherId); },
                [role, otherId](std::optional<QString> text, std::optional<QString> imageUrl) {
                    return role->sendMessage(otherId, std::move(text), std::move(imageUrl));
                }};
    }

    // `screen` owns these parts; it lays the view out. The drafts, the live channel, the images and
    // the reports are the session's.
    ChatScreenParts(Session &session, Options options, QWidget *screen);

    // The first load, and the live channel (when `live`) opened while it runs, so rows sent
    // meanwhile are not missed; after a rejoin the load runs again.
    void start(bool live);
    QCoro::Task<> loadMessages();
    // Sends the trimmed text; it leaves the composer only once the message is stored.
    QCoro::Task<> sendText();
    QCoro::Task<> sendImage();
    // Reports the conversation, or one message when `messageId` is given.
    QCoro::Task<> reportChat(std::optional<QString> messageId = std::nullopt);
    // The snapshot a report carries: the conversation as the list holds it now.
    ChatSnapshot snapshot(const std::optional<QString> &messageId) const;

    ConversationView *view() const { return m_view; }
    ChatComposer *composer() const { return m_composer; }
    bool isSending() const { return m_sending; }
    const QString &otherId() const;
    const QString &mineId() const;

    // The reasons a report may give, in the dialog's language.
    static QStringList reportReasons(bool arabic);

    // A message carrying an image counts; at this many no image may be sent.
    static constexpr int imageLimit = 10;

private:
    void setSending(bool sending);

    QPointer<Session> m_session;
    Options m_options;
    bool m_sending = false;
    ChatComposer *m_composer;
    ConversationView *m_view;
};

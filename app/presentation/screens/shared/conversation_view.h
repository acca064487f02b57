#pragma once

#include "data/models/message_model.h"
#include "presentation/controllers/common/conversation_feed.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class BackHeader;
class ConversationBlockGate;
class Session;
namespace kit {
class LazyList;
class Tween;
} // namespace kit

// A chat with one shop-customer pair as both roles show it: the header with its actions, the
// messages of the last day (one live feed), and the composer or the read-only notice behind the
// suspension gate. What differs by role comes in the options.
class ConversationView : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QString shopId;
        QString customerId;
        // Whose messages are drawn as "mine".
        QString mineId;
        ConversationFeed::Side side = ConversationFeed::Side::Shop;
        QString title;
        // Taken over by the header.
        QList<QWidget *> headerActions;
        QString listName;
        int estimatedRowHeight = 60;
        // One message's row.
        std::function<QWidget *(const MessageModel &, bool mine)> bubble;
        // Both taken over: the composer and what replaces it when the chat is read-only.
        QWidget *input = nullptr;
        QWidget *notice = nullptr;
    };

    ConversationView(Session &session, Options options, QWidget *parent = nullptr);
    ~ConversationView() override;

    ConversationFeed *feed() const { return m_feed; }
    const QList<MessageModel> &messages() const { return m_feed->messages(); }
    bool isMine(const MessageModel &message) const { return message.senderId() == m_options.mineId; }
    // Messages carrying an image.
    int imageCount() const;

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    void scrollToBottom();
    // The full-screen picture in an overlay.
    static void openImage(const QString &url);

    BackHeader *header() const { return m_header; }
    kit::LazyList *list() const { return m_list; }
    ConversationBlockGate *gate() const { return m_gate; }

    static constexpr int scrollMs = 200;

private:
    void onFeedChanged(ConversationFeed::Change change, int row);
    QWidget *buildRow(int row);

    Options m_options;
    ConversationFeed *m_feed;
    bool m_readOnly = false;
    BackHeader *m_header;
    kit::LazyList *m_list;
    kit::Tween *m_scroll;
    int m_scrollFrom = 0;
    QWidget *m_composer;
    ConversationBlockGate *m_gate;
};

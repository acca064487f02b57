#pragma once

#include "data/models/message_model.h"
#include "presentation/screens/shared/chat_screen_parts.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

class BackHeader;
class ChatComposer;
class ConversationBlockGate;
class ConversationView;
class IconButton;
class QToolButton;
class Session;
namespace kit {
class LazyList;
} // namespace kit
namespace supabase {
class RealtimeChannel;
} // namespace supabase

// The chat screen both sides show: the conversation view on a white page, the report flag in its
// header (its tooltip in the current language) and the notice that replaces the composer when the
// chat is read-only. Each side gives its calls, bubbles, report dialog and names.
class ChatScreen : public QWidget
{
    Q_OBJECT
public:
    ~ChatScreen() override;

    // Loading, sending and reporting.
    ChatScreenParts *parts() const { return m_parts; }

    const QList<MessageModel> &messages() const;
    ConversationView *view() const { return m_view; }
    kit::LazyList *list() const;
    BackHeader *header() const;
    QToolButton *flagButton() const;
    ChatComposer *inputBar() const;
    QWidget *readOnlyNotice() const { return m_notice; }
    ConversationBlockGate *gate() const;
    supabase::RealtimeChannel *channel() const;

protected:
    struct Names
    {
        QString screen;
        QString flag;
        // The flag's tap target.
        QSize flagSize;
    };

    ChatScreen(const Names &names, QWidget *parent);
    // Builds the view over `session`; `options` carries the side's calls, bubbles, dialog, list and
    // notice.
    void build(Session &session, ChatScreenParts::Options options);
    void changeEvent(QEvent *event) override;
    // Deletes the view. Each side calls it first in its destructor: the view's list may still build
    // rows through the side's callbacks while it goes.
    void closeView();

private:
    void retranslate();

    IconButton *m_flag;
    QWidget *m_notice = nullptr;
    ChatScreenParts *m_parts = nullptr;
    ConversationView *m_view = nullptr;
};

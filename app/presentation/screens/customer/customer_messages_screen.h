#pragma once

#include "data/models/message_model.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class CustomerBottomNav;
class CustomerController;
class QLabel;
class Session;
namespace kit {
class LazyList;
}

// "/customer/messages": the last day's conversations, one line per shop, newest first; a line
// opens the chat with that shop. Follows the controller's conversations and shops.
class CustomerMessagesScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerMessagesScreen(Session &session, QWidget *parent = nullptr);

    const QList<MessageModel> &conversations() const { return m_conversations; }
    kit::LazyList *list() const { return m_list; }
    QWidget *emptyView() const { return m_empty; }
    CustomerBottomNav *bottomNav() const { return m_nav; }

    // What a line shows under the shop's name.
    static QString subtitleOf(const MessageModel &message);

private:
    void rebuild();
    QWidget *buildRow(int row);
    void open(const MessageModel &message);

    QPointer<CustomerController> m_controller;
    QList<MessageModel> m_conversations;
    kit::LazyList *m_list;
    QWidget *m_empty;
    CustomerBottomNav *m_nav;
};

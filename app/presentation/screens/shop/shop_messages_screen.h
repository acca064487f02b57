#pragma once

#include "data/models/message_model.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

class BackHeader;
class Session;
class ShopBottomNav;
class ShopController;
namespace kit {
class LazyList;
}

// "/shop/messages": the newest message of each customer of the last 24 hours, newest first, read a
// page at a time as the list nears its end; a tap opens that customer's chat. Any argument (a
// notification's data) is ignored.
class ShopMessagesScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ShopMessagesScreen(Session &session, const QVariant &argument = {}, QWidget *parent = nullptr);

    kit::LazyList *list() const { return m_list; }
    ShopBottomNav *bottomNav() const { return m_nav; }

    // The row's title: the client's name, empty when the customer is not an app client.
    QString titleOf(const MessageModel &message) const;
    // The row's second line: the text, else "Image" (after a camera sign) for an image, else empty.
    static QString previewOf(const MessageModel &message);
    // Hour without leading zero, two-digit minutes, as the backend wrote the time.
    static QString clockTime(const QDateTime &time);

private:
    QWidget *buildRow(int row);

    QPointer<ShopController> m_controller;
    // The conversations the list shows.
    QList<MessageModel> m_rows;
    BackHeader *m_header;
    kit::LazyList *m_list;
    ShopBottomNav *m_nav;
};

#pragma once

#include "presentation/widgets/common/icon_button.h"

#include <QPointer>

class NotificationController;

// The bell of the shop's dashboard and the customer's home: opens "/notifications"; a red badge
// over its top corner counts the unread notifications (1-9, then "9+").
class NotificationBell : public IconButton
{
    Q_OBJECT
public:
    // Counts `notifications`' unread ones (none: no count).
    explicit NotificationBell(NotificationController *notifications, QWidget *parent = nullptr);

    // The badge text; empty while there is no badge.
    QString badgeText() const { return m_badge; }
    static QString badgeFor(int unread);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    // The signed-in user's, given when the bell is built; none while signed out.
    QPointer<NotificationController> m_controller;
    QString m_badge;
};

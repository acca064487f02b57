#pragma once

#include "data/models/notification_model.h"

#include <QWidget>

class QLabel;

// One notification in the list: tinted while unread; a tap opens it, a swipe from the end edge
// towards the start edge past a third of the width deletes it (the red background with the
// delete mark shows under the card while it moves).
class NotificationCard : public QWidget
{
    Q_OBJECT
public:
    NotificationCard(const NotificationModel &notification, const QString &timeText, char16_t icon,
                     QWidget *parent = nullptr);

    const NotificationModel &notification() const { return m_notification; }
    // How far the card has been dragged towards the start edge, in pixels.

    static constexpr int margin = 4; // half the 8 between cards

signals:
    void tapped();
    void swiped();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setOffset(int offset);
    void alignTexts();
    // +1 when the start edge is on the left (right to left), -1 otherwise.
    int towardsStart() const;

    NotificationModel m_notification;
    QWidget *m_face;
    QList<QLabel *> m_texts;
    bool m_pressed = false;
    bool m_dragging = false;
    int m_pressX = 0;
    int m_offset = 0;
};

#pragma once

#include "data/models/message_model.h"

#include <QWidget>

class NetworkImage;
class QLabel;
namespace kit {
class ClockTimer;
}

// One message of a chat as a full-width row: the user's own messages at the right edge on light
// green, the other side's at the left edge on light grey, whatever the reading direction. The
// image (tap: imageTapped), the text and the time "H:MM" as the row was parsed.
class CustomerChatBubble : public QWidget
{
    Q_OBJECT
public:
    // `maxWidth`: the widest the bubble may grow (the screen's 70 %).
    CustomerChatBubble(const MessageModel &message, bool own, int maxWidth, QWidget *parent = nullptr);

    const MessageModel &message() const { return m_message; }
    bool isOwn() const { return m_own; }
    QWidget *bubble() const { return m_bubble; }
    NetworkImage *image() const { return m_image; }

    // The hour without a leading zero, a colon, the minutes on two digits.
    static QString timeText(const QDateTime &at);

    static constexpr int longPressMs = 500;
    static constexpr int imageWidth = 200;

signals:
    void imageTapped(const QString &url);
    // Held down long enough on a message of the other side (own messages never emit it).
    void longPressed(const QString &messageId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MessageModel m_message;
    bool m_own;
    QWidget *m_bubble;
    NetworkImage *m_image = nullptr;
    QLabel *m_time;
    kit::ClockTimer *m_pressTimer = nullptr;
    bool m_longPressed = false;
};

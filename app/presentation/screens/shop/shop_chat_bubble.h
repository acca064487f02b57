#pragma once

#include "data/models/message_model.h"

#include <QFrame>
#include <QWidget>

#include <functional>

class NetworkImage;
class QLabel;

// One message of the shop's chat: the shop's own at the right on pale green, the customer's at
// the left on light grey; its image (a tap opens it), its text, then its time as the backend wrote
// it. A long press runs `onLongPress` when given (the customer's messages only).
class ShopChatBubble : public QWidget
{
    Q_OBJECT
public:
    ShopChatBubble(const MessageModel &message, bool own, std::function<void(QString)> onImageTap,
                   std::function<void()> onLongPress, QWidget *parent = nullptr);

    bool isOwn() const { return m_own; }
    QFrame *card() const { return m_card; }
    QLabel *textLabel() const { return m_text; }
    NetworkImage *image() const { return m_image; }
    bool hasLongPress() const { return bool(m_onLongPress); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr int longPressMs = 500;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_own;
    QString m_imageUrl;
    std::function<void(QString)> m_onImageTap;
    std::function<void()> m_onLongPress;
    QFrame *m_card;
    QLabel *m_text = nullptr;
    NetworkImage *m_image = nullptr;
    qint64 m_pressedAt = -1;
};

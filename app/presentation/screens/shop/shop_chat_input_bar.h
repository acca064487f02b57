#pragma once

#include <QFrame>

#include <functional>

class KvTextField;
class QToolButton;

// The chat's composer: an image button, the text (1000 characters at most, more is refused while
// typing) and a send button; Enter sends like the button.
class ShopChatInputBar : public QFrame
{
    Q_OBJECT
public:
    ShopChatInputBar(std::function<void()> onSend, std::function<void()> onImage, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    // While a send runs: the send button is disabled.
    void setSending(bool sending);

    KvTextField *field() const { return m_field; }
    QToolButton *sendButton() const { return m_send; }
    QToolButton *imageButton() const { return m_image; }

    static constexpr int maxLength = 1000;

private:
    KvTextField *m_field;
    QToolButton *m_send;
    QToolButton *m_image;
};

#pragma once

#include <QFrame>

class KvTextField;
class QToolButton;

// The chat's composer: an image button, the message field (several lines, at most 1000
// characters, pasted text cut to fit) and a send button.
class CustomerChatInputBar : public QFrame
{
    Q_OBJECT
public:
    explicit CustomerChatInputBar(QWidget *parent = nullptr);

    QString text() const;
    void clear();
    // While a send runs the send button is disabled.
    void setSending(bool sending);

    KvTextField *field() const { return m_field; }
    QToolButton *imageButton() const { return m_image; }
    QToolButton *sendButton() const { return m_send; }

    static constexpr int maxLength = 1000;

signals:
    void sendRequested();
    void imageRequested();

private:
    KvTextField *m_field;
    QToolButton *m_image;
    QToolButton *m_send;
};

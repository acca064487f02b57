#pragma once

#include <QFrame>

class KvTextField;
class QPlainTextEdit;
class QToolButton;

// The composer of both chats: an image button, the message field and a send button whose arrow
// points the way the text reads. The field (1000 characters at most, cleaned like every field)
// grows with its lines up to `maxVisibleLines`, then scrolls; Enter sends, Shift+Enter starts a
// new line. The bar is as tall as its content, no taller.
class ChatComposer : public QFrame
{
    Q_OBJECT
public:
    explicit ChatComposer(QWidget *parent = nullptr);

    QString text() const;
    // The program's own change (no formatter runs).
    void setText(const QString &text);
    void clear();
    // While a send runs the send button, and Enter, do nothing.
    void setSending(bool sending);

    KvTextField *field() const { return m_field; }
    QPlainTextEdit *editor() const;
    QToolButton *imageButton() const { return m_image; }
    QToolButton *sendButton() const { return m_send; }
    // The lines the field shows without scrolling.
    int visibleLines() const { return m_visibleLines; }

    static constexpr int maxLength = 1000;
    static constexpr int maxVisibleLines = 4;

signals:
    void sendRequested();
    void imageRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The field's height for its wrapped lines, capped.
    void fitToText();
    void drawSendArrow();

    KvTextField *m_field;
    QToolButton *m_image;
    QToolButton *m_send;
    int m_visibleLines = 0;
};

#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// Says that what a screen reads could not be read, with the button that reads it again. The screen
// keeps beside it whatever it showed before, so nothing reads as whole that is not. Starts hidden.
class ReadFailureNote : public QFrame
{
    Q_OBJECT
public:
    explicit ReadFailureNote(const QString &text, QWidget *parent = nullptr);

    QLabel *textLabel() const { return m_text; }
    QPushButton *tryAgainButton() const { return m_tryAgain; }

signals:
    void tryAgainAsked();

private:
    QLabel *m_text = nullptr;
    QPushButton *m_tryAgain = nullptr;
};

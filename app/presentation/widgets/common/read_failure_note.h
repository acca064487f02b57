#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QMargins>
#include <QPointer>

#include <functional>
#include <optional>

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

    // The note inside a holder with these margins, shown and hidden with it: a hidden note then
    // leaves no gap where its margins were.
    QWidget *inset(const QMargins &margins);
    void setVisible(bool visible) override;

    // Runs a read for `owner`: a failure is said in a message bar. Answers whether it succeeded,
    // none once `owner` is gone (then nothing is said).
    static QCoro::Task<std::optional<bool>> attempt(QPointer<QObject> owner,
                                                    std::function<QCoro::Task<>()> read);

signals:
    void tryAgainAsked();

private:
    QLabel *m_text = nullptr;
    QPushButton *m_tryAgain = nullptr;
    QWidget *m_holder = nullptr;
};

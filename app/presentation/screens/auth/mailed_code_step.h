#pragma once

#include "data/failure.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class AuthController;
class PinCodeField;
class QLabel;
class QPushButton;
class ResendCountdown;

// The code mailed to the account's address, which a sign-in (the unlock too) asks for once the
// account's wrong PINs of the day reached their ceiling: why it is asked, its six digits, and a
// new code after the server's wait. It asks for the first code itself when it begins. How a request
// went is said under the digits, never in a message bar: the lock screen lets no bar through but its
// own.
class MailedCodeStep : public QWidget
{
    Q_OBJECT
public:
    explicit MailedCodeStep(QWidget *parent = nullptr);
    ~MailedCodeStep() override;

    // Whether a sign-in's failure is about the code it brought (the PIN is then kept).
    static bool refusesTheCode(const Failure &failure);

    // Shows the step for `username`'s sign-in, with the focus on the digits, and mails a code unless
    // the wait after the last one still runs.
    void begin(const QString &username);
    bool isActive() const { return m_active; }
    QString code() const;
    // Empties the digits for another try and puts the focus there.
    void clearCode();
    void focusCode();
    // Seconds before another code may be asked for.
    int cooldown() const;

    PinCodeField *codeField() const { return m_code; }
    QPushButton *resendButton() const { return m_resend; }
    QLabel *explanationLabel() const { return m_explanation; }
    QLabel *noteLabel() const { return m_note; }

signals:
    // The sixth digit arrived.
    void completed(const QString &code);

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> start();
    QCoro::Task<> send(bool initial);
    QString cooldownKey() const;
    void refresh();

    QPointer<AuthController> m_auth;
    ResendCountdown *m_countdown;
    QString m_username;
    bool m_active = false;
    // How the last request the user made went: sent again, or its failure.
    bool m_resent = false;
    std::optional<Failure> m_sendFailure;

    QLabel *m_explanation;
    QLabel *m_label;
    PinCodeField *m_code;
    QLabel *m_note;
    QPushButton *m_resend;
};

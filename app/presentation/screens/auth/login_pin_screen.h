#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class AppButton;
class AuthController;
namespace kit {
class ClockTimer;
}
class MailedCodeStep;
class PinCodeField;
class QLabel;
class QPushButton;

// Signs the pending username in with its six-digit PIN: the sixth digit sends it, as does the
// button. The PIN has the focus when the screen shows; the button with fewer than six digits says
// so; a refusal is the controller's message bar and keeps the digits typed, to be corrected. A
// lock-out's wait stays said under the PIN, in whole minutes, until the PIN is touched or the
// time has passed. When the account asks for the code mailed to its address as well, that step
// opens under the PIN: the code's sixth digit sends both, and a refused code empties only the code.
class LoginPinScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoginPinScreen(QWidget *parent = nullptr);
    ~LoginPinScreen() override;

    PinCodeField *pinField() const { return m_pin; }
    AppButton *signInButton() const { return m_signIn; }
    QPushButton *forgotButton() const { return m_forgot; }
    // The lock-out's wait, shown while the account is locked.
    QLabel *lockoutNote() const { return m_lockout; }
    MailedCodeStep *codeStep() const { return m_codeStep; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // `pressed`: by the button, which says what is missing; a field's sixth digit only moves on.
    void submit(bool pressed);
    QCoro::Task<> signIn(QString pin, std::optional<QString> code);
    void retranslate();
    // Shows the controller's lock-out, if one runs, and keeps its minutes up to date.
    void showLockout();
    void refreshLockout();
    void hideLockout();

    QPointer<AuthController> m_auth;
    QLabel *m_title;
    QLabel *m_username;
    PinCodeField *m_pin;
    QLabel *m_lockout;
    kit::ClockTimer *m_lockoutTick;
    MailedCodeStep *m_codeStep;
    AppButton *m_signIn;
    QPushButton *m_forgot;
};

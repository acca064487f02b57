#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AppButton;
class AuthController;
class PinCodeField;
class QLabel;
class QPushButton;

// Signs the pending username in with its six-digit PIN: the sixth digit sends it, as does the
// button. The PIN has the focus when the screen shows; the button with fewer than six digits says
// so; a refusal is the controller's message bar and empties the cells for the next try.
class LoginPinScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoginPinScreen(QWidget *parent = nullptr);
    ~LoginPinScreen() override;

    PinCodeField *pinField() const { return m_pin; }
    AppButton *signInButton() const { return m_signIn; }
    QPushButton *forgotButton() const { return m_forgot; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void submit();
    QCoro::Task<> signIn(QString pin);
    void retranslate();

    QPointer<AuthController> m_auth;
    QLabel *m_title;
    QLabel *m_username;
    PinCodeField *m_pin;
    AppButton *m_signIn;
    QPushButton *m_forgot;
};

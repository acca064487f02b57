#pragma once

#include "kit/router.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class AuthController;
class LockGuard;
class MailedCodeStep;
class PinCodeField;
class ProgressSpinner;
class QLabel;
class QPushButton;
class QToolButton;

// Asks a user whose session is kept to prove who they are: the system's verification first
// when there is one, else (or when it is declined) the six-digit PIN; or to leave for another
// account. The back action is refused, and nothing opened underneath covers it or gets past it.
// An unlock is a sign-in: when the account asks for the code mailed to its address too, that step
// opens under the PIN, which is kept, and the code's sixth digit unlocks with both.
class LockScreen : public QWidget, public kit::BackGuard
{
    Q_OBJECT
public:
    explicit LockScreen(QWidget *parent = nullptr);
    ~LockScreen() override;

    bool allowBack() override { return false; }

    bool canUseBiometrics() const { return m_canUseBiometrics; }
    bool isShowingPin() const { return m_showPin; }
    bool isLoading() const { return m_loading; }

    PinCodeField *pinField() const { return m_pin; }
    QToolButton *biometricButton() const { return m_biometric; }
    QPushButton *usePinButton() const { return m_usePin; }
    QPushButton *otherAccountButton() const { return m_otherAccount; }
    MailedCodeStep *codeStep() const { return m_codeStep; }
    LockGuard *guard() const { return m_guard; }

private:
    QCoro::Task<> open();
    QCoro::Task<> verify();
    // Unlocks with the PIN typed, and the mailed code once the step asks for one.
    void submit();
    QCoro::Task<> unlockWithPin(QString pin, std::optional<QString> code);
    QCoro::Task<> otherAccount();
    void showPin();
    void refresh();
    void retranslate();

    QPointer<AuthController> m_auth;
    LockGuard *m_guard;
    QLabel *m_title;
    ProgressSpinner *m_spinner;
    QToolButton *m_biometric;
    QWidget *m_pinGap;
    PinCodeField *m_pin;
    MailedCodeStep *m_codeStep;
    QPushButton *m_usePin;
    QPushButton *m_otherAccount;
    bool m_canUseBiometrics = false;
    bool m_showPin = false;
    bool m_loading = true;
};

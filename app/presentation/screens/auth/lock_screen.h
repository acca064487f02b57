#pragma once

#include "kit/router.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AuthController;
class LockGuard;
class PinCodeField;
class ProgressSpinner;
class QLabel;
class QPushButton;
class QToolButton;

// Asks a user whose session is kept to prove who they are: the system's verification first
// when there is one, else (or when it is declined) the six-digit PIN; or to leave for another
// account. The back action is refused, and nothing opened underneath covers it or gets past it.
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
    LockGuard *guard() const { return m_guard; }

private:
    QCoro::Task<> open();
    QCoro::Task<> verify();
    QCoro::Task<> unlockWithPin(QString pin);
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
    QPushButton *m_usePin;
    QPushButton *m_otherAccount;
    bool m_canUseBiometrics = false;
    bool m_showPin = false;
    bool m_loading = true;
};

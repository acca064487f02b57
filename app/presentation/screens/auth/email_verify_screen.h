#pragma once

#include "kit/router.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class AppButton;
class AuthController;
class BackHeader;
class KvTextField;
class PinCodeField;
class ResendCountdown;

// Attaches an e-mail address to the signed-in account and proves it with a six-digit code. The
// route's argument gives the purpose ("onboarding" when missing, "verify" or "change") and an
// optional owner PIN passed on with the code request. Onboarding cannot be left by going back.
class EmailVerifyScreen : public QWidget, public kit::BackGuard
{
    Q_OBJECT
public:
    explicit EmailVerifyScreen(const QVariant &argument = {}, QWidget *parent = nullptr);
    ~EmailVerifyScreen() override;

    bool allowBack() override;

    const QString &purpose() const { return m_purpose; }
    bool needsEmailInput() const { return m_needsEmailInput; }
    bool codeSent() const { return m_codeSent; }
    // Seconds before another code may be asked for; 0 when the resend button is enabled.
    int countdown() const;

    BackHeader *header() const { return m_header; }
    KvTextField *emailField() const { return m_emailField; }
    QLabel *addressLabel() const { return m_address; }
    PinCodeField *codeField() const { return m_codeField; }
    AppButton *sendButton() const { return m_sendButton; }
    AppButton *confirmButton() const { return m_confirmButton; }
    QPushButton *resendButton() const { return m_resendButton; }
    QPushButton *logoutButton() const { return m_logoutButton; }

    // The one way tests reach the private parts below; defined by the tests that need it.
    struct ForTests;

protected:
    void changeEvent(QEvent *event) override;

private:
    // Asks for a code (the send and resend buttons).
    QCoro::Task<> _send();
    // Sends the typed code (the sixth digit and the confirm button).
    QCoro::Task<> _confirm();

    QWidget *buildContent(const std::optional<QString> &address);
    void buildAddress(QWidget *content, QVBoxLayout *column, const std::optional<QString> &address);
    QWidget *buildCodeSection(QWidget *content);
    void buildOnboardingFooter(QWidget *content, QVBoxLayout *column);
    // After the first frame when the address on file is used: a code, unless the wait still runs.
    QCoro::Task<> _sendUnlessWaiting();
    QString _cooldownKey() const;
    void refresh();

    QPointer<AuthController> m_auth;
    QString m_purpose;
    std::optional<QString> m_ownerPin;
    bool m_needsEmailInput = true;
    bool m_codeSent = false;
    ResendCountdown *m_countdown;

    BackHeader *m_header;
    QLabel *m_intro;
    KvTextField *m_emailField = nullptr;
    QLabel *m_address = nullptr;
    QWidget *m_codeSection;
    QLabel *m_codePrompt;
    PinCodeField *m_codeField;
    AppButton *m_confirmButton;
    QPushButton *m_resendButton;
    AppButton *m_sendButton;
    QLabel *m_mandatory = nullptr;
    QPushButton *m_logoutButton = nullptr;
};

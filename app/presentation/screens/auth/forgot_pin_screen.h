/*
 * Declares a screen that holds its state in a few plain members and mirrors them in its widgets
 * through refresh. The coroutines talk to the controller and change that state, while the public
 * getters only read it or hand out the widgets. Code state and message change together, and the
 * support flags are only ever switched on.
 */
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class AppButton;
class AuthController;
class BackHeader;
class PinCodeField;
class ProgressSpinner;
class ResendCountdown;

// A new PIN for the account named on the username screen, with a six-digit code e-mailed to its
// verified address. Without a usable address (or for an unknown name) it turns into a request
// to the support.
class ForgotPinScreen : public QWidget
{
    Q_OBJECT
public:
    // idle covers an incomplete code and one just replaced by a resend; checking lasts while the
    // controller's answer is awaited; valid and invalid hold until the code is shortened or a new
    // one is sent.
    enum class CodeState { idle, checking, valid, invalid };

    explicit ForgotPinScreen(QWidget *parent = nullptr);
    ~ForgotPinScreen() override;

    // Seconds before another code may be asked for.
    int cooldown() const;
    bool supportMode() const { return m_supportMode; }
    bool supportRequestSent() const { return m_supportSent; }
    CodeState codeState() const { return m_codeState; }
    const QString &codeMessage() const { return m_codeMessage; }
    const QString &formError() const { return m_formError; }

    BackHeader *header() const { return m_header; }
    PinCodeField *codeField() const { return m_codeField; }
    PinCodeField *newPinField() const { return m_newPinField; }
    PinCodeField *confirmField() const { return m_confirmField; }
    AppButton *confirmButton() const { return m_confirmButton; }
    QPushButton *resendButton() const { return m_resendButton; }
    AppButton *supportButton() const { return m_supportButton; }
    QLabel *codeMessageLabel() const { return m_codeMessageLabel; }
    QLabel *formErrorLabel() const { return m_formErrorLabel; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // initial marks the automatic request at opening, which raises no message for success, a wait
    // or a general failure.
    QCoro::Task<> _resend(bool initial = false);
    // Takes its own copy of the code, as it is needed again after the await.
    QCoro::Task<> _checkCodeLive(QString code);
    void _submit();
    QCoro::Task<> _requestSupport();

    QWidget *buildSupportSection(QWidget *content);
    QWidget *buildCodeSection(QWidget *content);
    QCoro::Task<> _firstSend();
    void _codeEdited(const QString &text);
    QString _cooldownKey() const;
    void refresh();

    // Becomes null when the controller is destroyed, and may be null from the start; the methods
    // test it before use.
    QPointer<AuthController> m_auth;
    ResendCountdown *m_countdown;
    bool m_supportMode = false;
    bool m_supportSent = false;
    CodeState m_codeState = CodeState::idle;
    QString m_codeMessage;
    // Set by _submit for a short code or differing PINs, and cleared when the PINs match.
    QString m_formError;

    // From here on the pointers have no initial value; the constructor and the two build methods
    // assign them before the first refresh.
    BackHeader *m_header;
    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_supportSection;
    QLabel *m_supportHeading;
    QLabel *m_supportText;
    AppButton *m_supportButton;
    QWidget *m_codeSection;
    QLabel *m_codeLabel;
    ProgressSpinner *m_checking;
    QLabel *m_checkMark;
    PinCodeField *m_codeField;
    QLabel *m_codeMessageLabel;
    QLabel *m_newPinLabel;
    PinCodeField *m_newPinField;
    QLabel *m_confirmLabel;
    PinCodeField *m_confirmField;
    QLabel *m_formErrorLabel;
    AppButton *m_confirmButton;
    QPushButton *m_resendButton;
};

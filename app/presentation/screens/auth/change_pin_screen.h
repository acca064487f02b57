#pragma once

#include <QCoroTask>
#include <QWidget>

class AppButton;
class AuthController;
class BackHeader;
class PinCodeField;
class QLabel;
class CrossFadeStack;

// Replaces the signed-in user's PIN: the current PIN (checked with the backend as soon as it is
// complete), then the new one twice on the same spot. Closes itself after a successful change.
class ChangePinScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int fadeMs = 200;

    explicit ChangePinScreen(QWidget *parent = nullptr);
    ~ChangePinScreen() override;

    // 0 current PIN, 1 new PIN, 2 confirmation.
    int step() const { return m_step; }
    bool isBusy() const { return m_busy; }
    QString errorText() const { return m_error; }
    PinCodeField *input(int step) const { return m_inputs[step]; }
    AppButton *confirmButton() const { return m_confirm; }
    bool isFading() const;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> _onCurrentDone(QString pin);
    void _onNewDone(const QString &pin);
    QCoro::Task<> _submit();

    void setStep(int step);
    void setError(const QString &text);
    void retranslate();

    AuthController *m_auth;
    BackHeader *m_header;
    QLabel *m_stepTitle;
    CrossFadeStack *m_stack;
    PinCodeField *m_inputs[3];
    QLabel *m_errorLabel;
    AppButton *m_confirm;
    int m_step = 0;
    bool m_busy = false;
    QString m_error;
};

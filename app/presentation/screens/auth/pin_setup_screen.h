#pragma once

#include "kit/router.h"

#include <QPointer>
#include <QWidget>

class AppButton;
class AuthController;
class PinCodeField;
class CrossFadeStack;
class QLabel;

// The new account's PIN, typed twice: step 0 takes it, step 1 confirms it. Only when both agree
// does it become the controller's pending PIN and the role choice open. A back request on the
// confirmation returns to the first entry, which keeps its digits.
class PinSetupScreen : public QWidget, public kit::BackGuard
{
    Q_OBJECT
public:
    static constexpr int fadeMs = 200;

    explicit PinSetupScreen(QWidget *parent = nullptr);
    ~PinSetupScreen() override;

    bool allowBack() override;

    int step() const { return m_step; }
    PinCodeField *firstField() const { return m_first; }
    PinCodeField *confirmField() const { return m_confirm; }
    // The mismatch message shown ("" when none).
    QString mismatchText() const;
    AppButton *confirmButton() const { return m_confirmButton; }
    bool isFading() const;

private:
    void setStep(int step);
    void submit();
    void retranslate();

    QPointer<AuthController> m_auth;
    int m_step = 0;
    bool m_mismatch = false;
    QLabel *m_title;
    PinCodeField *m_first;
    PinCodeField *m_confirm;
    CrossFadeStack *m_fields;
    QLabel *m_mismatchLabel;
    QWidget *m_buttonRow;
    AppButton *m_confirmButton;
};

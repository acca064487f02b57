#pragma once

#include "kit/router.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AppButton;
class AuthController;
class KvTextField;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kit {
class Tween;
}

// The first screen of a signed-out user: the interface language, the username, and the choice
// between signing in and creating an account (which the account controller then follows).
class PhoneScreen : public QWidget, public kit::ScreenState
{
    Q_OBJECT
public:
    static constexpr int chipFadeMs = 180;

    explicit PhoneScreen(QWidget *parent = nullptr);
    ~PhoneScreen() override;

    // The field's check: none when the name is acceptable, else the message to show under it.
    static QString validateUsername(const QString &text, bool french);

    QString highlightedLanguage() const { return m_lang; }
    // The chips' highlight as it was when the screen is built again for the new language, so
    // the move to the chosen chip still animates.
    QVariant saveState() const override { return m_chipLevel; }
    void restoreState(const QVariant &state) override;
    KvTextField *usernameField() const { return m_username; }
    QPushButton *languageChip(const QString &code) const;
    // How far a chip is highlighted: 0 plain, 1 highlighted, between while the change animates.
    double chipHighlight(const QString &code) const;
    AppButton *signInButton() const { return m_signIn; }
    QPushButton *createButton() const { return m_create; }
    QLabel *errorLine() const { return m_error; }
    QPushButton *legalButton() const { return m_legal; }

private:
    QHBoxLayout *buildTopBar();
    KvTextField *buildUsernameField();
    void buildLegalFooter(QVBoxLayout *column);
    QCoro::Task<> fillLastUsername();
    void submit(bool create);
    void chooseLanguage(const QString &code);
    void refreshChips();
    void paintChips(double arabicLevel);
    void refreshBusy();
    void refreshError();
    void retranslate();

    QPointer<AuthController> m_auth;
    QString m_lang;
    QPushButton *m_arabic;
    QPushButton *m_french;
    kit::Tween *m_chipTween;
    double m_chipLevel = 1.0;
    double m_chipFrom = 1.0;
    double m_chipTo = 1.0;
    QLabel *m_appName;
    QLabel *m_lead;
    KvTextField *m_username;
    AppButton *m_signIn;
    QPushButton *m_create;
    QLabel *m_error;
    QLabel *m_consent;
    QPushButton *m_legal;
};

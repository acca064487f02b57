#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AppButton;
class AuthController;
class KvTextField;
class QLabel;
class QPushButton;

// The first screen of a signed-out user: the interface language, the username, and the choice
// between signing in and creating an account (which the account controller then follows).
class PhoneScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PhoneScreen(QWidget *parent = nullptr);
    ~PhoneScreen() override;

    // The field's check: none when the name is acceptable, else the message to show under it.
    static QString validateUsername(const QString &text, bool french);

    QString highlightedLanguage() const { return m_lang; }
    KvTextField *usernameField() const { return m_username; }
    QPushButton *languageChip(const QString &code) const;
    AppButton *signInButton() const { return m_signIn; }
    QPushButton *createButton() const { return m_create; }
    QLabel *errorLine() const { return m_error; }
    QPushButton *legalButton() const { return m_legal; }

private:
    QCoro::Task<> fillLastUsername();
    void submit(bool create);
    void chooseLanguage(const QString &code);
    void refreshChips();
    void refreshBusy();
    void refreshError();
    void retranslate();

    QPointer<AuthController> m_auth;
    QString m_lang;
    QPushButton *m_arabic;
    QPushButton *m_french;
    QLabel *m_appName;
    QLabel *m_lead;
    KvTextField *m_username;
    AppButton *m_signIn;
    QPushButton *m_create;
    QLabel *m_error;
    QLabel *m_consent;
    QPushButton *m_legal;
};

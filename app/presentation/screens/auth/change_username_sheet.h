#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QRegularExpression>
#include <QWidget>

class AppButton;
class AppLocalizations;
class AuthController;
class KvTextField;
class QLabel;

namespace kit {
class ClockTimer;
}

// Opens the username change sheet over the current screen; completes when it closes.
QCoro::Task<> showChangeUsernameSheet();

// The sheet: the form (new name and PIN) while a change is allowed, else the once-in-60-days
// rule with a live countdown to the next allowed change.
class ChangeUsernameSheet : public QWidget
{
    Q_OBJECT
public:
    static const QRegularExpression _usernameRx;

    explicit ChangeUsernameSheet(QWidget *parent = nullptr);
    ~ChangeUsernameSheet() override;

    bool isWaiting() const;
    QWidget *form() const { return m_form; }
    QWidget *waitingPanel() const { return m_waiting; }
    QLabel *countdownLabel() const { return m_countdown; }
    KvTextField *usernameField() const { return m_username; }
    KvTextField *pinField() const { return m_pin; }
    AppButton *submitButton() const { return m_submit; }

    // The one way tests reach the private parts below; defined by the tests that need it.
    struct ForTests;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Time left until `target` in the sheet's words; "" once it has passed.
    static QString _countdown(const QDateTime &now, const QDateTime &target, const AppLocalizations &l);

    QCoro::Task<> _submit();

    QWidget *buildForm();
    QWidget *buildWaitingPanel();
    void rebuild();
    void refreshButton();
    void retranslate();

    AuthController *m_auth;
    QLabel *m_title;
    QLabel *m_current;
    QWidget *m_form;
    QLabel *m_rule;
    KvTextField *m_username;
    KvTextField *m_pin;
    QLabel *m_note;
    AppButton *m_submit;
    QWidget *m_waiting;
    QLabel *m_waitingNote;
    QLabel *m_countdown;
    kit::ClockTimer *m_timer;
};

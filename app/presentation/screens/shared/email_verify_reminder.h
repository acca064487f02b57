#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class AuthController;

// The dismissible card at the top of the home screens while the signed-in user has no verified
// address: orange to add one, red to verify it. Closing one hides every reminder until the
// application starts again (each reminder follows the next time it rebuilds).
class EmailVerifyReminder : public QWidget
{
    Q_OBJECT
public:
    explicit EmailVerifyReminder(QWidget *parent = nullptr);

    // The process-wide closed flag.
    static bool isClosed();

    // Whether the card is shown (nothing is drawn otherwise).
    bool isShowingCard() const;
    QPushButton *actionButton() const { return m_action; }
    QToolButton *closeButton() const { return m_close; }
    QLabel *messageLabel() const { return m_message; }
    QWidget *card() const { return m_card; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void openEmailScreen();

    QPointer<AuthController> m_auth;
    QWidget *m_card;
    QLabel *m_icon;
    QLabel *m_message;
    QPushButton *m_action;
    QToolButton *m_close;
    bool m_add = true;
};

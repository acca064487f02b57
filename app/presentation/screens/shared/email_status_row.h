#pragma once

#include "data/models/user_model.h"

#include <QWidget>

class QLabel;
class QPushButton;

// The e-mail line of the profile screens: a verified address with its mark, or a banner that
// asks to verify the address (red) or to add one (orange) and opens the e-mail screen for it.
// Its screen hands it the user again whenever the profile changes.
class EmailStatusRow : public QWidget
{
    Q_OBJECT
public:
    explicit EmailStatusRow(const UserModel &user, QWidget *parent = nullptr);

    const UserModel &user() const { return m_user; }
    void setUser(const UserModel &user);

    // The banner's action button, hidden for a verified address.
    QPushButton *actionButton() const { return m_action; }
    QLabel *messageLabel() const { return m_message; }
    QWidget *banner() const { return m_banner; }
    QWidget *verifiedView() const { return m_verified; }
    QLabel *addressLabel() const { return m_address; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void openEmailScreen();

    UserModel m_user;
    QWidget *m_banner;
    QLabel *m_icon;
    QLabel *m_message;
    QPushButton *m_action;
    QWidget *m_verified;
    QLabel *m_caption;
    QLabel *m_address;
    QLabel *m_verifiedMark;
};

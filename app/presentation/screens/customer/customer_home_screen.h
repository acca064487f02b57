#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AppLocalizations;
class AuthController;
class CustomerBottomNav;
class CustomerController;
class PullToRefresh;
class QLabel;
class Session;
class UserAvatar;

// "/customer/home": the customer's start screen with the profile photo and name, the bell, the
// e-mail reminder and the way to the statistics. Opening loads nothing (the controller loads
// when it starts); pulling down reloads the shops, then the orders, then the debts.
class CustomerHomeScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerHomeScreen(Session &session, QWidget *parent = nullptr);

    // The three loads, each after the previous one ended.
    QCoro::Task<> refresh();

    QLabel *nameLabel() const { return m_name; }
    PullToRefresh *pull() const { return m_pull; }
    CustomerBottomNav *bottomNav() const { return m_nav; }

private:
    // The title bar with the help mark, the bell and the small avatar.
    QWidget *buildBar(Session &session, const AppLocalizations &l);
    // The reminder, the large avatar, the name and the statistics card.
    QWidget *buildBody(const AppLocalizations &l);
    QWidget *buildStatsCard(const AppLocalizations &l);
    void showUser();

    QPointer<AuthController> m_auth;
    QPointer<CustomerController> m_controller;
    UserAvatar *m_smallAvatar;
    UserAvatar *m_largeAvatar;
    QLabel *m_name;
    QWidget *m_stats;
    PullToRefresh *m_pull;
    CustomerBottomNav *m_nav;
};

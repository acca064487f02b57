#pragma once

#include "presentation/widgets/common/bottom_nav_bar.h"

#include <QPointer>

class CustomerController;
class NavBadgeService;
class Session;

// The customer's bottom bar: home, shops, orders and debts. The orders and debts entries carry a
// count of new pending orders and of new debts, cleared by opening their screen.
class CustomerBottomNav : public BottomNavBar
{
    Q_OBJECT
public:
    static const QList<Entry> &entries();

    explicit CustomerBottomNav(Session &session, QWidget *parent = nullptr);

protected:
    void markSeen() override;
    void refreshBadges() override;

private:
    QPointer<CustomerController> m_controller;
    QPointer<NavBadgeService> m_badges;
};

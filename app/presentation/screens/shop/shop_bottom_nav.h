#pragma once

#include "presentation/widgets/common/bottom_nav_bar.h"

#include <QPointer>

class NavBadgeService;
class Session;
class ShopController;

// The shop's bottom bar: six entries to its main screens, with a count of new pending orders, a
// count of new repayment proofs and a dot for new clients. Opening the orders or debts screen
// marks its badge seen.
class ShopBottomNav : public BottomNavBar
{
    Q_OBJECT
public:
    static const QList<Entry> &entries();

    explicit ShopBottomNav(Session &session, QWidget *parent = nullptr);

protected:
    void markSeen() override;
    void refreshBadges() override;

private:
    QPointer<ShopController> m_controller;
    QPointer<NavBadgeService> m_badges;
};

/*
 * Fills the shop's bottom bar with its entries and keeps their badges current. The constructor
 * subscribes to the controller's counters, its new-client flag and the seen times of the badge
 * service; a change in one of them recomputes all badges through `refreshBadges()`. Marking a tab
 * as seen thus clears its count by way of the seen times, not directly.
 */
#include "presentation/screens/shop/shop_bottom_nav.h"

#include "core/navigation/route_names.h"
#include "core/services/nav_badge_service.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"

namespace {

const QString &kOrdersKey = NavBadgeService::shopOrdersKey;
const QString &kDebtsKey = NavBadgeService::shopDebtsKey;

} // namespace

// The order matters: `refreshBadges()` addresses orders, clients and debts by position, as cells
// 1, 3 and 4. Moving an entry means changing those numbers too.
const QList<ShopBottomNav::Entry> &ShopBottomNav::entries()
{
    static const QList<Entry> list{
        {Routes::shopDashboard, 0xE871, Texts::navDashboard},
        {Routes::shopOrders, 0xEF6E, Texts::orders},
        {Routes::shopStock, 0xE1A1, Texts::stock},
        {Routes::shopClients, 0xE7FB, Texts::myCustomers},
        {Routes::shopDebts, 0xE850, Texts::debts},
        {Routes::shopPos, 0xEA12, Texts::myShop},
    };
    return list;
}

ShopBottomNav::ShopBottomNav(Session &session, QWidget *parent)
    : BottomNavBar(entries(), QStringLiteral("shopNav"), parent), m_controller(session.shop()),
      m_badges(&session.badges())
{
    setObjectName(QStringLiteral("shopBottomNav"));
    if (m_controller) {
        m_controller->counters.subscribe(this, [this] { refreshBadges(); });
        m_controller->newClientFlag.subscribe(this, [this] { refreshBadges(); });
    }
    if (m_badges)
        m_badges->_seen.subscribe(this, [this] { refreshBadges(); });
    // Sets the badges from the values already held, without waiting for a first change.
    refreshBadges();
}

void ShopBottomNav::markSeen()
{
    NavBadgeService *badges = m_badges;
    // A negative index means no entry is current, and it must not reach the list lookup below.
    if (!badges || currentIndex() < 0)
        return;
    if (entries()[currentIndex()].route == Routes::shopOrders)
        badges->markSeen(kOrdersKey);
    else if (entries()[currentIndex()].route == Routes::shopDebts)
        badges->markSeen(kDebtsKey);
}

void ShopBottomNav::refreshBadges()
{
    const ShopController *controller = m_controller;
    const NavBadgeService *badges = m_badges;
    const std::optional<ShopCounters> counters = controller ? controller->counters() : std::nullopt;
    int orders = 0;
    int debts = 0;
    // Counted by the backend as of the seen times it was given; a tab seen since has nothing new
    // until the next reading.
    if (badges && counters) {
        // If the counters were taken for a seen time of 10:00 and the tab was opened at 10:05, the
        // times differ and the badge shows 0 until counters for 10:05 arrive.
        if (badges->_seenAt(kOrdersKey) == controller->countersOrdersSeen())
            orders = counters->newOrders;
        if (badges->_seenAt(kDebtsKey) == controller->countersDebtsSeen())
            debts = counters->newRepayments;
    }
    cell(1)->setCount(orders);
    // The dot follows the flag alone; no seen time is compared for it.
    cell(3)->setDot(controller && controller->newClientFlag());
    cell(4)->setCount(debts);
}

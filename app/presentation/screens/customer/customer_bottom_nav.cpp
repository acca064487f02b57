/*
 * Lists the customer's tabs and keeps the counts on two of them current. Changes to orders, debts
 * or the seen marks all lead to refreshBadges, which recounts both from scratch, while markSeen
 * records a visit to the current tab.
 */
#include "presentation/screens/customer/customer_bottom_nav.h"

#include "core/navigation/route_names.h"
#include "core/services/nav_badge_service.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/session/session.h"

namespace {

const QString kOrdersKey = QStringLiteral("customer_orders");
const QString kDebtsKey = QStringLiteral("customer_debts");
// These are positions in entries(), so reordering that list means changing them too.
constexpr int kOrdersIndex = 2;
constexpr int kDebtsIndex = 3;

} // namespace

const QList<CustomerBottomNav::Entry> &CustomerBottomNav::entries()
{
    static const QList<Entry> list{
        {Routes::customerHome, 0xE88A, Texts::home},
        {Routes::customerShops, 0xEA12, Texts::myShops},
        {Routes::customerOrders, 0xE8B0, Texts::orders},
        {Routes::customerDebts, 0xE850, Texts::debts},
    };
    return list;
}

// Kept rather than looked up again: a reply that lands while the controller is being removed
// (sign-out) must not reach another session's.
CustomerBottomNav::CustomerBottomNav(Session &session, QWidget *parent)
    : BottomNavBar(entries(), QStringLiteral("customerNav"), parent), m_controller(session.customer()),
      m_badges(&session.badges())
{
    setObjectName(QStringLiteral("customerBottomNav"));
    if (CustomerController *controller = m_controller) {
        controller->myOrders.subscribe(this, [this] { refreshBadges(); });
        controller->debts.subscribe(this, [this] { refreshBadges(); });
    }
    if (m_badges)
        m_badges->_seen.subscribe(this, [this] { refreshBadges(); });
    refreshBadges();
}

// Home and shops carry no count, so there is nothing to mark for them.
void CustomerBottomNav::markSeen()
{
    NavBadgeService *badges = m_badges;
    if (!badges)
        return;
    if (currentIndex() == kOrdersIndex)
        badges->markSeen(kOrdersKey);
    else if (currentIndex() == kDebtsIndex)
        badges->markSeen(kDebtsKey);
}

void CustomerBottomNav::refreshBadges()
{
    const CustomerController *controller = m_controller;
    const NavBadgeService *badges = m_badges;
    int orders = 0;
    int debts = 0;
    // If the controller or the badge service is gone, both counts stay 0 and the badges are reset
    // below.
    if (badges && controller) {
        QList<QDateTime> times;
        for (const OrderModel &order : controller->myOrders()) {
            // Only pending orders are candidates: with three orders of which one is no longer
            // pending, two dates go to countNewer.
            if (order.isPending())
                times.append(order.createdAt());
        }
        orders = badges->countNewer(kOrdersKey, times);
        // The list is reused, so the order dates must go before the debts are added or they would
        // be counted as debts.
        times.clear();
        for (const DebtModel &debt : controller->debts()) {
            // Debts with nothing left to pay are not counted, however recent.
            if (debt.amount() > 0)
                times.append(debt.createdAt());
        }
        debts = badges->countNewer(kDebtsKey, times);
    }
    cell(kOrdersIndex)->setCount(orders);
    cell(kDebtsIndex)->setCount(debts);
}

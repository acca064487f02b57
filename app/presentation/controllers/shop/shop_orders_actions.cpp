// Order operations: each procedure-based change is done once the procedure succeeded, so the
// reloads that follow are awaited but cannot fail it and the customer is told regardless.
#include "presentation/controllers/shop/shop_orders.h"

#include "core/services/notification_catalogue.h"
#include "data/repositories/orders_repository.h"
#include "presentation/controllers/common/await_all.h"
#include "presentation/controllers/common/role_controller_support.h"
#include "presentation/controllers/notifications/notification_controller.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/controllers/shop/shop_name.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/spawn.h"

using namespace Qt::StringLiterals;

namespace {

// Carries out the shop's actions on orders, and marks orders ready by itself once their
// preparation countdown ends. An action awaits its repository call, then checks a guard, because
// the area may be destroyed during the wait, and only then touches the data held. Customer notices
// go out as separate tasks. A timer drives the sweep, which works from the held orders when these
// are complete and otherwise asks the backend which deadlines come first; both paths end in
// autoReadyOrder, which lets one attempt per order run at a time.
void sendOrderNotice(supabase::Client *client, NotificationMessage message)
{
    kit::spawn(NotificationController::send(client, std::move(message)), "order notification");
}

} // namespace

QCoro::Task<std::optional<OrderModel>> ShopOrders::findOrderById(QString orderId)
{
    return roles::findOrder(m_shop.backendOrNull(), m_shop.ownerId(), std::move(orderId),
                            {orders(), orderHistory()}, OrdersRepository::Side::Shop);
}

QCoro::Task<> ShopOrders::acceptOrder(QString orderId, int prepMinutes)
{
    m_shop.shopId();
    const kit::Guard self(this);
    const std::optional<QString> customerId = co_await m_ordersRepo()->accept(orderId, prepMinutes);
    // The area may be gone after the wait, and both reloads below would then go through a
    // destroyed object.
    if (!self)
        co_return;
    co_await roles::awaitAllSettled(roles::taskList(reloadHeld(), m_shop.stockArea().reloadHeld()));
    // Checked a second time because the reloads were another wait.
    if (self && customerId)
        self->notifyCustomerOfStatus(*customerId, orderId, u"preparing"_s, prepMinutes);
}

QCoro::Task<> ShopOrders::rejectOrder(QString orderId, QString reason)
{
    // Read before any wait: the notice still goes out when the area is gone by then.
    const QPointer<supabase::Client> sender = m_shop.backendOrNull();
    m_shop.shopId();
    const kit::Guard self(this);
    const std::optional<QString> customerId = co_await m_ordersRepo()->reject(orderId, reason);
    if (!self)
        co_return;
    co_await roles::awaitAllSettled(roles::taskList(reloadHeld()));
    // Needs no guard: the notice uses only locals and the client pointer read at the start, so it
    // is sent even if the area went away during the reload.
    if (customerId)
        sendOrderNotice(sender, notification_catalogue::orderRejected(*customerId, orderId, reason));
}

QCoro::Task<> ShopOrders::returnOrder(QString orderId, QString reason)
{
    // Read before any wait: the notice still goes out when the area is gone by then.
    const QPointer<supabase::Client> sender = m_shop.backendOrNull();
    m_shop.shopId();
    const kit::Guard self(this);
    const std::optional<QString> customerId = co_await m_ordersRepo()->shopReturn(orderId, reason);
    if (!self)
        co_return;
    // Only the order's customer's figures moved; a walk-in sale has none.
    co_await roles::awaitAllSettled(roles::taskList(
        reloadHeld(), m_shop.stockArea().reloadHeld(),
        m_shop.clientsArea().refreshClients(customerId ? QStringList{*customerId} : QStringList())));
    if (customerId)
        sendOrderNotice(sender, notification_catalogue::orderReturned(*customerId, orderId, reason));
}

// markReady has three answers: no value means the order was not moved to ready, an empty id means
// it is ready but there is nobody to tell, and another id is the customer to notify.
QCoro::Task<> ShopOrders::updateOrderStatus(QString orderId)
{
    const QString shopId = m_shop.shopId();
    const kit::Guard self(this);
    const std::optional<QString> customerId = co_await m_ordersRepo()->markReady(shopId, orderId);
    if (!self)
        co_return;
    if (!customerId) {
        // A stale card: the order already left "preparing"; show the server's state instead.
        kit::spawn(reloadHeld(), "orders reload after a refused ready");
        co_return;
    }
    // The held row is changed in place, so a successful ready needs no new read of the orders.
    orders.update([&](QList<OrderModel> &list) {
        for (OrderModel &order : list) {
            if (order.id() == orderId)
                order = order.copyWith(OrderStatus::Ready);
        }
    });
    if (!customerId->isEmpty())
        notifyCustomerOfStatus(*customerId, orderId, u"ready"_s);
}

QCoro::Task<> ShopOrders::autoReadyOrder(QString orderId)
{
    // Sweeps repeat while a request may still be waiting; without this set the same order would be
    // sent again. No wait stands between the check and the insert, so two calls cannot both pass.
    if (m_autoReadyInFlight.contains(orderId))
        co_return;
    m_autoReadyInFlight.insert(orderId);
    const kit::Guard self(this);
    try {
        // Inside the try, so a throw here still reaches the removal from the in-flight set at the
        // end.
        const QString shopId = m_shop.shopId();
        const std::optional<QString> customerId = co_await m_ordersRepo()->markReady(shopId, orderId);
        if (self) {
            if (!customerId) {
                self->m_reloadAfterRefusedReady();
            } else {
                self->orders.update([&](QList<OrderModel> &list) {
                    for (OrderModel &order : list) {
                        if (order.id() == orderId)
                            order = order.copyWith(OrderStatus::Ready);
                    }
                });
                if (!customerId->isEmpty())
                    self->notifyCustomerOfStatus(*customerId, orderId, u"ready"_s);
            }
        }
    } catch (...) {
        // The next sweep tries again while the order is still preparing.
    }
    // Reached after success and failure alike; an id left in the set would keep later sweeps from
    // trying that order.
    if (self)
        self->m_autoReadyInFlight.remove(orderId);
}

void ShopOrders::autoReadySweep()
{
    const QDateTime now = kit::Clock::current().now();
    // A partial list could miss an order whose time is up, so the held orders are used only when
    // wanted and complete. Otherwise m_nextDue spares the backend: with 12:10 stored and
    // m_dueUnknown false, sweeps before 12:10 ask nothing.
    if (!m_shop.wants(ShopList::Orders) || !ordersComplete()) {
        // The orders are not all held: the backend says which countdowns end first.
        if (m_dueUnknown || (m_nextDue && *m_nextDue <= now))
            kit::spawn(sweepFromBackend(), "automatic ready of orders not held");
        return;
    }
    // Ids are gathered first because autoReadyOrder changes the list being looped over. A deadline
    // equal to now counts as ended; an order without one is left alone.
    QStringList overdue;
    for (const OrderModel &order : orders()) {
        if (order.orderStatus() == OrderStatus::Preparing && order.prepDeadline() &&
            *order.prepDeadline() <= now)
            overdue.append(order.id());
    }
    for (const QString &orderId : overdue)
        kit::spawn(autoReadyOrder(orderId), "automatic ready");
}

QCoro::Task<> ShopOrders::sweepFromBackend()
{
    // One read at a time: a sweep that comes while an answer is awaited leaves at once.
    if (m_sweepingFromBackend || !m_shop.speaksForShop())
        co_return;
    const kit::Guard self(this);
    m_sweepingFromBackend = true;
    // Cleared before the read, not after it, so a true set while the answer is on its way is kept
    // and makes the next sweep ask again.
    m_dueUnknown = false;
    QList<std::pair<QString, QDateTime>> due;
    try {
        due = co_await m_ordersRepo()->shopPreparingDue(m_shop.shopId(), dueBatch);
    } catch (...) {
        // Asked again at the next sweep.
        if (self) {
            self->m_sweepingFromBackend = false;
            self->m_dueUnknown = true;
        }
        co_return;
    }
    if (!self)
        co_return;
    self->m_sweepingFromBackend = false;
    const QDateTime now = kit::Clock::current().now();
    // If no future deadline follows, this stays empty, and after a batch that is not full
    // autoReadySweep asks nothing more until m_nextDue or m_dueUnknown is set again.
    self->m_nextDue.reset();
    // The break relies on the earliest deadline coming first. At 12:00, with deadlines 11:50,
    // 11:58 and 12:07, the first two orders are marked ready and 12:07 becomes m_nextDue.
    for (const auto &[orderId, deadline] : due) {
        if (deadline <= now) {
            kit::spawn(self->autoReadyOrder(orderId), "automatic ready");
        } else {
            self->m_nextDue = deadline;
            break;
        }
    }
    // A full batch of ended countdowns: the rest come with the next answer.
    if (!due.isEmpty() && !self->m_nextDue && due.size() == dueBatch)
        self->m_dueUnknown = true;
}

// Tells the customer about preparing and ready only; another status sends nothing. The minutes are
// used for preparing alone.
void ShopOrders::notifyCustomerOfStatus(const QString &customerId, const QString &orderId,
                                        const QString &status, int prepMinutes)
{
    supabase::Client *sender = m_shop.backendOrNull();
    const OrderStatus reached = parseOrderStatus(status);
    if (reached == OrderStatus::Preparing)
        sendOrderNotice(sender, notification_catalogue::orderPreparing(customerId, orderId, prepMinutes));
    else if (reached == OrderStatus::Ready)
        sendOrderNotice(sender, notification_catalogue::orderReady(customerId, orderId));
}

QCoro::Task<> ShopOrders::returnOfflineOrder(QString orderId)
{
    m_shop.shopId();
    const kit::Guard self(this);
    // The only book the return can move is the order's buyer's (none for a walk-in sale); every
    // offline customer is read only when the order is not held.
    std::optional<QStringList> buyer;
    // Leaves buyer in one of three states: no value when the order is not held, an empty list for
    // a held order without an offline customer, or that customer's id. The reload below chooses
    // between them.
    for (const QList<OrderModel> &held : {orders(), orderHistory()}) {
        for (const OrderModel &order : held) {
            if (order.id() == orderId)
                buyer = order.offlineCustomerId() ? QStringList{*order.offlineCustomerId()} : QStringList();
        }
    }
    co_await m_ordersRepo()->offlineReturn(orderId);
    if (!self)
        co_return;
    co_await roles::awaitAll(roles::taskList(m_shop.stockArea().reloadHeld(),
                                             buyer ? m_shop.clientsArea().refreshOfflineCustomers(*buyer)
                                                   : m_shop.clientsArea().loadOfflineCustomers()));
}

void ShopOrders::startSweep()
{
    m_autoReadyTimer = kit::Clock::current().createTimer(this);
    connect(m_autoReadyTimer, &kit::ClockTimer::timeout, this, &ShopOrders::autoReadySweep);
    m_autoReadyTimer->start(std::chrono::milliseconds(autoReadyPeriodMs));
}

void ShopOrders::close()
{
    // The timer is missing when the sweep was never started. deleteLater leaves the deletion to
    // the event loop, so closing from within the timer's own signal does not destroy it while it
    // is emitting.
    if (m_autoReadyTimer) {
        m_autoReadyTimer->stop();
        m_autoReadyTimer->deleteLater();
    }
    m_channels.close("closing a shop channel");
}

// Order operations: each procedure-based change is done once the procedure succeeded, so the
// reloads that follow are awaited but cannot fail it and the customer is told regardless.
#include "presentation/controllers/shop/shop_controller.h"

#include "data/models/order_item_model.h"

#include "core/services/notification_catalogue.h"
#include "core/services/supabase_service.h"
#include "core/services/type_error.h"
#include "presentation/controllers/common/await_all.h"
#include "presentation/controllers/common/role_controller_support.h"
#include "presentation/controllers/notifications/notification_controller.h"

#include "kit/clock.h"
#include "kit/spawn.h"

#include "supabase/client.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// Moves shop orders through accepting, rejecting, returning and becoming ready, and tells the
// customer about the result. Accept, reject and return run a server procedure through
// callReturningCustomer(), which yields the customer to notify, then reload the affected lists.
// Ready is instead a conditional update built by readyUpdate(), shared by the manual action and
// the automatic sweep, so an order that has already moved on is not changed again. Controller
// state is touched after an await only once the QPointer shows that the controller still exists.
supabase::Client &client()
{
    return SupabaseService::instance().client();
}

// The ready write: only a preparing order of this shop moves, and the moved row names its customer.
supabase::QueryBuilder readyUpdate(const QString &orderId, const QString &shopId)
{
    // The status filter makes the check and the change one step on the server. If two devices mark
    // the same order, the first gets one row back and the second gets none, so only the first goes
    // on to notify.
    return client()
        .from(u"orders"_s)
        .update(QJsonObject{{u"status"_s, u"ready"_s}})
        .eq(u"id"_s, orderId)
        .eq(u"shop_id"_s, shopId)
        .eq(u"status"_s, u"preparing"_s)
        .select(u"customer_id"_s);
}

// Starts the notification and returns at once, so a slow or failing delivery does not hold up the
// order operation.
void send(NotificationMessage message)
{
    kit::spawn(NotificationController::send(std::move(message)), "order notification");
}

} // namespace

QCoro::Task<std::optional<OrderModel>> ShopController::findOrderById(QString orderId)
{
    // The two held lists and the query for a server read are both handed to roles::findOrder(),
    // whose task is returned directly. The lambda lifts the nested customer fields to the top
    // level of a row, under the customer_* names.
    return roles::findOrder(
        std::move(orderId), {orders(), orderHistory()},
        QStringLiteral("*, users!customer_id(name, phone, photo_url), order_items(%1, products(photo_url))")
            .arg(OrderItemModel::columns()),
        QStringLiteral("shop_id"), [](QJsonObject &row) {
            // A row whose `users` is null or missing gives an empty object. Its values are then
            // undefined, and inserting an undefined value into a QJsonObject removes the key
            // instead of storing it.
            const QJsonObject customer = row.value(QStringLiteral("users")).toObject();
            row.insert(QStringLiteral("customer_name"), customer.value(QStringLiteral("name")));
            row.insert(QStringLiteral("customer_phone"), customer.value(QStringLiteral("phone")));
            row.insert(QStringLiteral("customer_photo_url"), customer.value(QStringLiteral("photo_url")));
        });
}

// Null means that the procedure succeeded but there is nobody to notify; text is the customer's
// id. Errors from the call itself pass through to the caller.
QCoro::Task<std::optional<QString>> ShopController::callReturningCustomer(QString procedure,
                                                                          QJsonObject params)
{
    const QJsonValue result = co_await client().rpc(procedure, params);
    if (result.isNull() || result.isUndefined())
        co_return std::nullopt;
    // By this point the procedure has already answered, so this exception reports an unexpected
    // reply type, not a refused change.
    if (!result.isString())
        throw TypeError(procedure + u" answered neither text nor null"_s);
    co_return result.toString();
}

QCoro::Task<> ShopController::acceptOrder(QString orderId, int prepMinutes)
{
    _shopId();
    QPointer<ShopController> self(this);
    const std::optional<QString> customerId = co_await callReturningCustomer(
        u"accept_order"_s, {{u"p_order_id"_s, orderId}, {u"p_prep_minutes"_s, prepMinutes}});
    if (!self)
        co_return;
    // No suspension lies between the check above and these calls, so the members can be used
    // without going through `self`.
    co_await roles::awaitAllSettled(roles::taskList(loadOrders(), loadProducts()));
    // The reloads suspended again, so the controller must be checked a second time before calling
    // one of its methods.
    if (self && customerId)
        self->_notifyCustomerOfStatus(*customerId, orderId, u"preparing"_s, prepMinutes);
}

QCoro::Task<> ShopController::rejectOrder(QString orderId, QString reason)
{
    _shopId();
    QPointer<ShopController> self(this);
    const std::optional<QString> customerId = co_await callReturningCustomer(
        u"reject_order"_s, {{u"p_order_id"_s, orderId}, {u"p_reason"_s, reason}});
    if (!self)
        co_return;
    co_await roles::awaitAllSettled(roles::taskList(loadOrders()));
    // No second check of `self` is needed after the reloads: send() is a free function, and its
    // arguments live in the coroutine's own frame.
    if (customerId)
        send(notification_catalogue::orderRejected(*customerId, orderId, reason));
}

QCoro::Task<> ShopController::returnOrder(QString orderId, QString reason)
{
    _shopId();
    QPointer<ShopController> self(this);
    const std::optional<QString> customerId = co_await callReturningCustomer(
        u"shop_return_order"_s, {{u"p_order_id"_s, orderId}, {u"p_reason"_s, reason}});
    if (!self)
        co_return;
    // A return reloads the products and clients as well as the orders, where a rejection reloads
    // only the orders.
    co_await roles::awaitAllSettled(roles::taskList(loadOrders(), loadProducts(), loadClients()));
    if (customerId)
        send(notification_catalogue::orderReturned(*customerId, orderId, reason));
}

QCoro::Task<> ShopController::updateOrderStatus(QString orderId)
{
    const QString shopId = _shopId();
    QPointer<ShopController> self(this);
    const supabase::PostgrestResponse response = co_await readyUpdate(orderId, shopId).execute();
    if (!self)
        co_return;
    // The update answers with the rows it moved, at most one for an order id: [{"customer_id":
    // "c1"}] if the order was preparing, [] if it was not.
    const QJsonArray moved = response.data.toArray();
    if (moved.isEmpty()) {
        // A stale card: the order already left "preparing"; show the server's state instead.
        kit::spawn(loadOrders(), "orders reload after a refused ready");
        co_return;
    }
    // The server has confirmed the change, so the held order is patched in place without a reload.
    // An order not in the list is simply not found.
    orders.update([&](QList<OrderModel> &list) {
        for (OrderModel &order : list) {
            if (order.id() == orderId)
                order = order.copyWith(OrderStatus::Ready);
        }
    });
    // A null customer_id becomes an empty string here, and an order without a customer gets no
    // notification.
    const QString customerId = moved.first().toObject().value(u"customer_id"_s).toString();
    if (!customerId.isEmpty())
        _notifyCustomerOfStatus(customerId, orderId, u"ready"_s);
}

// Does the same write as updateOrderStatus(), but for the sweep: failures are swallowed, and an
// order already being handled is skipped.
QCoro::Task<> ShopController::autoReadyOrder(QString orderId)
{
    if (m_autoReadyInFlight.contains(orderId))
        co_return;
    // Marked before the first suspension, so a sweep that fires while the request is pending finds
    // the id and sends no second update.
    m_autoReadyInFlight.insert(orderId);
    QPointer<ShopController> self(this);
    try {
        const QString shopId = _shopId();
        const supabase::PostgrestResponse response = co_await readyUpdate(orderId, shopId).execute();
        if (self) {
            const QJsonArray moved = response.data.toArray();
            if (moved.isEmpty()) {
                self->m_reloadAfterRefusedReady();
            } else {
                self->orders.update([&](QList<OrderModel> &list) {
                    for (OrderModel &order : list) {
                        if (order.id() == orderId)
                            order = order.copyWith(OrderStatus::Ready);
                    }
                });
                const QString customerId = moved.first().toObject().value(u"customer_id"_s).toString();
                if (!customerId.isEmpty())
                    self->_notifyCustomerOfStatus(customerId, orderId, u"ready"_s);
            }
        }
    } catch (...) {
        // The next sweep tries again while the order is still preparing.
    }
    // Placed after the try block so that success, refusal and failure all clear the mark. An id
    // left in the set would be skipped by every later sweep.
    if (self)
        self->m_autoReadyInFlight.remove(orderId);
}

void ShopController::_autoReadySweep()
{
    const QDateTime now = kit::Clock::current().now();
    // The ids are collected first and the work started afterwards, so no update to `orders` can
    // happen while the loop is walking it.
    QStringList overdue;
    for (const OrderModel &order : orders()) {
        // Orders without a deadline are never made ready automatically, and the presence check
        // must come before the dereference. The limit is inclusive: with a deadline of 12:00, a
        // sweep at 11:59 skips the order and one at 12:00 takes it.
        if (order.orderStatus() == OrderStatus::Preparing && order.prepDeadline() &&
            *order.prepDeadline() <= now)
            overdue.append(order.id());
    }
    for (const QString &orderId : overdue)
        kit::spawn(autoReadyOrder(orderId), "automatic ready");
}

void ShopController::_notifyCustomerOfStatus(const QString &customerId, const QString &orderId,
                                             const QString &status, int prepMinutes)
{
    // Statuses other than preparing and ready send nothing from here. The minutes are used only
    // for the preparing message, which is why the ready callers leave them out.
    const OrderStatus reached = parseOrderStatus(status);
    if (reached == OrderStatus::Preparing)
        send(notification_catalogue::orderPreparing(customerId, orderId, prepMinutes));
    else if (reached == OrderStatus::Ready)
        send(notification_catalogue::orderReady(customerId, orderId));
}

QCoro::Task<> ShopController::returnOfflineOrder(QString orderId)
{
    _shopId();
    QPointer<ShopController> self(this);
    // The procedure's answer is not read and no customer is notified. If the call throws, nothing
    // is reloaded.
    co_await client().rpc(u"offline_return_order"_s, QJsonObject{{u"p_order_id"_s, orderId}});
    if (!self)
        co_return;
    co_await roles::awaitAll(roles::taskList(loadProducts(), loadOfflineCustomers()));
}

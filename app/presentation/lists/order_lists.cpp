/*
 * Filters order lists in one pass each, appending the orders that pass to a new list, so the given
 * list stays untouched and an empty one gives an empty result.
 */
#include "presentation/lists/order_lists.h"

namespace OrderLists {

QList<OrderModel> active(const QList<OrderModel> &orders)
{
    QList<OrderModel> kept;
    for (const OrderModel &order : orders) {
        if (!order.isHistory())
            kept.append(order);
    }
    return kept;
}

QList<OrderModel> inPeriod(const QList<OrderModel> &orders, const std::optional<DateRange> &period)
{
    QList<OrderModel> kept;
    for (const OrderModel &order : orders) {
        if (dateInRange(order.createdAt(), period))
            kept.append(order);
    }
    return kept;
}

} // namespace OrderLists

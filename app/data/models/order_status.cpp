/*
 * Converts order statuses between the backend's text and the enum, with one table serving both
 * directions so that the two cannot disagree.
 */
#include "data/models/order_status.h"

namespace {

struct OrderStatusName
{
    OrderStatus status;
    const char *name;
};

// A new status needs a row here; without one its text parses as Unknown and its name comes out
// empty.
constexpr OrderStatusName kOrderStatusNames[] = {
    {OrderStatus::Pending, "pending"},     {OrderStatus::Accepted, "accepted"},
    {OrderStatus::Preparing, "preparing"}, {OrderStatus::Ready, "ready"},
    {OrderStatus::Completed, "completed"}, {OrderStatus::Cancelled, "cancelled"},
    {OrderStatus::Withdrawn, "withdrawn"},
};

} // namespace

OrderStatus parseOrderStatus(const QString &text)
{
    for (const OrderStatusName &entry : kOrderStatusNames) {
        // The match is exact, so "Pending" or " pending" gives Unknown.
        if (text == QLatin1String(entry.name))
            return entry.status;
    }
    return OrderStatus::Unknown;
}

QString orderStatusName(OrderStatus status)
{
    for (const OrderStatusName &entry : kOrderStatusNames) {
        if (entry.status == status)
            return QString::fromLatin1(entry.name);
    }
    return QString();
}

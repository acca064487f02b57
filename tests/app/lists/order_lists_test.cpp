// The parts of an order list both orders screens show: the orders under way, and those of a period.
#include "presentation/lists/order_lists.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Goes through fromMap, as a database row would. The tests vary only the id, the status and the
// time, which serves as both creation and update time.
OrderModel order(const QString &id, const QString &status, const QString &createdAt)
{
    return OrderModel::fromMap(QJsonObject{{"id", id},
                                           {"shop_id", "s1"},
                                           {"status", status},
                                           {"total", 10},
                                           {"created_at", createdAt},
                                           {"updated_at", createdAt}});
}

QStringList ids(const QList<OrderModel> &orders)
{
    QStringList out;
    for (const OrderModel &o : orders)
        out << o.id();
    return out;
}

// The orders are deliberately not sorted by time, so a result that came back sorted would fail the
// comparison of ids.
TEST(OrderListsTest, UnderWayAndInAPeriodKeepTheGivenOrder)
{
    const QList<OrderModel> orders = {
        order("o1", "pending", "2026-03-10T09:00:00Z"),   order("o2", "completed", "2026-03-09T23:59:59Z"),
        order("o3", "preparing", "2026-03-08T10:00:00Z"), order("o4", "cancelled", "2026-03-10T00:00:00Z"),
        order("o5", "ready", "2026-03-11T00:00:00Z"),     order("o6", "withdrawn", "2026-03-10T23:59:59Z"),
    };
    // Pending, preparing and ready are under way; completed, cancelled and withdrawn are not.
    EXPECT_EQ(ids(OrderLists::active(orders)), (QStringList{"o1", "o3", "o5"}));

    // Chosen to the second: o4 falls on the start and o6 on the end, and both are in. o2 is one
    // second before the start and o5 one second after the end, and both are out.
    const DateRange day{QDateTime::fromString("2026-03-10T00:00:00Z", Qt::ISODate),
                        QDateTime::fromString("2026-03-10T23:59:59Z", Qt::ISODate)};
    EXPECT_EQ(ids(OrderLists::inPeriod(orders, day)), (QStringList{"o1", "o4", "o6"})) << "both ends count";
    EXPECT_EQ(ids(OrderLists::inPeriod(orders, std::nullopt)), ids(orders)) << "no period keeps all";
    EXPECT_TRUE(OrderLists::active({}).isEmpty());
}

} // namespace

// The orders screen over a long history: read a page at a time as the list scrolls, the period's
// total as the database sums it, and a live change redrawing its own row only.
#include "shop_orders_fixture.h"

#include "core/utils/fmt.h"
#include "presentation/screens/shop/shop_order_card.h"
#include "presentation/screens/shop/shop_orders_screen.h"
#include "routes/route_arguments.h"

#include "kit/lazy_list.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollBar>

namespace shopscreens {
namespace {

using OrdersHistoryTest = ShopScreensTest;

// The paths and queries of the requests answered while it lives.
class Requests : public QObject
{
public:
    // The recorder is the connection's context object, so recording stops when it is destroyed.
    // Replies are noted as they finish, not as they are sent: a read still in flight when the
    // recorder is built would be counted too, which is why the tests settle the client first.
    explicit Requests(QNetworkAccessManager *network)
    {
        // The bar's counters, read again after every change, are not the screen's reads.
        connect(network, &QNetworkAccessManager::finished, this, [this](QNetworkReply *reply) {
            const QString path = reply->url().path();
            if (!path.contains(QLatin1String("/realtime/")) &&
                !path.endsWith(QLatin1String("/shop_live_counters")))
                seen.append(path + QLatin1Char('?') + reply->url().query());
        });
    }
    // The reads of history pages among them.
    QStringList pages() const
    {
        // The match is on the query text with its comma still encoded as %2C and limit right after
        // the order, so a change in how the page request is built makes this list empty.
        return seen.filter(QStringLiteral("order=created_at.desc%2Cid.desc&limit="));
    }
    QStringList seen;
};

// 120 completed orders over the last days, totals with cents.
void longHistory(ShopScreensTest &test, const std::function<QJsonArray(const QString &)> &su)
{
    (void)test;
    // Row n is worth 5.5 + n and is n minutes older than yesterday's moment, so n = 1 (6.50) is
    // the newest and n = 120 (125.50) the oldest. No two rows share a time, which keeps the page
    // order fixed.
    su(QStringLiteral(
        "insert into orders (shop_id, customer_id, status, total, created_at) "
        "select '{A}', '{U}', 'completed', 5.5 + n, now() - interval '1 day' - n * interval '1 minute' "
        "from generate_series(1, 120) n"));
}

// Pages are read in steps of 50, 100 and 120 rows, with the total checked while only the first
// page is held.
TEST_F(OrdersHistoryTest, ScrollingNearTheEndReadsTheNextPageAndTheTotalIsTheDatabases)
{
    longHistory(*this, [this](const QString &q) { return su(q); });
    openOnly(QStringLiteral("/shop/orders"), QVariant::fromValue(OrdersArgs{true, std::nullopt}));
    auto *ordersScreen = screen<ShopOrdersScreen>();
    ASSERT_TRUE(
        waitFor([&] { return ordersScreen->periodOrders().size() == ShopController::historyPageSize; }));
    const QString sum = one(
        QStringLiteral("select sum(total)::text from orders where shop_id = '{A}' and status = 'completed'"));
    ASSERT_TRUE(waitFor([&] { return !ordersScreen->totalLabel()->text().isEmpty(); }));
    // The 120 seeded rows add up to 7920, while the first 50 alone would give 1550, so a total
    // summed from the rows held could not pass.
    EXPECT_EQ(ordersScreen->totalLabel()->text(),
              Fmt::money(Decimal::fromDouble(Decimal::parse(sum)->toDouble())))
        << "every completed order counts, not only the rows read";
    servicetest::settle(client.get());

    // Built after the first page has settled, so the counts below cover the second and third pages
    // only.
    Requests requests(client->network());
    kit::LazyList *list = ordersScreen->historyList();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    ASSERT_TRUE(waitFor([&] { return ordersScreen->periodOrders().size() == 100; }));
    servicetest::settle(client.get());
    EXPECT_EQ(requests.pages().size(), 1) << requests.seen.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(list->rowCount(), 100);
    // The list holds 100 rows of data but builds widgets for a small part of them; a bound is used
    // because the exact number depends on the row heights.
    EXPECT_LT(list->builtRowCount(), 30) << "the rows in view only";

    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    ASSERT_TRUE(waitFor([&] { return ordersScreen->periodOrders().size() == 120; }));
    servicetest::settle(client.get());
    EXPECT_TRUE(controller->historyComplete());
    // A third scroll to the end, now with the history complete, must leave the count at the two
    // pages already read.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    servicetest::settle(client.get());
    EXPECT_EQ(requests.pages().size(), 2) << "nothing is read past the last page";
}

TEST_F(OrdersHistoryTest, ALiveChangeRedrawsItsOwnRowAfterReadingThatRowOnly)
{
    const QString changed = order(QStringLiteral("pending"));
    const QString other = order(QStringLiteral("accepted"));
    openOnly(QStringLiteral("/shop/orders"));
    auto *ordersScreen = screen<ShopOrdersScreen>();
    ASSERT_TRUE(waitFor([&] { return ordersScreen->activeOrders().size() == 2; }));
    servicetest::settle(client.get());
    // A QPointer turns null when its card is deleted, so the check at the end can tell a kept card
    // from one rebuilt for the same order.
    QPointer<OrderCard> otherCard = ordersScreen->cardOf(other);
    ASSERT_NE(otherCard, nullptr);

    Requests requests(client->network());
    su(QStringLiteral("update orders set status = 'preparing', prep_deadline = now() + interval '1 hour' "
                      "where id = '%1'")
           .arg(changed));
    // The order is looked up by id because its place in the list may change; while it is absent
    // the wait simply goes on.
    ASSERT_TRUE(waitFor([&] {
        for (const OrderModel &order : ordersScreen->activeOrders())
            if (order.id() == changed)
                return order.status() == QLatin1String("preparing");
        return false;
    }));
    // Settling before counting gives a superfluous second read the time to show up. The count is
    // then asserted, since first() needs a non-empty list.
    servicetest::settle(client.get());
    ASSERT_EQ(requests.seen.size(), 1) << requests.seen.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(requests.seen.first().contains(changed));
    EXPECT_FALSE(requests.seen.first().contains(other)) << "the changed row only";
    EXPECT_EQ(ordersScreen->activeOrders().size(), 2);
    ASSERT_NE(ordersScreen->cardOf(changed), nullptr);
    EXPECT_EQ(ordersScreen->cardOf(changed)->order().status(), QStringLiteral("preparing"));
    EXPECT_TRUE(otherCard) << "the other order's card is not built again";
    EXPECT_EQ(ordersScreen->cardOf(other), otherCard.data());
}

} // namespace
} // namespace shopscreens

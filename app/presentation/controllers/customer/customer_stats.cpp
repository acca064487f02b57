/*
 * Works out a customer's order and debt figures from the lists the controller already holds, and
 * keeps no state between calls. The figures function takes the controller and does its own merging
 * and filtering, while the others work on lists handed to them. Lists of completed orders should
 * be drawn from the merged list, because an order present among both the current orders and the
 * history would otherwise be summed twice. The current time comes in as an argument, so one result
 * is worked out against one instant.
 */
#include "presentation/controllers/customer/customer_stats.h"

#include "core/utils/chart_buckets.h"
#include "presentation/controllers/customer/customer_controller.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

QList<OrderModel> CustomerStats::mergedOrders(const QList<OrderModel> &myOrders,
                                              const QList<OrderModel> &orderHistory)
{
    QList<OrderModel> merged;
    QSet<QString> seen;
    // The current orders are walked first, so when both lists hold an order it is the current copy
    // that stays.
    for (const QList<OrderModel> *list : {&myOrders, &orderHistory}) {
        for (const OrderModel &order : *list) {
            if (seen.contains(order.id()))
                continue;
            seen.insert(order.id());
            merged.append(order);
        }
    }
    return merged;
}

QList<QDateTime> CustomerStats::allOrderDates(const QList<OrderModel> &merged)
{
    QList<QDateTime> dates;
    dates.reserve(merged.size());
    for (const OrderModel &order : merged)
        dates.append(order.createdAt());
    return dates;
}

QList<OrderModel> CustomerStats::completedOrders(const QList<OrderModel> &merged)
{
    QList<OrderModel> completed;
    for (const OrderModel &order : merged) {
        if (order.isCompleted())
            completed.append(order);
    }
    return completed;
}

int CustomerStats::wholeDays(const QDateTime &from, const QDateTime &to)
{
    // Part days are dropped and a start later than the end gives 0: 47 hours is 1 day, 23 hours is
    // 0.
    return int(std::max<qint64>(0, from.secsTo(to) / 86400));
}

CustomerStats::Figures CustomerStats::figures(const CustomerController &controller, const QDateTime &now)
{
    Figures f;
    f.pendingOrders = controller.pendingOrdersCount();
    f.totalOrders = controller.totalOrdersCount();
    f.shopsFollowed = controller.storesFollowedCount();
    f.totalDebt = controller.totalDebtAllShops();
    for (const OrderModel &order : controller.myOrders()) {
        if (order.isCompleted())
            ++f.completedOrders;
    }

    // The membership read carries no debt history of its own: the debt entries tell it.
    QSet<QString> shopsWithEntries;
    for (const DebtModel &debt : controller.debts())
        shopsWithEntries.insert(debt.shopId());
    for (const ShopCustomerModel &membership : controller.memberships()) {
        // A membership without a balance reads as owing 0. It then counts as repaid only if the
        // shop has debt entries; a shop with neither falls in no group.
        const Decimal balance = membership.debtBalance().value_or(Decimal());
        if (balance > 0)
            ++f.shopsInDebt;
        else if (shopsWithEntries.contains(membership.shopId()))
            ++f.shopsRepaid;
    }

    const QList<OrderModel> merged = mergedOrders(controller.myOrders(), controller.orderHistory());
    const QList<OrderModel> completed = completedOrders(merged);
    const QDate today = now.toLocalTime().date();
    // Midnight on the first of the month in local time. QDateTime compares instants, so orders
    // dated in another time zone still land on the right side of it.
    const QDateTime monthStart(QDate(today.year(), today.month(), 1), QTime(0, 0));
    for (const OrderModel &order : completed) {
        f.totalSpent += order.total();
        // The credit part is held between 0 and the order's total: a total of 100 with 30 on
        // credit adds 70 in cash, and with 120 on credit adds 0. The inner max keeps the upper
        // bound from falling below the lower one, which std::clamp does not allow.
        f.paidCash +=
            order.total() - std::clamp(order.creditAmount(), Decimal(), std::max(Decimal(), order.total()));
        f.boughtOnCredit += order.creditAmount();
        if (order.createdAt() >= monthStart)
            f.spentThisMonth += order.total();
    }
    // Without completed orders there is nothing to divide by, so the average stays 0.
    f.averageBasket = completed.isEmpty() ? Decimal() : f.totalSpent.dividedBy(completed.size());

    const QList<QDateTime> dates = allOrderDates(merged);
    if (!dates.isEmpty()) {
        const QDateTime earliest = *std::min_element(dates.begin(), dates.end());
        // A month is taken as 30 days and the span is at least one month, so a new customer's rate
        // is not inflated: 6 orders over 10 days give 6 per month, 12 orders over 90 days give 4.
        const double months = std::max(1.0, wholeDays(earliest, now) / 30.0);
        f.ordersPerMonth = f.totalOrders / months;
    }
    return f;
}

QList<double> CustomerStats::sumDebts(const QList<ChartRange> &ranges, const QList<DebtModel> &debts)
{
    // Repayments are dropped before the sums, so a range shows what was added to the debt and not
    // the net change.
    QList<DebtModel> added;
    for (const DebtModel &debt : debts) {
        if (debt.amount() > 0)
            added.append(debt);
    }
    return chartValues(chartSums(ranges, added, &DebtModel::createdAt, &DebtModel::amount));
}

std::optional<double> CustomerStats::lastPeriodDelta(const QList<double> &values)
{
    if (values.size() < 2)
        return std::nullopt;
    const double previous = values.at(values.size() - 2);
    const double last = values.last();
    // A rise from 0 has no percentage. Otherwise 40 then 50 gives 25, and 50 then 40 gives -20.
    if (previous == 0)
        return std::nullopt;
    return (last - previous) / previous * 100.0;
}

QList<CustomerStats::ShopSpending> CustomerStats::spendingByShop(const QList<OrderModel> &completed)
{
    QList<ShopSpending> rows;
    // Maps a shop to its position in the rows. A position stays valid when the list grows, where a
    // pointer to a row might not.
    QHash<QString, qsizetype> index;
    for (const OrderModel &order : completed) {
        auto found = index.constFind(order.shopId());
        if (found == index.constEnd()) {
            found = index.insert(order.shopId(), rows.size());
            rows.append({order.shopId(), QString(), Decimal()});
        }
        ShopSpending &row = rows[*found];
        row.amount += order.total();
        // Overwritten by each order, so the shop's last order in the list decides the name shown.
        row.shopName = order.shopName().value_or(QString());
    }
    // The stable sort keeps shops with equal amounts in the order they were first met.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ShopSpending &a, const ShopSpending &b) { return a.amount > b.amount; });
    return rows;
}

QList<CustomerStats::ProductCount> CustomerStats::topProducts(const QList<OrderModel> &completed, bool arabic)
{
    QList<ProductCount> rows;
    QHash<QString, qsizetype> index;
    for (const OrderModel &order : completed) {
        for (const OrderItemModel &line : order.orderItems()) {
            const QString name = line.localName(arabic ? QStringLiteral("ar") : QStringLiteral("fr"));
            // Lines without a product are told apart from product ids by a prefix no uuid has.
            const QString key = line.productId() ? *line.productId() : QStringLiteral("name:") + name;
            auto found = index.constFind(key);
            if (found == index.constEnd()) {
                found = index.insert(key, rows.size());
                rows.append({QString(), 0});
            }
            rows[*found].name = name;
            // Each order line adds one, so the count is of lines and not of units.
            ++rows[*found].count;
        }
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ProductCount &a, const ProductCount &b) { return a.count > b.count; });
    return rows.mid(0, 5);
}

QList<CustomerStats::DebtAge> CustomerStats::debtAging(const QList<ShopCustomerModel> &memberships,
                                                       const QList<DebtModel> &debts, const QDateTime &now)
{
    QList<DebtAge> rows;
    for (const ShopCustomerModel &membership : memberships) {
        const Decimal balance = membership.debtBalance().value_or(Decimal());
        if (balance <= 0)
            continue;
        // The age runs from the earliest entry that added debt at this shop; a balance with no
        // such entry in the list gets 0 days.
        std::optional<QDateTime> oldest;
        for (const DebtModel &debt : debts) {
            if (debt.shopId() == membership.shopId() && debt.amount() > 0 &&
                (!oldest || debt.createdAt() < *oldest))
                oldest = debt.createdAt();
        }
        rows.append({membership.shopId(), membership.shopName().value_or(QString()), balance,
                     oldest ? wholeDays(*oldest, now) : 0});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const DebtAge &a, const DebtAge &b) { return a.days > b.days; });
    return rows;
}

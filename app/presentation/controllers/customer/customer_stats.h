#pragma once

#include "core/utils/date_range.h"
#include "data/models/debt_model.h"
#include "data/models/order_model.h"
#include "data/models/shop_customer_model.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class CustomerController;

// What the customer's statistics screen shows, worked out on the client from the controller's
// lists. An order read both among the current orders and in the history counts once.
class CustomerStats
{
public:
    struct Figures
    {
        int pendingOrders = 0;
        int totalOrders = 0;
        int completedOrders = 0;
        int shopsFollowed = 0;
        int shopsInDebt = 0;
        int shopsRepaid = 0;
        Decimal totalDebt;
        Decimal totalSpent;
        Decimal paidCash;
        Decimal boughtOnCredit;
        Decimal spentThisMonth;
        Decimal averageBasket;
        double ordersPerMonth = 0;
    };

    struct ShopSpending
    {
        QString shopId;
        QString shopName;
        Decimal amount;
    };

    struct ProductCount
    {
        QString name;
        int count = 0;
    };

    struct DebtAge
    {
        QString shopId;
        QString shopName;
        Decimal balance;
        int days = 0;
    };

    CustomerStats() = delete;

    // The current orders followed by the history, each order once by id (the first kept).
    static QList<OrderModel> mergedOrders(const QList<OrderModel> &myOrders,
                                          const QList<OrderModel> &orderHistory);
    static QList<QDateTime> allOrderDates(const QList<OrderModel> &merged);
    static QList<OrderModel> completedOrders(const QList<OrderModel> &merged);

    static Figures figures(const CustomerController &controller, const QDateTime &now);

    // Debt added in each range; repayments and zero entries never count.
    static QList<double> sumDebts(const QList<ChartRange> &ranges, const QList<DebtModel> &debts);
    // The change in percent from the second-to-last value to the last; none without two values or
    // when the earlier one is 0.
    static std::optional<double> lastPeriodDelta(const QList<double> &values);

    // Largest spending first, every shop.
    static QList<ShopSpending> spendingByShop(const QList<OrderModel> &completed);
    // Most bought first, at most five; names in Arabic or French.
    static QList<ProductCount> topProducts(const QList<OrderModel> &completed, bool arabic);
    // Shops owed, oldest unpaid entry first, every shop.
    static QList<DebtAge> debtAging(const QList<ShopCustomerModel> &memberships,
                                    const QList<DebtModel> &debts, const QDateTime &now);

    // Whole days between two instants (never below 0).
    static int wholeDays(const QDateTime &from, const QDateTime &to);
};

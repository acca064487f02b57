// The shop's period figures (read by the finance repository) and the live counts over the loaded
// lists.
#include "presentation/controllers/shop/shop_controller.h"

#include "data/repositories/finance_repository.h"

#include "kit/clock.h"

#include <algorithm>

// The summary comes from the backend, while the other figures are recomputed on each call from the
// lists the controller holds. They are therefore as fresh as the last load and cost a pass over
// those lists. App clients and offline customers are counted side by side, and an app client
// without a balance counts as zero.
QCoro::Task<FinanceSummary> ShopController::computeFinance(std::optional<QDateTime> from,
                                                           std::optional<QDateTime> to)
{
    co_return co_await FinanceRepository().summary(_shopId(), from, to);
}

// Negative balances are raised to zero so that one customer's credit does not hide another's debt:
// 300, -50 and 120 give 420, not 370.
Decimal ShopController::totalOutstandingDebt() const
{
    Decimal sum;
    for (const ShopCustomerModel &client : clients())
        sum += std::max(client.debtBalance().value_or(Decimal()), Decimal());
    for (const OfflineCustomerModel &customer : offlineCustomers())
        sum += std::max(customer.balance(), Decimal());
    return sum;
}

int ShopController::customersInDebt() const
{
    int count = 0;
    for (const ShopCustomerModel &client : clients())
        count += client.debtBalance().value_or(Decimal()) > Decimal() ? 1 : 0;
    for (const OfflineCustomerModel &customer : offlineCustomers())
        count += customer.balance() > Decimal() ? 1 : 0;
    return count;
}

// Having no debt is not enough: customers without any debt history are neither settled nor in
// debt, so the two counts need not add up to totalCustomers.
int ShopController::customersSettled() const
{
    int count = 0;
    for (const ShopCustomerModel &client : clients())
        count += client.debtBalance().value_or(Decimal()) <= Decimal() && client.hasDebtHistory() ? 1 : 0;
    for (const OfflineCustomerModel &customer : offlineCustomers())
        count += customer.balance() <= Decimal() && customer.hasDebtHistory() ? 1 : 0;
    return count;
}

int ShopController::totalCustomers() const
{
    return int(clients().size() + offlineCustomers().size());
}

Decimal ShopController::stockValue() const
{
    Decimal sum;
    for (const ProductModel &product : products()) {
        // A negative stock would otherwise lower the value of the rest.
        if (product.stock() > Decimal())
            sum += product.stock() * product.capitalCost();
    }
    return sum;
}

QList<ProductModel> ShopController::expiringSoon() const
{
    const QDate today = kit::Clock::current().now().toLocalTime().date();
    const QDateTime first(today, QTime(0, 0));
    // Midnight at the start of the seventh day ahead, inclusive. On 10 March the window runs from
    // 10 March 00:00 to 17 March 00:00, so an expiry at 09:00 on the 17th is outside, as is one
    // before today.
    const QDateTime last(today.addDays(7), QTime(0, 0));
    QList<ProductModel> list;
    for (const ProductModel &product : products()) {
        const std::optional<QDateTime> &expiry = product.expiryDate();
        if (product.stock() > Decimal() && expiry && *expiry >= first && *expiry <= last)
            list.append(product);
    }
    // Dereferencing is fine here because only products with an expiry were added; equal dates keep
    // the order of the products list.
    std::stable_sort(list.begin(), list.end(), [](const ProductModel &a, const ProductModel &b) {
        return *a.expiryDate() < *b.expiryDate();
    });
    return list;
}

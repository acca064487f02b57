// The shop's period figures (read by the finance repository) and the live counts over the loaded
// lists; the rankings and statistics the backend reads.
#include "presentation/controllers/shop/shop_finance.h"

#include "core/utils/chart_buckets.h"
#include "data/repositories/finance_repository.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/controllers/shop/signed_in_shop.h"

#include "kit/clock.h"

#include <algorithm>

ShopFinance::ShopFinance(ShopController &shop) : QObject(&shop), m_shop(shop) {}

QCoro::Task<FinanceSummary> ShopFinance::computeFinance(std::optional<QDateTime> from,
                                                        std::optional<QDateTime> to)
{
    co_return co_await FinanceRepository(m_shop.backend()).summary(signedInShopId(), from, to);
}

QCoro::Task<QList<FinanceSummary>> ShopFinance::computeFinances(QList<FinanceRepository::Period> periods)
{
    co_return co_await FinanceRepository(m_shop.backend()).summaries(signedInShopId(), std::move(periods));
}

Decimal ShopFinance::totalOutstandingDebt() const
{
    Decimal sum;
    for (const ShopCustomerModel &client : m_shop.clientsArea().clients())
        sum += std::max(client.debtBalance().value_or(Decimal()), Decimal());
    for (const OfflineCustomerModel &customer : m_shop.clientsArea().offlineCustomers())
        sum += std::max(customer.balance(), Decimal());
    return sum;
}

int ShopFinance::customersInDebt() const
{
    int count = 0;
    for (const ShopCustomerModel &client : m_shop.clientsArea().clients())
        count += client.debtBalance().value_or(Decimal()) > Decimal() ? 1 : 0;
    for (const OfflineCustomerModel &customer : m_shop.clientsArea().offlineCustomers())
        count += customer.balance() > Decimal() ? 1 : 0;
    return count;
}

int ShopFinance::customersSettled() const
{
    int count = 0;
    for (const ShopCustomerModel &client : m_shop.clientsArea().clients())
        count += client.debtBalance().value_or(Decimal()) <= Decimal() && client.hasDebtHistory() ? 1 : 0;
    for (const OfflineCustomerModel &customer : m_shop.clientsArea().offlineCustomers())
        count += customer.balance() <= Decimal() && customer.hasDebtHistory() ? 1 : 0;
    return count;
}

int ShopFinance::totalCustomers() const
{
    return int(m_shop.clientsArea().clients().size() + m_shop.clientsArea().offlineCustomers().size());
}

Decimal ShopFinance::stockValue() const
{
    Decimal sum;
    for (const ProductModel &product : m_shop.stockArea().products()) {
        if (product.stock() > Decimal())
            sum += product.stock() * product.capitalCost();
    }
    return sum;
}

QList<ProductModel> ShopFinance::expiringSoon() const
{
    const QDate today = kit::Clock::current().now().toLocalTime().date();
    const QDateTime first(today, QTime(0, 0));
    const QDateTime last(today.addDays(7), QTime(0, 0));
    QList<ProductModel> list;
    for (const ProductModel &product : m_shop.stockArea().products()) {
        const std::optional<QDateTime> &expiry = product.expiryDate();
        if (product.stock() > Decimal() && expiry && *expiry >= first && *expiry <= last)
            list.append(product);
    }
    std::stable_sort(list.begin(), list.end(), [](const ProductModel &a, const ProductModel &b) {
        return *a.expiryDate() < *b.expiryDate();
    });
    return list;
}

// The debts screen's period figures, summed by the backend for app clients and offline customers.
QCoro::Task<CreditBooksRepository::PeriodSums> ShopFinance::fetchDebtPeriodSums(QDateTime start,
                                                                                QDateTime end)
{
    const QString shopId = signedInShopId();
    co_return co_await CreditBooksRepository(m_shop.backend()).debtPeriodSums(shopId, start, end);
}

// The period's best customers and products, ranked by the backend; the order is kept.
QCoro::Task<QList<TopCustomerStat>> ShopFinance::topCustomers(QDateTime from, QDateTime to, QString payment,
                                                              QString kind, int limit)
{
    signedInShopId();
    co_return co_await FinanceRepository(m_shop.backend()).topCustomers(from, to, payment, kind, limit);
}

QCoro::Task<QList<TopProductStat>> ShopFinance::topProducts(QDateTime from, QDateTime to, QString payment,
                                                            int limit)
{
    signedInShopId();
    co_return co_await FinanceRepository(m_shop.backend()).topProducts(from, to, payment, limit);
}

QCoro::Task<int> ShopFinance::newActiveMembers(QString shopId, QDateTime from, QDateTime to)
{
    co_return co_await FinanceRepository(m_shop.backend()).newActiveMembers(shopId, from, to);
}

QCoro::Task<QList<FinanceRepository::Sale>> ShopFinance::completedSales(QString shopId, QDateTime since)
{
    co_return co_await FinanceRepository(m_shop.backend()).completedSales(shopId, since);
}

QCoro::Task<QList<Decimal>> ShopFinance::salesPerBucket(QString shopId, QList<ChartRange> ranges)
{
    if (ranges.isEmpty())
        co_return {};
    const QList<FinanceRepository::Sale> sales = co_await completedSales(shopId, ranges.first().from);
    co_return chartSums(ranges, sales, &FinanceRepository::Sale::at, &FinanceRepository::Sale::total);
}

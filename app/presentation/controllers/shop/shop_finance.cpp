// The shop's period figures (read by the finance repository) and the live counts over the loaded
// lists; the rankings and statistics the backend reads.
#include "presentation/controllers/shop/shop_finance.h"

#include "core/utils/chart_buckets.h"
#include "data/repositories/finance_repository.h"
#include "data/repositories/stock_repository.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/controllers/shop/shop_name.h"

#include "kit/clock.h"

#include <algorithm>

// Answers the shop's money questions in two ways. The plain getters return at once, from the
// counters the controller holds and, for the customer figures, from its offline customers as well;
// the coroutines ask a repository and hand back what it answers. Results are not kept here, so a
// getter is only as fresh as the controller's counters. The object is a child of the shop
// controller, and its three repositories are built over that controller's backend.
ShopFinance::ShopFinance(ShopController &shop)
    : QObject(&shop), m_shop(shop), m_stockRepo(shop.backendOrNull()), m_booksRepo(shop.backendOrNull()),
      m_financeRepo(shop.backendOrNull())
{}

QCoro::Task<FinanceSummary> ShopFinance::computeFinance(std::optional<QDateTime> from,
                                                        std::optional<QDateTime> to)
{
    co_return co_await m_financeRepo()->summary(m_shop.shopId(), from, to);
}

QCoro::Task<QList<FinanceSummary>> ShopFinance::computeFinances(QList<FinanceRepository::Period> periods)
{
    co_return co_await m_financeRepo()->summaries(m_shop.shopId(), std::move(periods));
}

// The app clients' part is counted by the backend; the offline customers are held live.
Decimal ShopFinance::totalOutstandingDebt() const
{
    Decimal sum = counted().clientsOwed;
    // Each balance is floored at zero, so one customer's credit never lowers what the others owe:
    // balances of 30 and -10 add 30, not 20.
    for (const OfflineCustomerModel &customer : m_shop.clientsArea().offlineCustomers())
        sum += std::max(customer.balance(), Decimal());
    return sum;
}

int ShopFinance::customersInDebt() const
{
    int count = counted().clientsInDebt;
    for (const OfflineCustomerModel &customer : m_shop.clientsArea().offlineCustomers())
        count += customer.balance() > Decimal() ? 1 : 0;
    return count;
}

// An offline customer at or below zero counts as settled only with a debt history. One who never
// owed is in neither this count nor customersInDebt(), so the two need not add up to
// totalCustomers().
int ShopFinance::customersSettled() const
{
    int count = counted().clientsSettled;
    for (const OfflineCustomerModel &customer : m_shop.clientsArea().offlineCustomers())
        count += customer.balance() <= Decimal() && customer.hasDebtHistory() ? 1 : 0;
    return count;
}

int ShopFinance::totalCustomers() const
{
    return counted().clients + int(m_shop.clientsArea().offlineCustomers().size());
}

Decimal ShopFinance::stockValue() const
{
    return counted().stockValue;
}

int ShopFinance::expiringSoonCount() const
{
    return counted().expiringSoon;
}

QCoro::Task<QList<ProductModel>> ShopFinance::expiringSoon() const
{
    // The local date decides what today is, not the UTC one; on 10 March the range asked for runs
    // from 10 to 17 March.
    const QDate today = kit::Clock::current().now().toLocalTime().date();
    co_return co_await m_stockRepo()->shopExpiring(m_shop.shopId(), today, today.addDays(7));
}

ShopCounters ShopFinance::counted() const
{
    // With no counters read yet the getters still answer: offline customers are added to a backend
    // part of zero.
    return m_shop.counters().value_or(ShopCounters());
}

// The debts screen's period figures, summed by the backend for app clients and offline customers.
QCoro::Task<CreditBooksRepository::PeriodSums> ShopFinance::fetchDebtPeriodSums(QDateTime start,
                                                                                QDateTime end)
{
    const QString shopId = m_shop.shopId();
    co_return co_await m_booksRepo()->debtPeriodSums(shopId, start, end);
}

// The period's best customers and products, ranked by the backend; the order is kept.
QCoro::Task<QList<TopCustomerStat>> ShopFinance::topCustomers(QDateTime from, QDateTime to, QString payment,
                                                              QString kind, int limit)
{
    // The returned id is dropped; the ranking call below is given no shop.
    m_shop.shopId();
    co_return co_await m_financeRepo()->topCustomers(from, to, payment, kind, limit);
}

QCoro::Task<QList<TopProductStat>> ShopFinance::topProducts(QDateTime from, QDateTime to, QString payment,
                                                            int limit)
{
    m_shop.shopId();
    co_return co_await m_financeRepo()->topProducts(from, to, payment, limit);
}

QCoro::Task<int> ShopFinance::newActiveMembers(QString shopId, QDateTime from, QDateTime to)
{
    co_return co_await m_financeRepo()->newActiveMembers(shopId, from, to);
}

QCoro::Task<QList<FinanceRepository::Sale>> ShopFinance::completedSales(QString shopId, QDateTime since)
{
    co_return co_await m_financeRepo()->completedSales(shopId, since);
}

QCoro::Task<QList<Decimal>> ShopFinance::salesPerBucket(QString shopId, QList<ChartRange> ranges)
{
    // Taking first() below needs at least one range.
    if (ranges.isEmpty())
        co_return {};
    // One read serves every bucket, so the ranges must come earliest first: a bucket starting
    // before the first one would miss its older sales.
    const QList<FinanceRepository::Sale> sales = co_await completedSales(shopId, ranges.first().from);
    co_return chartSums(ranges, sales, &FinanceRepository::Sale::at, &FinanceRepository::Sale::total);
}

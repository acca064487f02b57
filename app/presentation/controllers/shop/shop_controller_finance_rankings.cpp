// The period's best customers and products, ranked by the backend; the order is kept.
#include "presentation/controllers/shop/shop_controller.h"

#include "data/repositories/finance_repository.h"

// Hands the period's ranking and sales questions to the finance repository and returns its answers
// unchanged, storing nothing in the controller. The rankings are asked for without a shop id,
// while the two reads below them take one from the caller.
QCoro::Task<QList<TopCustomerStat>> ShopController::topCustomers(QDateTime from, QDateTime to,
                                                                 QString payment, QString kind, int limit)
{
    _shopId();
    co_return co_await FinanceRepository().topCustomers(from, to, payment, kind, limit);
}

QCoro::Task<QList<TopProductStat>> ShopController::topProducts(QDateTime from, QDateTime to, QString payment,
                                                               int limit)
{
    _shopId();
    co_return co_await FinanceRepository().topProducts(from, to, payment, limit);
}

// Works for the shop named by the caller, without consulting _shopId().
QCoro::Task<int> ShopController::newActiveMembers(QString shopId, QDateTime from, QDateTime to)
{
    co_return co_await FinanceRepository().newActiveMembers(shopId, from, to);
}

// Takes only a start, with no end to the period.
QCoro::Task<QList<FinanceRepository::Sale>> ShopController::completedSales(QString shopId, QDateTime since)
{
    co_return co_await FinanceRepository().completedSales(shopId, since);
}

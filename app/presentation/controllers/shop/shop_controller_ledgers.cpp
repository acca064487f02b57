// The debts screen's period figures, summed by the backend for app clients and offline customers.
#include "presentation/controllers/shop/shop_controller.h"

QCoro::Task<CreditBooksRepository::PeriodSums> ShopController::fetchDebtPeriodSums(QDateTime start,
                                                                                    QDateTime end)
{
    const QString shopId = _shopId();
    co_return co_await CreditBooksRepository().debtPeriodSums(shopId, start, end);
}

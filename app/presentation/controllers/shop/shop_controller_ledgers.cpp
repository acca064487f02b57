// The raw debt ledgers of the shop, app clients' and offline customers', for period sums.
#include "presentation/controllers/shop/shop_controller.h"

#include "data/repositories/credit_books_repository.h"
#include "data/repositories/offline_books_repository.h"

QCoro::Task<QList<QVariantMap>> ShopController::fetchShopDebtLedger()
{
    const QString shopId = _shopId();
    co_return co_await CreditBooksRepository().debtLedger(shopId);
}

QCoro::Task<QList<QVariantMap>> ShopController::fetchOfflineDebtLedger()
{
    const QString shopId = _shopId();
    co_return co_await OfflineBooksRepository().debtLedger(shopId);
}

// Sales recorded at the counter. The procedures price the lines and check the credit themselves;
// a reload failing after a recorded sale does not make the sale fail, or a retry would record it
// twice.
#include "presentation/controllers/shop/shop_controller.h"

#include "data/repositories/orders_repository.h"
#include "presentation/controllers/common/await_all.h"
#include "presentation/controllers/shop/shop_name.h"

#include "kit/guard.h"

QCoro::Task<QString> ShopController::posSale(std::optional<QString> customerId, QList<OrderLine> items,
                                             SalePayment paymentKind, Decimal debtAmount, QUuid requestKey)
{
    const QString shopId = this->shopId();
    const kit::Guard self(this);
    const QString saleId =
        co_await m_ordersRepo()->posSale(shopId, customerId, items, paymentKind, debtAmount, requestKey);
    if (self)
        co_await roles::awaitAllSettled(roles::taskList(
            m_stock->refreshProducts(productIdsOf(items)), m_orders->reloadHeld(),
            m_clients->refreshClients(customerId ? QStringList{*customerId} : QStringList())));
    co_return saleId;
}

QCoro::Task<> ShopController::offlineSale(QList<OrderLine> items, QString offlineCustomerId,
                                          SalePayment paymentKind, Decimal debtAmount, QUuid requestKey)
{
    const kit::Guard self(this);
    co_await m_ordersRepo()->offlineSale(offlineCustomerId, items, paymentKind, debtAmount, requestKey);
    if (self)
        co_await roles::awaitAllSettled(
            roles::taskList(m_stock->refreshProducts(productIdsOf(items)),
                            m_clients->refreshOfflineCustomers({offlineCustomerId}), m_orders->reloadHeld()));
}

// Offline customers' books. A row write that succeeded is done: the reload after it cannot fail it,
// or the screen would skip its log line and a retry would write the entry twice.
#include "presentation/controllers/shop/shop_clients.h"

#include "data/repositories/offline_books_repository.h"

#include "presentation/controllers/common/await_all.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/controllers/shop/shop_name.h"

#include "kit/guard.h"

QCoro::Task<QList<OfflineDebtModel>> ShopClients::getOfflineDebts(QString offlineCustomerId)
{
    const QString shopId = m_shop.shopId();
    co_return co_await m_offlineRepo()->debts(shopId, offlineCustomerId);
}

QCoro::Task<QList<BookEventModel>> ShopClients::getOfflineLogs(QString offlineCustomerId)
{
    const QString shopId = m_shop.shopId();
    co_return co_await m_offlineRepo()->logs(shopId, offlineCustomerId);
}

QCoro::Task<QList<OrderModel>> ShopClients::getOfflineCustomerOrders(QString offlineCustomerId)
{
    const QString shopId = m_shop.shopId();
    co_return co_await m_offlineRepo()->orders(shopId, offlineCustomerId);
}

QCoro::Task<> ShopClients::addOfflineCustomer(QString name, QString phone)
{
    const QString shopId = m_shop.shopId();
    const kit::Guard self(this);
    const QString id = co_await m_offlineRepo()->addCustomer(shopId, name, phone);
    if (self)
        co_await self->refreshOfflineCustomers({id});
}

QCoro::Task<> ShopClients::updateOfflineCustomer(QString offlineCustomerId, OfflineBookChanges changes)
{
    const QString shopId = m_shop.shopId();
    const kit::Guard self(this);
    co_await m_offlineRepo()->updateCustomer(shopId, offlineCustomerId, changes);
    if (self)
        co_await roles::awaitAllSettled(roles::taskList(self->refreshOfflineCustomers({offlineCustomerId})));
}

QCoro::Task<> ShopClients::deleteOfflineCustomer(QString offlineCustomerId)
{
    const QString shopId = m_shop.shopId();
    const kit::Guard self(this);
    co_await m_offlineRepo()->deleteCustomer(shopId, offlineCustomerId);
    if (self)
        self->dropOfflineCustomer(offlineCustomerId);
}

QCoro::Task<> ShopClients::addOfflineLedgerEntry(QString offlineCustomerId, QString description,
                                                 Decimal amount)
{
    const QString shopId = m_shop.shopId();
    const kit::Guard self(this);
    co_await m_offlineRepo()->addLedgerEntry(shopId, offlineCustomerId, description, amount);
    if (self)
        co_await roles::awaitAllSettled(roles::taskList(self->refreshOfflineCustomers({offlineCustomerId})));
}

QCoro::Task<> ShopClients::addOfflineLog(QString offlineCustomerId, QString type)
{
    try {
        const QString shopId = m_shop.shopId();
        co_await m_offlineRepo()->addLog(shopId, offlineCustomerId, type);
    } catch (...) {
        // A book whose state was saved stays saved without its log line.
    }
}

QCoro::Task<> ShopClients::convertOfflineToApp(QString offlineCustomerId, QString customerId)
{
    m_shop.shopId();
    const kit::Guard self(this);
    co_await m_offlineRepo()->convertToApp(offlineCustomerId, customerId);
    if (!self)
        co_return;
    // The book now lives in the app customer's: its offline row is gone, that client's figures grew.
    self->dropOfflineCustomer(offlineCustomerId);
    co_await roles::awaitAllSettled(
        roles::taskList(self->refreshClients({customerId}), self->m_shop.ordersArea().loadOrderHistory()));
}

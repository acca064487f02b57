// Sales recorded at the counter. The procedures price the lines and check the credit themselves;
// a reload failing after a recorded sale does not make the sale fail, or a retry would record it
// twice.
#include "presentation/controllers/shop/shop_controller.h"

#include "data/repositories/orders_repository.h"
#include "presentation/controllers/common/await_all.h"

#include "kit/guard.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

std::optional<ProductModel> ShopController::productByBarcode(const QString &code) const
{
    for (const ProductModel &product : products()) {
        if (product.barcode() && *product.barcode() == code)
            return product;
    }
    return std::nullopt;
}

namespace {

// The products a sale's lines moved.
QStringList soldProducts(const QJsonArray &items)
{
    QStringList ids;
    for (const QJsonValue &item : items)
        ids.append(item.toObject().value(u"product_id"_s).toString());
    return ids;
}

} // namespace

QCoro::Task<QString> ShopController::posSale(std::optional<QString> customerId, QJsonArray items,
                                             QString paymentKind, Decimal debtAmount, QUuid requestKey)
{
    const QString shopId = _shopId();
    const kit::Guard self(this);
    const QString saleId =
        co_await OrdersRepository().posSale(shopId, customerId, items, paymentKind, debtAmount, requestKey);
    if (self)
        co_await roles::awaitAllSettled(
            roles::taskList(_refreshProducts(soldProducts(items)), loadOrders(),
                            _refreshClients(customerId ? QStringList{*customerId} : QStringList())));
    co_return saleId;
}

QCoro::Task<> ShopController::offlineSale(QJsonArray items, QString offlineCustomerId, QString paymentKind,
                                          Decimal debtAmount, QUuid requestKey)
{
    const kit::Guard self(this);
    co_await OrdersRepository().offlineSale(offlineCustomerId, items, paymentKind, debtAmount, requestKey);
    if (self)
        co_await roles::awaitAllSettled(roles::taskList(_refreshProducts(soldProducts(items)),
                                                        _refreshOfflineCustomers({offlineCustomerId}),
                                                        loadOrders()));
}

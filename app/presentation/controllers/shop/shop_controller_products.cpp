// Product operations. Writes name the shop as well as the product, so a foreign id changes nothing.
#include "presentation/controllers/shop/shop_controller.h"

#include "core/services/notification_catalogue.h"
#include "data/repositories/stock_repository.h"
#include "presentation/controllers/common/await_all.h"
#include "presentation/controllers/notifications/notification_controller.h"

#include "kit/guard.h"

#include <QJsonObject>

#include <exception>

QCoro::Task<> ShopController::addProduct(ProductModel product)
{
    _shopId();
    const kit::Guard self(this);
    co_await StockRepository().add(product);
    if (self)
        co_await self->loadProducts();
}

QCoro::Task<> ShopController::updateProduct(QString productId, QJsonObject changes,
                                            std::optional<StockChange> stock)
{
    const QString shopId = _shopId();
    const kit::Guard self(this);
    std::exception_ptr refused;
    if (stock) {
        // First, so a refused stock leaves the other columns as they were too.
        try {
            co_await StockRepository().setStock(productId, *stock);
        } catch (...) {
            refused = std::current_exception();
        }
    }
    if (!refused)
        co_await StockRepository().update(shopId, productId, changes);
    if (!self)
        co_return;
    if (!refused) {
        co_await self->loadProducts();
        co_return;
    }
    // The lists show the stock that moved; the refusal is what the caller hears.
    try {
        co_await self->loadProducts();
    } catch (const std::exception &) {
    }
    std::rethrow_exception(refused);
}

QCoro::Task<Decimal> ShopController::productStock(QString productId)
{
    co_return co_await StockRepository().stockOf(_shopId(), productId);
}

QCoro::Task<> ShopController::deleteProduct(QString productId)
{
    const QString shopId = _shopId();
    const kit::Guard self(this);
    co_await StockRepository().remove(shopId, productId);
    if (!self)
        co_return;
    self->products.update([&](QList<ProductModel> &list) {
        list.removeIf([&](const ProductModel &product) { return product.id() == productId; });
    });
}

QCoro::Task<> ShopController::restoreStock(QString productId, std::optional<QDate> expiry, Decimal qty)
{
    _shopId();
    const kit::Guard self(this);
    co_await StockRepository().restore(productId, expiry, qty);
    if (self)
        co_await self->loadProducts();
}

QCoro::Task<> ShopController::notifyCustomersNewProduct(QString nameAr, QString nameFr, QString productId)
{
    const QString shopId = _shopId();
    const QString name = shopName();
    // Former members are told too: the membership's state is not filtered.
    const QStringList customerIds = co_await StockRepository().newProductAudience(shopId);
    std::vector<QCoro::Task<>> sends;
    for (const QString &customerId : customerIds) {
        sends.push_back(NotificationController::send(
            notification_catalogue::newProduct(customerId, shopId, productId, name, nameAr, nameFr)));
    }
    co_await roles::awaitAllSettled(std::move(sends));
}

// Product operations. Writes name the shop as well as the product, so a foreign id changes nothing.
#include "presentation/controllers/shop/shop_controller.h"

#include "core/services/notification_catalogue.h"
#include "core/services/supabase_service.h"
#include "presentation/controllers/common/await_all.h"
#include "presentation/controllers/notifications/notification_controller.h"

#include "supabase/client.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

supabase::QueryBuilder productTable()
{
    return SupabaseService::instance().client().from(u"products"_s);
}

} // namespace

QCoro::Task<> ShopController::addProduct(ProductModel product)
{
    _shopId();
    QJsonObject row = product.toMap();
    row.insert(u"id"_s, product.id());
    QPointer<ShopController> self(this);
    co_await productTable().insert(row).execute();
    if (self)
        co_await self->loadProducts();
}

QCoro::Task<> ShopController::updateProduct(QString productId, QJsonObject changes)
{
    const QString shopId = _shopId();
    QPointer<ShopController> self(this);
    co_await productTable().update(changes).eq(u"id"_s, productId).eq(u"shop_id"_s, shopId).execute();
    if (self)
        co_await self->loadProducts();
}

QCoro::Task<> ShopController::deleteProduct(QString productId)
{
    const QString shopId = _shopId();
    QPointer<ShopController> self(this);
    co_await productTable().delete_().eq(u"id"_s, productId).eq(u"shop_id"_s, shopId).execute();
    if (!self)
        co_return;
    self->products.update([&](QList<ProductModel> &list) {
        list.removeIf([&](const ProductModel &product) { return product.id() == productId; });
    });
}

QCoro::Task<> ShopController::restoreStock(QString productId, std::optional<QDate> expiry, double qty)
{
    _shopId();
    QJsonObject params{{u"p_product_id"_s, productId}, {u"p_qty"_s, qty}};
    if (expiry)
        params.insert(u"p_expiry"_s, rpcDate(QDateTime(*expiry, QTime(0, 0))));
    QPointer<ShopController> self(this);
    co_await SupabaseService::instance().client().rpc(u"restore_stock"_s, params);
    if (self)
        co_await self->loadProducts();
}

QCoro::Task<> ShopController::notifyCustomersNewProduct(QString nameAr, QString nameFr, QString productId)
{
    const QString shopId = _shopId();
    const QString name = shopName();
    // Former members are told too: the membership's state is not filtered.
    const supabase::PostgrestResponse response = co_await SupabaseService::instance()
                                                     .client()
                                                     .from(u"shop_customers"_s)
                                                     .select(u"customer_id"_s)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .execute();
    std::vector<QCoro::Task<>> sends;
    for (const QJsonValue &row : response.data.toArray()) {
        const QString customerId = row.toObject().value(u"customer_id"_s).toString();
        sends.push_back(NotificationController::send(
            notification_catalogue::newProduct(customerId, shopId, productId, name, nameAr, nameFr)));
    }
    co_await roles::awaitAllSettled(std::move(sends));
}

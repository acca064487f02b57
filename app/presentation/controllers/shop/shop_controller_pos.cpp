// Sales recorded at the counter. The procedures price the lines and check the credit themselves;
// a reload failing after a recorded sale does not make the sale fail, or a retry would record it
// twice.
#include "presentation/controllers/shop/shop_controller.h"

#include "core/services/supabase_service.h"
#include "core/services/type_error.h"
#include "core/utils/request_key.h"
#include "presentation/controllers/common/await_all.h"

#include "supabase/client.h"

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

QCoro::Task<QString> ShopController::posSale(std::optional<QString> customerId, QJsonArray items,
                                             QString paymentKind, double debtAmount, QUuid requestKey)
{
    const QString shopId = _shopId();
    QPointer<ShopController> self(this);
    QJsonObject args{{u"p_shop_id"_s, shopId},
                     {u"p_customer_id"_s, customerId ? QJsonValue(*customerId) : QJsonValue()},
                     {u"p_items"_s, items},
                     {u"p_payment_kind"_s, paymentKind},
                     {u"p_debt_amount"_s, debtAmount}};
    RequestKey::addTo(args, requestKey);
    const QJsonValue result = co_await SupabaseService::instance().client().rpc(u"pos_sale"_s, args);
    if (!result.isString())
        throw TypeError(u"pos_sale answered no text"_s);
    if (self)
        co_await roles::awaitAllSettled(roles::taskList(loadProducts(), loadOrders(), loadClients()));
    co_return result.toString();
}

QCoro::Task<> ShopController::offlineSale(QJsonArray items, QString offlineCustomerId, QString paymentKind,
                                          double debtAmount, QUuid requestKey)
{
    QPointer<ShopController> self(this);
    QJsonObject args{{u"p_offline_customer_id"_s, offlineCustomerId},
                     {u"p_items"_s, items},
                     {u"p_payment_kind"_s, paymentKind},
                     {u"p_debt_amount"_s, debtAmount}};
    RequestKey::addTo(args, requestKey);
    co_await SupabaseService::instance().client().rpc(u"offline_sale"_s, args);
    if (self)
        co_await roles::awaitAllSettled(
            roles::taskList(loadProducts(), loadOfflineCustomers(), loadOrders()));
}

#pragma once

#include "core/utils/decimal.h"
#include "core/utils/request_key.h"
#include "data/models/offline_customer_model.h"
#include "data/models/product_model.h"
#include "data/models/shop_customer_model.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// One line of a sale at the counter. The screen and the draft share the same records, so a
// reconciliation that runs while the draft holds them changes both. The quantity and the price
// hold decimals (as the models do); every step and sum on them is done in Decimal.
struct _PosLine
{
    ProductModel product;
    Decimal quantity;
    QString unitType;
    Decimal unitPrice;

    Decimal exactQuantity() const { return quantity; }
    Decimal step() const { return product.qtyStep(); }
    // Rounded to the cent, as the backend stores the line's subtotal.
    Decimal total() const { return (unitPrice * exactQuantity()).rounded(2); }
};
using PosLinePtr = std::shared_ptr<_PosLine>;

// The unsaved sale of the point of sale, kept for the life of the process and restored only for
// the shop that stored it.
class _PosDraft
{
public:
    static inline bool anonymous = false;
    static inline std::optional<OfflineCustomerModel> offlineCustomer;
    static inline std::optional<ShopCustomerModel> client;
    static inline QString mode = QStringLiteral("cash");
    static inline QString cashText;
    static inline QList<PosLinePtr> lines;
    // The signed-in user (the shop) when it was stored.
    static inline std::optional<QString> shopId;
    // The sale's key: saved again unchanged after a failure (even after leaving the screen), the
    // same sale.
    static inline RequestKey saleKey;

    // The mode and the cash text alone do not count.
    static bool hasData() { return anonymous || offlineCustomer || client || !lines.isEmpty(); }
    static void clear()
    {
        anonymous = false;
        offlineCustomer.reset();
        client.reset();
        mode = QStringLiteral("cash");
        cashText.clear();
        lines.clear();
        shopId.reset();
        saleKey.done();
    }
};

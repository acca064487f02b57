#pragma once
// The stock area: the shop's products (its own view carries cost and profit), the customers'
// catalogue, restocking, and who is told of a new product.
#include "core/utils/decimal.h"
#include "data/models/product_model.h"
#include "data/models/row_changes.h"
#include "data/models/stock_change.h"
#include "data/repositories/backend_values.h"
#include "data/repositories/live_table.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace supabase {
class Client;
struct PostgresChangePayload;
} // namespace supabase

// What a live change of the shop's products says of one product.
struct ProductChange
{
    QString id;
    bool deleted = false;
};

class StockRepository
{
public:
    explicit StockRepository(supabase::Client &client);

    // Every product of the shop with its cost and profit, newest created first.
    QCoro::Task<QList<ProductModel>> shopProducts(QString shopId) const;
    // The shop's products in stock whose expiry falls in [first, last], soonest first.
    QCoro::Task<QList<ProductModel>> shopExpiring(QString shopId, QDate first, QDate last) const;
    // The same for the products among `ids` (those gone or not the shop's are left out).
    QCoro::Task<QList<ProductModel>> shopProductsByIds(QString shopId, QStringList ids) const;
    // The shop's catalogue as a customer reads it, available first, expired products included.
    QCoro::Task<QList<ProductModel>> catalog(QString shopId) const;

    // A new product names its first stock. The backend works the stored profit out from the
    // price, the discount in force and the cost, whatever the row says.
    QCoro::Task<> add(ProductModel product) const;
    // Writes name the shop as well as the product, so a foreign id changes nothing. The stock is
    // never among the changes: the backend refuses it there (it moves through setStock, restore and
    // the sales), and refuses a negative price or cost and a discount in force above the price
    // (Refusal::InvalidAmount).
    QCoro::Task<> update(QString shopId, QString productId, ProductChanges changes) const;
    QCoro::Task<> remove(QString shopId, QString productId) const;
    // Sets the typed stock only while the stored one is still the one seen; a sale, an accepted
    // order or a loss since then is refused (Refusal::StockChanged) instead of written over.
    QCoro::Task<> setStock(QString productId, StockChange change) const;
    // The product's stock as stored now.
    QCoro::Task<Decimal> stockOf(QString shopId, QString productId) const;
    // The expiry is sent only when there is a new one.
    QCoro::Task<> restore(QString productId, std::optional<QDate> expiry, Decimal quantity) const;

    // The customers told of a new product: every membership of the shop, active or not.
    QCoro::Task<QStringList> newProductAudience(QString shopId) const;

    // The live changes of the shop's products, as the shop and as a customer's catalogue.
    static LiveTable shopLive(const QString &shopId);
    static LiveTable catalogLive(const QString &shopId);
    // A change delivered on shopLive; none when the row has no id.
    static std::optional<ProductChange> decodeChange(const supabase::PostgresChangePayload &change);

private:
    supabase::Client *m_client;
};

/*
 * Builds one backend request per method for a shop's products and turns the answer into models.
 * Shop listings are read from shop_products, while the customers' catalogue, the single stock read
 * and the row writes go to products. Stock moves through two procedures rather than a column
 * update. The live tables listen on products, and decodeChange reduces a delivered change to an id
 * and a deleted flag, which a caller can follow up with shopProductsByIds. Nothing is cached and
 * no exception is caught here, so one thrown by a request reaches whoever awaits the task.
 */
#include "data/repositories/stock_repository.h"

#include "data/models/json_reader.h"
#include "data/repositories/backend_values.h"

#include "supabase/client.h"
#include "supabase/realtime.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

const QString kProducts = u"products"_s;

// Keeps the order of the rows, so the order a query asks for is the order callers see. An answer
// that is no array arrives here as an empty one, because toArray() gives that, and ends as an
// empty list.
QList<ProductModel> productsFromRows(const QJsonArray &rows)
{
    QList<ProductModel> list;
    for (const QJsonValue &row : rows)
        list.append(ProductModel::fromMap(row.toObject()));
    return list;
}

} // namespace

// Keeps only the address: the client must outlive the repository and the requests started through
// it.
StockRepository::StockRepository(supabase::Client &client) : m_client(&client) {}

QCoro::Task<QList<ProductModel>> StockRepository::shopProducts(QString shopId) const
{
    // The shop's own view of its catalogue: the only read that carries cost and profit.
    const supabase::PostgrestResponse response = co_await m_client->from(u"shop_products"_s)
                                                     .select(u"*"_s)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .order(u"created_at"_s, backend_values::descending())
                                                     .execute();
    co_return productsFromRows(response.data.toArray());
}

QCoro::Task<QList<ProductModel>> StockRepository::shopExpiring(QString shopId, QDate first, QDate last) const
{
    // Both bounds are inclusive, so first equal to last asks for a single day. A product with no
    // expiry date matches neither comparison and is left out. Products expiring on the same day
    // come newest created first.
    const supabase::PostgrestResponse response = co_await m_client->from(u"shop_products"_s)
                                                     .select(u"*"_s)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .gt(u"stock"_s, 0)
                                                     .gte(u"expiry_date"_s, first.toString(Qt::ISODate))
                                                     .lte(u"expiry_date"_s, last.toString(Qt::ISODate))
                                                     .order(u"expiry_date"_s, {.ascending = true})
                                                     .order(u"created_at"_s, backend_values::descending())
                                                     .execute();
    co_return productsFromRows(response.data.toArray());
}

QCoro::Task<QList<ProductModel>> StockRepository::shopProductsByIds(QString shopId, QStringList ids) const
{
    // No order is requested, so the result must be matched to `ids` by product id and not by
    // position.
    const supabase::PostgrestResponse response = co_await m_client->from(u"shop_products"_s)
                                                     .select(u"*"_s)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .in(u"id"_s, QVariantList(ids.begin(), ids.end()))
                                                     .execute();
    co_return productsFromRows(response.data.toArray());
}

QCoro::Task<QList<ProductModel>> StockRepository::catalog(QString shopId) const
{
    // Names its columns instead of taking "*", so a field a customer should see has to be in
    // customerColumns(). True sorts above false in the backend, which is why descending order puts
    // the available products first.
    const supabase::PostgrestResponse response = co_await m_client->from(kProducts)
                                                     .select(ProductModel::customerColumns())
                                                     .eq(u"shop_id"_s, shopId)
                                                     .order(u"is_available"_s, backend_values::descending())
                                                     .order(u"name_ar"_s, backend_values::descending())
                                                     .execute();
    co_return productsFromRows(response.data.toArray());
}

QCoro::Task<> StockRepository::add(ProductModel product) const
{
    QJsonObject row = product.toMap();
    // Inserting replaces an "id" already in the map, so the stored row carries the id the caller's
    // model has, whatever toMap() wrote.
    row.insert(u"id"_s, product.id());
    co_await m_client->from(kProducts).insert(row).execute();
}

QCoro::Task<> StockRepository::update(QString shopId, QString productId, ProductChanges changes) const
{
    // The answer is not looked at: a product that is gone or belongs to another shop ends like a
    // write that succeeded.
    co_await m_client->from(kProducts)
        .update(changes.columns())
        .eq(u"id"_s, productId)
        .eq(u"shop_id"_s, shopId)
        .execute();
}

QCoro::Task<> StockRepository::remove(QString shopId, QString productId) const
{
    co_await m_client->from(kProducts).delete_().eq(u"id"_s, productId).eq(u"shop_id"_s, shopId).execute();
}

QCoro::Task<> StockRepository::setStock(QString productId, StockChange change) const
{
    // Both figures travel in one call, so the comparison is left to the backend instead of a
    // separate read here. With 12 seen and 20 typed, p_expected carries 12 and p_stock 20.
    co_await m_client->rpc(u"set_product_stock"_s,
                           QJsonObject{{u"p_product_id"_s, productId},
                                       {u"p_expected"_s, JsonReader::toJson(change.seen)},
                                       {u"p_stock"_s, JsonReader::toJson(change.stock)}});
}

QCoro::Task<Decimal> StockRepository::stockOf(QString shopId, QString productId) const
{
    // single() asks for one row as an object, which is why the answer is read with toObject() and
    // not as a list.
    const supabase::PostgrestResponse response = co_await m_client->from(kProducts)
                                                     .select(u"stock"_s)
                                                     .eq(u"id"_s, productId)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .single()
                                                     .execute();
    co_return JsonReader(response.data.toObject(), "ProductModel").number("stock");
}

QCoro::Task<> StockRepository::restore(QString productId, std::optional<QDate> expiry, Decimal quantity) const
{
    // The quantity goes out as given; no current stock is read or added up here.
    QJsonObject params{{u"p_product_id"_s, productId}, {u"p_qty"_s, JsonReader::toJson(quantity)}};
    // Without a new expiry the key is left out altogether, not sent as null. The helper takes a
    // date with a time, so the day is passed as its local midnight.
    if (expiry)
        params.insert(u"p_expiry"_s, backend_values::date(QDateTime(*expiry, QTime(0, 0))));
    co_await m_client->rpc(u"restore_stock"_s, params);
}

QCoro::Task<QStringList> StockRepository::newProductAudience(QString shopId) const
{
    const supabase::PostgrestResponse response = co_await m_client->from(u"shop_customers"_s)
                                                     .select(u"customer_id"_s)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .execute();
    QStringList customerIds;
    for (const QJsonValue &row : response.data.toArray())
        customerIds.append(row.toObject().value(u"customer_id"_s).toString());
    co_return customerIds;
}

LiveTable StockRepository::shopLive(const QString &shopId)
{
    // Listens on products, where the row writes go, although the shop reads from shop_products.
    // The prefix keeps this name apart from the one catalogLive builds: shop "7" gives
    // "shop-products-7" here and "catalog-7" there.
    return LiveTable::where(u"shop-products-"_s + shopId, kProducts, u"*"_s, u"shop_id"_s, shopId);
}

LiveTable StockRepository::catalogLive(const QString &shopId)
{
    return LiveTable::where(u"catalog-"_s + shopId, kProducts, u"*"_s, u"shop_id"_s, shopId);
}

std::optional<ProductChange> StockRepository::decodeChange(const supabase::PostgresChangePayload &change)
{
    const bool deleted = change.eventType == "DELETE"_L1;
    // A deleted row exists only in the old record, while inserts and updates carry the current row
    // in the new one. Reading the wrong side would lose the id.
    const QString id = (deleted ? change.oldRecord : change.newRecord).value(u"id"_s).toString();
    if (id.isEmpty())
        return std::nullopt;
    return ProductChange{id, deleted};
}

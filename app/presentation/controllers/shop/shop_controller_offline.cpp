// Offline customers' books. A row write that succeeded is done: the reload after it cannot fail it,
// or the screen would skip its log line and a retry would write the entry twice.
#include "presentation/controllers/shop/shop_controller.h"

#include "data/models/order_item_model.h"

#include "core/services/supabase_service.h"
#include "presentation/controllers/common/await_all.h"

#include "supabase/client.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// Reads and writes an offline customer's debts, log lines and orders, and the customer rows
// themselves. Each method takes the shop id from _shopId() and goes through table() to Supabase,
// with bookRows() as the shared query behind the three book reads. Writes that touch the
// controller afterwards hold a QPointer across the await, then reload the lists or patch them in
// place. Log lines are the exception on both sides: failing to read or write one never reaches the
// caller.
supabase::QueryBuilder table(const QString &name)
{
    return SupabaseService::instance().client().from(name);
}

supabase::OrderOptions newestFirst()
{
    // Descending order alone would put null dates first in Postgres, so nulls are explicitly sent
    // to the end.
    supabase::OrderOptions options;
    options.ascending = false;
    options.nullsFirst = false;
    return options;
}

// The offline customer's rows of `name` in the shop, newest first.
QCoro::Task<QJsonArray> bookRows(QString name, QString columns, QString shopId, QString offlineCustomerId)
{
    // The strings are taken by value because the coroutine outlives the caller's expression while
    // the request is pending. Both filters must match, so an offline customer id belonging to
    // another shop yields no rows.
    const supabase::PostgrestResponse response = co_await table(name)
                                                     .select(columns)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .eq(u"offline_customer_id"_s, offlineCustomerId)
                                                     .order(u"created_at"_s, newestFirst())
                                                     .execute();
    // An answer that is not a JSON array becomes an empty one here, so callers can loop without
    // checking.
    co_return response.data.toArray();
}

QList<QVariantMap> toMaps(const QJsonArray &rows)
{
    QList<QVariantMap> list;
    for (const QJsonValue &row : rows)
        list.append(row.toObject().toVariantMap());
    return list;
}

} // namespace

// Unlike the log and order reads below, a failure here is passed on to the caller, so an empty
// list means that no debts were found.
QCoro::Task<QList<QVariantMap>> ShopController::getOfflineDebts(QString offlineCustomerId)
{
    const QString shopId = _shopId();
    const QJsonArray rows = co_await bookRows(u"offline_debts"_s, u"*"_s, shopId, offlineCustomerId);
    co_return toMaps(rows);
}

QCoro::Task<QList<QVariantMap>> ShopController::getOfflineLogs(QString offlineCustomerId)
{
    // _shopId() is inside the try as well, so its failure also ends as an empty list. The caller
    // cannot tell a failed read from a customer without log lines.
    try {
        const QString shopId = _shopId();
        const QJsonArray rows = co_await bookRows(u"offline_logs"_s, u"*"_s, shopId, offlineCustomerId);
        co_return toMaps(rows);
    } catch (...) {
        co_return QList<QVariantMap>{};
    }
}

QCoro::Task<QList<OrderModel>> ShopController::getOfflineCustomerOrders(QString offlineCustomerId)
{
    try {
        const QString shopId = _shopId();
        // The embedded order_items columns come from OrderItemModel, so the query follows that
        // model when its columns change. The items arrive nested in each order row, without a
        // second request.
        const QString columns = u"*, order_items(%1)"_s.arg(OrderItemModel::columns());
        const QJsonArray rows = co_await bookRows(u"orders"_s, columns, shopId, offlineCustomerId);
        QList<OrderModel> list;
        for (const QJsonValue &row : rows)
            list.append(OrderModel::fromMap(row.toObject()));
        co_return list;
    } catch (...) {
        co_return QList<OrderModel>{};
    }
}

QCoro::Task<> ShopController::addOfflineCustomer(QString name, QString phone)
{
    const QString shopId = _shopId();
    // A new customer starts with credit enabled but a limit of 0 and no expiry date. The expiry is
    // sent as an explicit JSON null.
    QJsonObject row{{u"shop_id"_s, shopId},
                    {u"name"_s, name},
                    {u"credit_enabled"_s, true},
                    {u"credit_limit"_s, 0.0},
                    {u"credit_expiry"_s, QJsonValue(QJsonValue::Null)}};
    // An empty phone is left out of the row, so the column takes its database default instead of
    // an empty text.
    if (!phone.isEmpty())
        row.insert(u"phone"_s, phone);
    QPointer<ShopController> self(this);
    co_await table(u"offline_customers"_s).insert(row).execute();
    if (self)
        co_await self->loadOfflineCustomers();
}

QCoro::Task<> ShopController::updateOfflineCustomer(QString offlineCustomerId, QJsonObject changes)
{
    const QString shopId = _shopId();
    QPointer<ShopController> self(this);
    // Only the keys present in `changes` are written. An id from another shop matches no row,
    // which is not an error: the task then completes without changing anything.
    co_await table(u"offline_customers"_s)
        .update(changes)
        .eq(u"id"_s, offlineCustomerId)
        .eq(u"shop_id"_s, shopId)
        .execute();
    if (self)
        co_await roles::awaitAllSettled(roles::taskList(self->loadOfflineCustomers()));
}

QCoro::Task<> ShopController::deleteOfflineCustomer(QString offlineCustomerId)
{
    const QString shopId = _shopId();
    QPointer<ShopController> self(this);
    co_await table(u"offline_customers"_s)
        .delete_()
        .eq(u"id"_s, offlineCustomerId)
        .eq(u"shop_id"_s, shopId)
        .execute();
    if (!self)
        co_return;
    // The row is dropped from the held list directly, without a reload. This runs only after the
    // delete returned, so a request that throws leaves the list as it was.
    self->offlineCustomers.update([&](QList<OfflineCustomerModel> &list) {
        list.removeIf(
            [&](const OfflineCustomerModel &customer) { return customer.id() == offlineCustomerId; });
    });
}

QCoro::Task<> ShopController::addOfflineLedgerEntry(QString offlineCustomerId, QString description,
                                                    double amount)
{
    const QString shopId = _shopId();
    QPointer<ShopController> self(this);
    // The amount is stored exactly as passed, sign included. If the insert throws, the exception
    // reaches the caller and the reload is skipped.
    co_await table(u"offline_debts"_s)
        .insert(QJsonObject{{u"offline_customer_id"_s, offlineCustomerId},
                            {u"shop_id"_s, shopId},
                            {u"amount"_s, amount},
                            {u"description"_s, description}})
        .execute();
    if (self)
        co_await roles::awaitAllSettled(roles::taskList(self->loadOfflineCustomers()));
}

// Best effort: any exception, from _shopId() or the insert, ends here, so a caller may await this
// after its own write without risking that write's outcome. Nothing tells the caller that the line
// is missing.
QCoro::Task<> ShopController::addOfflineLog(QString offlineCustomerId, QString type)
{
    try {
        const QString shopId = _shopId();
        co_await table(u"offline_logs"_s)
            .insert(QJsonObject{
                {u"offline_customer_id"_s, offlineCustomerId}, {u"shop_id"_s, shopId}, {u"type"_s, type}})
            .execute();
    } catch (...) {
        // A book whose state was saved stays saved without its log line.
    }
}

QCoro::Task<> ShopController::convertOfflineToApp(QString offlineCustomerId, QString customerId)
{
    _shopId();
    QPointer<ShopController> self(this);
    // The conversion is a single procedure call, so this side has no partial steps to undo. If it
    // throws, none of the reloads below start.
    co_await SupabaseService::instance().client().rpc(
        u"convert_offline_to_app"_s,
        {{u"p_offline_customer_id"_s, offlineCustomerId}, {u"p_customer_id"_s, customerId}});
    if (self) {
        // The customer changes from one list to the other, so clients and offline customers are
        // both read again, along with the order history.
        co_await roles::awaitAllSettled(
            roles::taskList(self->loadClients(), self->loadOfflineCustomers(), self->loadOrderHistory()));
    }
}

/*
 * Keeps a shop's books of customers without the app in three tables: the customers, their debt
 * entries and their logs. Balances are not read from the customer row: the customer lists fetch
 * the ledger entries beside the customers and add them up here. The per-customer readers share
 * bookRows(), which filters by shop and customer and leaves the conversion to models to its
 * callers. Writes go straight to the tables, except the move to an app customer, which is a server
 * procedure. The live feed and its decoder form a pair: the decoder expects rows of the table that
 * the feed names.
 */
#include "data/repositories/offline_books_repository.h"

#include "data/models/json_reader.h"
#include "data/models/ledger_balance.h"
#include "data/models/order_item_model.h"
#include "data/repositories/backend_values.h"
#include "data/repositories/row_helpers.h"

#include "supabase/client.h"
#include "supabase/postgrest.h"
#include "supabase/realtime.h"

#include <QHash>
#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

const QString kOfflineCustomersTable = u"offline_customers"_s;
const QString kOfflineDebtsTable = u"offline_debts"_s;
const QString kOfflineLogsTable = u"offline_logs"_s;

// The offline customer's rows of `table` in the shop, newest first.
QCoro::Task<QJsonArray> bookRows(supabase::Client *client, QString table, QString columns, QString shopId,
                                 QString offlineCustomerId)
{
    // Both filters must match, so a customer id paired with another shop's id gives an empty
    // array. The table must have shop_id, offline_customer_id and created_at columns, which holds
    // for debts, logs and orders alike.
    const supabase::PostgrestResponse response = co_await client->from(table)
                                                     .select(columns)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .eq(u"offline_customer_id"_s, offlineCustomerId)
                                                     .order(u"created_at"_s, backend_values::descending())
                                                     .execute();
    co_return response.data.toArray();
}

} // namespace

OfflineBooksRepository::OfflineBooksRepository(supabase::Client &client) : m_client(&client) {}

QCoro::Task<QList<OfflineCustomerModel>> OfflineBooksRepository::customers(QString shopId)
{
    co_return co_await customersWithFigures(shopId, std::nullopt);
}

QCoro::Task<QList<OfflineCustomerModel>> OfflineBooksRepository::customersAmong(QString shopId,
                                                                                QStringList ids)
{
    // An empty list means no customers, not all of them, so it is answered without a request. In
    // customersWithFigures() it is the missing list, nullopt, that stands for the whole shop.
    if (ids.isEmpty())
        co_return {};
    co_return co_await customersWithFigures(shopId, ids);
}

QCoro::Task<QList<OfflineCustomerModel>>
OfflineBooksRepository::customersWithFigures(QString shopId, std::optional<QStringList> among)
{
    supabase::QueryBuilder customerQuery =
        m_client->from(kOfflineCustomersTable).select(u"*"_s).eq(u"shop_id"_s, shopId);
    // Only the two columns needed for the sums are read, as this covers every entry of the chosen
    // books.
    supabase::QueryBuilder ledgerQuery =
        m_client->from(kOfflineDebtsTable).select(u"offline_customer_id, amount"_s).eq(u"shop_id"_s, shopId);
    // Both queries must be narrowed by the same ids, the customers by their own id and the entries
    // by the customer they belong to. Narrowing only the customers would still give right figures
    // but read the whole shop's ledger. Narrowing only the ledger would show the other customers
    // as having no entries.
    if (among) {
        const QVariantList ids(among->begin(), among->end());
        customerQuery.in(u"id"_s, ids);
        ledgerQuery.in(u"offline_customer_id"_s, ids);
    }
    // Both started together.
    QCoro::Task<supabase::PostgrestResponse> customerRows =
        customerQuery.order(u"created_at"_s, backend_values::descending()).execute();
    // A QCoro task starts running when it is created, so this request is already under way while
    // the customers' answer is awaited below. Awaiting each call where it is made would run them
    // one after the other.
    QCoro::Task<supabase::PostgrestResponse> ledgerRows = ledgerQuery.execute();
    const supabase::PostgrestResponse customers = co_await customerRows;
    const supabase::PostgrestResponse ledger = co_await ledgerRows;
    QHash<QString, LedgerBalance> figures;
    for (const QJsonValue &value : ledger.data.toArray()) {
        const QJsonObject row = value.toObject();
        // The first entry of a customer creates an empty balance, and later ones add to it. With
        // entries for customers A, B and A, the hash ends with two balances, A's holding two
        // amounts. The ledger rows come in no set order, so the sums must not depend on one.
        figures[row.value(u"offline_customer_id"_s).toString()].add(
            JsonReader::decimalOf(row.value(u"amount"_s)));
    }
    QList<OfflineCustomerModel> list;
    for (const QJsonValue &value : customers.data.toArray()) {
        const OfflineCustomerModel customer = OfflineCustomerModel::fromMap(value.toObject());
        // The list follows the customer rows and not the hash, which keeps the newest-first order
        // and keeps customers without entries. Balances whose customer was not returned are
        // dropped.
        const auto found = figures.constFind(customer.id());
        // The flag tells an unused book from a settled one: no entries gives zero and false, while
        // entries that cancel out give a zero balance and true.
        if (found == figures.cend())
            list.append(customer.copyWith(Decimal(), false, Decimal()));
        else
            list.append(customer.copyWith(found->balance(), true, found->repaid()));
    }
    co_return list;
}

QCoro::Task<QList<OfflineDebtModel>> OfflineBooksRepository::debts(QString shopId, QString offlineCustomerId)
{
    const QJsonArray rows =
        co_await bookRows(m_client, kOfflineDebtsTable, u"*"_s, shopId, offlineCustomerId);
    co_return repo::rowsOf<OfflineDebtModel>(rows);
}

QCoro::Task<QList<BookEventModel>> OfflineBooksRepository::logs(QString shopId, QString offlineCustomerId)
{
    const QJsonArray rows = co_await bookRows(m_client, kOfflineLogsTable, u"*"_s, shopId, offlineCustomerId);
    co_return repo::rowsOf<BookEventModel>(rows);
}

QCoro::Task<QList<OrderModel>> OfflineBooksRepository::orders(QString shopId, QString offlineCustomerId)
{
    // The items are embedded in each order row, so one request brings the orders with their lines.
    // The placeholder takes the item model's own column list, which keeps the read in step with
    // what that model parses.
    const QString columns = u"*, order_items(%1)"_s.arg(OrderItemModel::columns());
    const QJsonArray rows = co_await bookRows(m_client, u"orders"_s, columns, shopId, offlineCustomerId);
    QList<OrderModel> list;
    for (const QJsonValue &row : rows)
        list.append(OrderModel::fromMap(row.toObject()));
    co_return list;
}

QCoro::Task<QString> OfflineBooksRepository::addCustomer(QString shopId, QString name, QString phone)
{
    // The limit and the expiry are sent explicitly, zero and null, so a new book does not depend
    // on the table's defaults for them.
    QJsonObject row{{u"shop_id"_s, shopId},
                    {u"name"_s, name},
                    {u"credit_enabled"_s, true},
                    {u"credit_limit"_s, 0.0},
                    {u"credit_expiry"_s, QJsonValue(QJsonValue::Null)}};
    // Without a phone the key is left out altogether, so the column takes its default and not an
    // empty text.
    if (!phone.isEmpty())
        row.insert(u"phone"_s, phone);
    // Selecting the id makes the insert answer with the stored row, so the new id is known without
    // a second read. single() asks for one object and not an array, which is why the answer is
    // read with toObject().
    const supabase::PostgrestResponse added =
        co_await m_client->from(kOfflineCustomersTable).insert(row).select(u"id"_s).single().execute();
    co_return added.data.toObject().value(u"id"_s).toString();
}

QCoro::Task<> OfflineBooksRepository::updateCustomer(QString shopId, QString offlineCustomerId,
                                                     OfflineBookChanges changes)
{
    // The shop is matched as well as the id, so a customer of another shop is left unchanged. No
    // match is not reported: the update then simply touches no row.
    co_await m_client->from(kOfflineCustomersTable)
        .update(changes.columns())
        .eq(u"id"_s, offlineCustomerId)
        .eq(u"shop_id"_s, shopId)
        .execute();
}

QCoro::Task<> OfflineBooksRepository::deleteCustomer(QString shopId, QString offlineCustomerId)
{
    co_await m_client->from(kOfflineCustomersTable)
        .delete_()
        .eq(u"id"_s, offlineCustomerId)
        .eq(u"shop_id"_s, shopId)
        .execute();
}

QCoro::Task<> OfflineBooksRepository::addLedgerEntry(QString shopId, QString offlineCustomerId,
                                                     QString description, Decimal amount)
{
    // The entry is only added. No balance is updated with it, as the customer lists sum the
    // entries afresh on each read.
    co_await m_client->from(kOfflineDebtsTable)
        .insert(QJsonObject{{u"offline_customer_id"_s, offlineCustomerId},
                            {u"shop_id"_s, shopId},
                            {u"amount"_s, JsonReader::toJson(amount)},
                            {u"description"_s, description}})
        .execute();
}

QCoro::Task<> OfflineBooksRepository::addLog(QString shopId, QString offlineCustomerId, QString type)
{
    co_await m_client->from(kOfflineLogsTable)
        .insert(QJsonObject{
            {u"offline_customer_id"_s, offlineCustomerId}, {u"shop_id"_s, shopId}, {u"type"_s, type}})
        .execute();
}

QCoro::Task<> OfflineBooksRepository::convertToApp(QString offlineCustomerId, QString customerId)
{
    co_await m_client->rpc(u"convert_offline_to_app"_s, {{u"p_offline_customer_id"_s, offlineCustomerId},
                                                         {u"p_customer_id"_s, customerId}});
}

LiveTable OfflineBooksRepository::shopCustomersFeed(const QString &shopId)
{
    // All events are followed because decodeCustomerChange() also has to learn of deletions. The
    // filter limits the feed to one shop, and the shop's id in the channel name keeps the feeds of
    // two shops apart.
    return {u"shop-offline-"_s + shopId, kOfflineCustomersTable, u"*"_s, u"shop_id=eq."_s + shopId};
}

std::optional<OfflineCustomerChange>
OfflineBooksRepository::decodeCustomerChange(const supabase::PostgresChangePayload &change)
{
    const bool deleted = change.eventType == "DELETE"_L1;
    // A deletion has no new record, so its id must come from the old one. Inserts and updates are
    // reported alike, with the flag false, and the caller can pass the id to customersAmong() to
    // get the row with its figures.
    const QString id = (deleted ? change.oldRecord : change.newRecord).value(u"id"_s).toString();
    if (id.isEmpty())
        return std::nullopt;
    return OfflineCustomerChange{id, deleted};
}

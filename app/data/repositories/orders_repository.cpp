/*
 * Reads and changes orders for both sides of a sale, the shop and the customer. Reads choose their
 * columns by side, then lift the embedded names out of each row before the order model parses it.
 * Shop lists that can grow are read in pages by a cursor over creation time and id, and several
 * list reads fall back to a query without product photos. Changes are mostly server procedures
 * whose answers are checked for type, while marking ready and cancelling are table updates guarded
 * by the expected status. Live feeds are described here and their changes decoded, but the
 * channels are not opened here.
 */
#include "data/repositories/orders_repository.h"

#include "data/models/json_reader.h"
#include "data/models/order_item_model.h"
#include "data/repositories/backend_values.h"
#include "data/repositories/row_helpers.h"

#include "core/services/type_error.h"
#include "core/utils/request_key.h"

#include "supabase/client.h"
#include "supabase/errors.h"
#include "supabase/realtime.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString kOrders = u"orders"_s;

// The statuses that make up the history, shared by list() and shopHistoryPage() so that both agree
// on what is finished.
const QList<OrderStatus> kFinishedStatuses{OrderStatus::Completed, OrderStatus::Cancelled,
                                           OrderStatus::Withdrawn};

// Plain text for joining into an or_ condition, whereas statusValues() gives the same names in the
// form in() takes.
QStringList statusNames(const QList<OrderStatus> &statuses)
{
    QStringList names;
    for (OrderStatus status : statuses)
        names.append(orderStatusName(status));
    return names;
}

// The statuses as a filter's values.
QVariantList statusValues(const QList<OrderStatus> &statuses)
{
    QVariantList values;
    for (OrderStatus status : statuses)
        values.append(orderStatusName(status));
    return values;
}

// The caller's column and the embed that names the other side, per side.
QString callerColumn(OrdersRepository::Side side)
{
    return side == OrdersRepository::Side::Shop ? u"shop_id"_s : u"customer_id"_s;
}

// Builds the select text. For a customer without photos it is "*, shops(shop_name),
// order_items(...)". The "!customer_id" hint tells PostgREST which relation from orders to users
// to follow, and the result still arrives under the key "users", which orderFromRow() looks for. A
// column added to the embed here must also be lifted there to reach the model.
QString columns(OrdersRepository::Side side, bool withPhotos)
{
    const QString other = side == OrdersRepository::Side::Shop
                              ? u"users!customer_id(name, phone, photo_url)"_s
                              : u"shops(shop_name)"_s;
    const QString lines = withPhotos
                              ? u"order_items(%1, products(photo_url))"_s.arg(OrderItemModel::columns())
                              : u"order_items(%1)"_s.arg(OrderItemModel::columns());
    return u"*, "_s + other + u", "_s + lines;
}

// Copies the embedded row's keys into the row under their own names (null without the embed).
void flatten(QJsonObject &row, const QString &embed, const QList<std::pair<QString, QString>> &keys)
{
    const QJsonValue embedded = row.value(embed);
    const QJsonObject inner = embedded.toObject();
    // Each target key is set even when there is nothing to copy. The contains() test matters
    // because inserting an undefined value into a QJsonObject removes the key, while a default
    // QJsonValue is null and keeps it.
    for (const auto &[from, to] : keys)
        row.insert(to, embedded.isObject() && inner.contains(from) ? inner.value(from) : QJsonValue());
}

// Gives the model one flat row whichever side asked: {"users": {"name": "X"}} gains customer_name
// "X", with null for the phone and the photo. The row is taken by value, so the added keys never
// touch the caller's array. The side must be the one the columns were selected for, or the embed
// is not found and the names come out null.
OrderModel orderFromRow(OrdersRepository::Side side, QJsonObject row)
{
    if (side == OrdersRepository::Side::Shop) {
        flatten(row, u"users"_s,
                {{u"name"_s, u"customer_name"_s},
                 {u"phone"_s, u"customer_phone"_s},
                 {u"photo_url"_s, u"customer_photo_url"_s}});
    } else {
        const QJsonValue shop = row.value(u"shops"_s);
        row.insert(u"shop_name"_s, shop.isObject() ? shop.toObject().value(u"shop_name"_s) : QJsonValue());
    }
    return OrderModel::fromMap(row);
}

QList<OrderModel> ordersFromRows(OrdersRepository::Side side, const QJsonArray &rows)
{
    QList<OrderModel> list;
    for (const QJsonValue &row : rows)
        list.append(orderFromRow(side, row.toObject()));
    return list;
}

// The procedure's customer id (text) or none (null); any other answer is a type error.
QCoro::Task<std::optional<QString>> callReturningCustomer(supabase::Client &client, QString procedure,
                                                          QJsonObject params)
{
    const QJsonValue result = co_await client.rpc(procedure, params);
    if (result.isNull() || result.isUndefined())
        co_return std::nullopt;
    // Null is a valid answer meaning no customer, but a number, a boolean or an object breaks the
    // contract. Throwing keeps it from being mistaken for an order without a customer.
    if (!result.isString())
        throw TypeError(procedure + u" answered neither text nor null"_s);
    co_return result.toString();
}

QJsonObject statusColumn(OrderStatus status)
{
    return QJsonObject{{u"status"_s, orderStatusName(status)}};
}

// An empty note is sent as null, so "no note" has one form for both placing and editing.
QJsonValue noteValue(const QString &note)
{
    return note.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(note);
}

// Whether a read failed because the lines' photo embed is refused: the products are not
// readable (42501) or not related (PGRST200). Other failures, the network's included, stand.
bool photoEmbedRefused(const supabase::PostgrestException &error)
{
    return error.code == "42501"_L1 || error.code == "PGRST200"_L1;
}

// The rows of a read; read again without the lines' photos when that embed is refused.
QCoro::Task<QJsonArray> rowsWithPhotoFallback(std::function<supabase::QueryBuilder(bool)> query)
{
    // The query is passed as a builder function because the second read needs other columns and
    // must be built afresh. The function is called with true first, and with false only after a
    // refusal, so a read costs two requests at most.
    try {
        co_return (co_await query(true).execute()).data.toArray();
    } catch (const supabase::PostgrestException &error) {
        if (!photoEmbedRefused(error))
            throw;
    }
    // This read stands after the handler and not in it because C++ does not allow co_await inside
    // a catch block. Its own failure is not caught and reaches the caller.
    co_return (co_await query(false).execute()).data.toArray();
}

} // namespace

OrdersRepository::OrdersRepository(supabase::Client &client) : m_client(&client) {}

QCoro::Task<QList<OrderModel>> OrdersRepository::list(Side side, QString callerId, bool history) const
{
    supabase::Client &client = *m_client;
    // Capturing by reference is sound here because this coroutine awaits the reads to their end,
    // so its parameters outlive the lambda.
    const auto query = [&](bool withPhotos) {
        supabase::QueryBuilder builder =
            client.from(kOrders).select(columns(side, withPhotos)).eq(callerColumn(side), callerId);
        // History is sorted by the last change, so an old order completed just now comes first.
        // The current list keeps the order of creation, and it leaves out archived orders but not
        // finished ones.
        if (history) {
            builder.in(u"status"_s, statusValues(kFinishedStatuses))
                .order(u"updated_at"_s, backend_values::descending());
        } else {
            builder.eq(u"is_archived"_s, false).order(u"created_at"_s, backend_values::descending());
        }
        return builder;
    };
    // The customer's current orders are read once; other lists are read again without photos
    // when their embed is refused, the lines alone still make the list.
    if (side == Side::Customer && !history)
        co_return ordersFromRows(side, (co_await query(true).execute()).data.toArray());
    co_return ordersFromRows(side, co_await rowsWithPhotoFallback(query));
}

namespace {

// Named, not "not finished": the live orders' index is limited to them.
const QStringList kShopLiveStatuses =
    statusNames({OrderStatus::Pending, OrderStatus::Accepted, OrderStatus::Preparing, OrderStatus::Ready});

} // namespace

QCoro::Task<QList<OrderModel>> OrdersRepository::shopLive(QString shopId, QDateTime dayStart) const
{
    // No cursor and a limit of 0 ask for everything in one read. The page's cursor is then unset,
    // so dropping it loses nothing.
    co_return (co_await shopLivePage(std::move(shopId), std::move(dayStart), std::nullopt, 0)).orders;
}

QCoro::Task<OrdersRepository::OrdersPage> OrdersRepository::shopLivePage(QString shopId, QDateTime dayStart,
                                                                         std::optional<PageCursor> after,
                                                                         int limit) const
{
    supabase::Client *client = m_client;
    // Inside an or_ text the commas, dots, colons and brackets are syntax, so a timestamp must be
    // quoted there. Values handed to eq() or lte() are passed as they are.
    const QString since = supabase::QueryBuilder::quote(backend_values::isoLocal(dayStart));
    // Copies are captured, and the client as a local pointer, so the lambda does not depend on
    // this object.
    const QJsonArray rows = co_await rowsWithPhotoFallback([=](bool withPhotos) {
        supabase::QueryBuilder builder = client->from(kOrders).select(columns(Side::Shop, withPhotos));
        // Takes open orders of whatever age, plus those created since the day's start in whatever
        // status. An order from last week still being prepared is listed, one completed today is
        // too, and one completed last week is not. Archived orders are left out in each case.
        builder.eq(u"shop_id"_s, shopId)
            .eq(u"is_archived"_s, false)
            .or_(u"status.in.(%1),created_at.gte.%2"_s.arg(kShopLiveStatuses.join(u','), since));
        if (after) {
            // As the history's pages: the bound lets the scan start at the cursor, the pair drops ties.
            const QString at = supabase::QueryBuilder::quote(after->createdAt);
            // Example with a cursor at time T and id "b": an order older than T passes. At T
            // itself, id "a" passes as it is less than "b", while "b" and "c" were on earlier
            // pages and are dropped. This is a second or_ group, and it must hold together with
            // the status one above.
            builder.lte(u"created_at"_s, after->createdAt)
                .or_(u"created_at.lt.%1,id.lt.%2"_s.arg(at, supabase::QueryBuilder::quote(after->id)));
        }
        // The cursor's comparisons rely on this exact order, both keys descending. Without the id,
        // orders created at the same instant could be repeated or lost between pages.
        builder.order(u"created_at"_s, backend_values::descending()).order(u"id"_s, {.ascending = false});
        if (limit > 0)
            builder.limit(limit);
        return builder;
    });
    OrdersPage page;
    page.orders = ordersFromRows(Side::Shop, rows);
    // The cursor is built from the raw rows, not the parsed models, and only when a limit was set.
    // An unlimited read has no next page.
    if (limit > 0)
        page.next = PageCursor::after(rows, limit);
    co_return page;
}

QCoro::Task<std::optional<OrderModel>> OrdersRepository::shopFindByReference(QString shopId,
                                                                             QString reference) const
{
    // Exactly eight hexadecimal digits, letters in upper case. Lower case or a shorter text is
    // answered with none, without a request.
    static const QRegularExpression hex8(u"^[0-9A-F]{8}$"_s);
    if (!hex8.match(reference).hasMatch())
        co_return std::nullopt;
    // The ids that start with those digits lie between these two: a range of the primary key.
    const QString low = reference.toLower() + u"-0000-0000-0000-000000000000"_s;
    // Reference 1A2B3C4D searches from 1a2b3c4d-0000-0000-0000-000000000000 to
    // 1a2b3c4d-ffff-ffff-ffff-ffffffffffff, both ends included.
    const QString high = reference.toLower() + u"-ffff-ffff-ffff-ffffffffffff"_s;
    // Eight digits are not the whole id, so two orders of a shop can share them. The newest is
    // then the one answered.
    const supabase::PostgrestResponse response = co_await m_client->from(kOrders)
                                                     .select(columns(Side::Shop, true))
                                                     .eq(u"shop_id"_s, shopId)
                                                     .gte(u"id"_s, low)
                                                     .lte(u"id"_s, high)
                                                     .order(u"created_at"_s, {.ascending = false})
                                                     .limit(1)
                                                     .execute();
    const QJsonArray rows = response.data.toArray();
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return orderFromRow(Side::Shop, rows.first().toObject());
}

QCoro::Task<QList<OrderModel>> OrdersRepository::shopFindMany(QString shopId, QStringList ids) const
{
    supabase::Client *client = m_client;
    const QJsonArray rows = co_await rowsWithPhotoFallback([=](bool withPhotos) {
        supabase::QueryBuilder builder = client->from(kOrders).select(columns(Side::Shop, withPhotos));
        // No order is requested and ids that match nothing in this shop are just missing, so
        // results must be matched by id and not by position.
        builder.eq(u"shop_id"_s, shopId).in(u"id"_s, QVariantList(ids.begin(), ids.end()));
        return builder;
    });
    co_return ordersFromRows(Side::Shop, rows);
}

QCoro::Task<OrdersRepository::OrdersPage>
OrdersRepository::shopHistoryPage(QString shopId, std::optional<QDateTime> from, std::optional<QDateTime> to,
                                  std::optional<PageCursor> after, int limit) const
{
    supabase::Client *client = m_client;
    const QJsonArray rows = co_await rowsWithPhotoFallback([=](bool withPhotos) {
        supabase::QueryBuilder builder = client->from(kOrders).select(columns(Side::Shop, withPhotos));
        // Pages by creation time, unlike the history in list(), which sorts by the last change.
        // The creation time never moves when an order is updated, so the cursor keeps its place
        // between pages.
        builder.eq(u"shop_id"_s, shopId).in(u"status"_s, statusValues(kFinishedStatuses));
        // Each bound is optional and includes its own instant. They stay in force beside the
        // cursor, so the same span must be passed for every page.
        if (from)
            builder.gte(u"created_at"_s, backend_values::isoLocal(*from));
        if (to)
            builder.lte(u"created_at"_s, backend_values::isoLocal(*to));
        if (after) {
            // The bound alone lets the index scan start at the cursor; the pair drops its ties.
            const QString at = supabase::QueryBuilder::quote(after->createdAt);
            builder.lte(u"created_at"_s, after->createdAt)
                .or_(u"created_at.lt.%1,id.lt.%2"_s.arg(at, supabase::QueryBuilder::quote(after->id)));
        }
        // A limit is always applied here; 0 does not mean "everything" as it does in
        // shopLivePage().
        builder.order(u"created_at"_s, {.ascending = false})
            .order(u"id"_s, {.ascending = false})
            .limit(limit);
        return builder;
    });
    OrdersPage page;
    page.orders = ordersFromRows(Side::Shop, rows);
    page.next = PageCursor::after(rows, limit);
    co_return page;
}

QCoro::Task<Decimal> OrdersRepository::shopCompletedTotal(std::optional<QDateTime> from,
                                                          std::optional<QDateTime> to) const
{
    // An open bound is sent as an explicit null and not left out, so the procedure always receives
    // both parameters.
    const auto bound = [](const std::optional<QDateTime> &time) {
        return time ? QJsonValue(backend_values::isoLocal(*time)) : QJsonValue();
    };
    const QJsonValue total = co_await m_client->rpc(u"shop_completed_orders_total"_s,
                                                    {{u"p_start"_s, bound(from)}, {u"p_end"_s, bound(to)}});
    // The total is expected as text so that it becomes a decimal without passing through a double.
    // The text "12.50" is parsed, while a JSON number 12.5, a null or unreadable text throws.
    const std::optional<Decimal> value = total.isString() ? Decimal::parse(total.toString()) : std::nullopt;
    if (!value)
        throw TypeError(u"shop_completed_orders_total answered no number"_s);
    co_return *value;
}

QCoro::Task<QList<int>> OrdersRepository::shopOrderCounts(QList<std::pair<QDateTime, QDateTime>> spans) const
{
    co_return co_await repo::countsPerSpan(m_client, u"shop_order_counts"_s, std::move(spans));
}

QCoro::Task<QList<std::pair<QString, QDateTime>>> OrdersRepository::shopPreparingDue(QString shopId,
                                                                                     int limit) const
{
    // Orders without a deadline are excluded by the query, as each pair needs a time to carry.
    // With the earliest deadline first, the limit cuts off those due last.
    const supabase::PostgrestResponse response = co_await m_client->from(kOrders)
                                                     .select(u"id, prep_deadline"_s)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .eq(u"is_archived"_s, false)
                                                     .eq(u"status"_s, u"preparing"_s)
                                                     .filter(u"prep_deadline"_s, u"not.is"_s, u"null"_s)
                                                     .order(u"prep_deadline"_s, {.ascending = true})
                                                     .limit(limit)
                                                     .execute();
    QList<std::pair<QString, QDateTime>> due;
    for (const QJsonValue &value : response.data.toArray()) {
        const JsonReader r(value.toObject(), "preparing order");
        due.append({r.text("id"), r.timestamp("prep_deadline")});
    }
    co_return due;
}

QCoro::Task<std::optional<OrderModel>> OrdersRepository::find(Side side, QString callerId,
                                                              QString orderId) const
{
    // What is no order id names no order: not asked, as the backend would refuse the text.
    static const QRegularExpression uuid(u"^[0-9a-fA-F]{8}(-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}$"_s);
    // Unlike the shop's short reference, the id must be whole, and either letter case is accepted.
    if (!uuid.match(orderId).hasMatch())
        co_return std::nullopt;
    // Matching the caller's column as well makes someone else's order look the same as one that
    // does not exist. maybeSingle() lets no match be a normal answer, which the object test below
    // turns into none.
    const supabase::PostgrestResponse response = co_await m_client->from(kOrders)
                                                     .select(columns(side, true))
                                                     .eq(u"id"_s, orderId)
                                                     .eq(callerColumn(side), callerId)
                                                     .maybeSingle()
                                                     .execute();
    if (!response.data.isObject())
        co_return std::nullopt;
    co_return orderFromRow(side, response.data.toObject());
}

QCoro::Task<std::optional<QString>> OrdersRepository::newestId(Side side, QString callerId,
                                                               QString status) const
{
    // Only the id is read, so this is a light way to see whether a newer order in that status has
    // appeared.
    const supabase::PostgrestResponse response = co_await m_client->from(kOrders)
                                                     .select(u"id"_s)
                                                     .eq(callerColumn(side), callerId)
                                                     .eq(u"status"_s, status)
                                                     .order(u"created_at"_s, {.ascending = false})
                                                     .limit(1)
                                                     .execute();
    const QJsonArray rows = response.data.toArray();
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first().toObject().value(u"id"_s).toString();
}

QCoro::Task<QList<QDateTime>> OrdersRepository::creationTimes(Side side, QString callerId, QDateTime from,
                                                              QDateTime to) const
{
    // Both ends are included, so an order created exactly on a bound shared by two neighbouring
    // spans is returned for both. The times come in no set order.
    const supabase::PostgrestResponse response = co_await m_client->from(kOrders)
                                                     .select(u"created_at"_s)
                                                     .eq(callerColumn(side), callerId)
                                                     .gte(u"created_at"_s, backend_values::isoLocal(from))
                                                     .lte(u"created_at"_s, backend_values::isoLocal(to))
                                                     .execute();
    QList<QDateTime> times;
    for (const QJsonValue &row : response.data.toArray()) {
        const QJsonValue created = row.toObject().value(u"created_at"_s);
        const QDateTime at = QDateTime::fromString(created.toString(), Qt::ISODateWithMs);
        // A row whose time cannot be read is skipped and the rest still count, so the list can be
        // shorter than the number of rows.
        if (created.isString() && at.isValid())
            times.append(at);
    }
    co_return times;
}

QCoro::Task<std::optional<QString>> OrdersRepository::accept(QString orderId, int prepMinutes) const
{
    // Hands back the helper's task without being a coroutine itself. The arguments are already
    // copied into the parameters by then, but the client is passed by reference and must outlive
    // the task.
    return callReturningCustomer(*m_client, u"accept_order"_s,
                                 {{u"p_order_id"_s, orderId}, {u"p_prep_minutes"_s, prepMinutes}});
}

QCoro::Task<std::optional<QString>> OrdersRepository::reject(QString orderId, QString reason) const
{
    return callReturningCustomer(*m_client, u"reject_order"_s,
                                 {{u"p_order_id"_s, orderId}, {u"p_reason"_s, reason}});
}

QCoro::Task<std::optional<QString>> OrdersRepository::shopReturn(QString orderId, QString reason) const
{
    return callReturningCustomer(*m_client, u"shop_return_order"_s,
                                 {{u"p_order_id"_s, orderId}, {u"p_reason"_s, reason}});
}

QCoro::Task<std::optional<QString>> OrdersRepository::markReady(QString shopId, QString orderId) const
{
    // Only a preparing order of this shop moves, and the moved row names its customer.
    const supabase::PostgrestResponse response = co_await m_client->from(kOrders)
                                                     .update(statusColumn(OrderStatus::Ready))
                                                     .eq(u"id"_s, orderId)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .eq(u"status"_s, orderStatusName(OrderStatus::Preparing))
                                                     .select(u"customer_id"_s)
                                                     .execute();
    const QJsonArray moved = response.data.toArray();
    // The status test is part of the update, so checking and moving are one step. Calling it twice
    // moves the order once: the second call finds it ready, matches no row and answers none, which
    // keeps the caller from telling the customer again.
    if (moved.isEmpty())
        co_return std::nullopt;
    co_return moved.first().toObject().value(u"customer_id"_s).toString();
}

QCoro::Task<> OrdersRepository::offlineReturn(QString orderId) const
{
    co_await m_client->rpc(u"offline_return_order"_s, QJsonObject{{u"p_order_id"_s, orderId}});
}

// Records a sale made at the shop and answers the procedure's text. Without a customer
// p_customer_id is sent as null. The debt amount is sent for every payment kind and is not
// compared with the items here.
QCoro::Task<QString> OrdersRepository::posSale(QString shopId, std::optional<QString> customerId,
                                               QList<OrderLine> items, SalePayment paymentKind,
                                               Decimal debtAmount, QUuid requestKey) const
{
    QJsonObject args{{u"p_shop_id"_s, shopId},
                     {u"p_customer_id"_s, customerId ? QJsonValue(*customerId) : QJsonValue()},
                     {u"p_items"_s, orderLinesJson(items)},
                     {u"p_payment_kind"_s, salePaymentName(paymentKind)},
                     {u"p_debt_amount"_s, JsonReader::toJson(debtAmount)}};
    // The key comes from the caller and none is made here, so a repeated attempt carries the same
    // key only if the caller kept it.
    RequestKey::addTo(args, requestKey);
    const QJsonValue result = co_await m_client->rpc(u"pos_sale"_s, args);
    if (!result.isString())
        throw TypeError(u"pos_sale answered no text"_s);
    co_return result.toString();
}

QCoro::Task<> OrdersRepository::offlineSale(QString offlineCustomerId, QList<OrderLine> items,
                                            SalePayment paymentKind, Decimal debtAmount,
                                            QUuid requestKey) const
{
    // No shop is named here, unlike in posSale(): the offline customer's id is all the procedure
    // gets to tell whose book is meant. Its answer is not read, so only a failed call is noticed.
    QJsonObject args{{u"p_offline_customer_id"_s, offlineCustomerId},
                     {u"p_items"_s, orderLinesJson(items)},
                     {u"p_payment_kind"_s, salePaymentName(paymentKind)},
                     {u"p_debt_amount"_s, JsonReader::toJson(debtAmount)}};
    RequestKey::addTo(args, requestKey);
    co_await m_client->rpc(u"offline_sale"_s, args);
}

QCoro::Task<QString> OrdersRepository::place(QString shopId, QList<OrderLine> items, QString note,
                                             SalePayment paymentKind, QUuid requestKey) const
{
    // Carries no debt amount, unlike the two sales above. A debt for an order is sent separately,
    // by recordPurchaseDebt().
    QJsonObject args{{u"p_shop_id"_s, shopId},
                     {u"p_items"_s, orderLinesJson(items)},
                     {u"p_note"_s, noteValue(note)},
                     {u"p_payment_kind"_s, salePaymentName(paymentKind)}};
    RequestKey::addTo(args, requestKey);
    const QJsonValue orderId = co_await m_client->rpc(u"place_order"_s, args);
    // The caller needs the new id, so an answer without one is an error and not an empty id.
    if (!orderId.isString())
        throw TypeError(u"place_order answered no order id"_s);
    co_return orderId.toString();
}

QCoro::Task<bool> OrdersRepository::isPending(QString customerId, QString orderId) const
{
    const supabase::PostgrestResponse response = co_await m_client->from(kOrders)
                                                     .select(u"status"_s)
                                                     .eq(u"id"_s, orderId)
                                                     .eq(u"customer_id"_s, customerId)
                                                     .maybeSingle()
                                                     .execute();
    // The answer holds only for the moment of the read: the shop may accept the order right after
    // it. cancelPending() therefore does not rely on it and tests the status in its own update.
    co_return parseOrderStatus(response.data.toObject().value(u"status"_s).toString()) ==
        OrderStatus::Pending;
}

QCoro::Task<> OrdersRepository::recordPurchaseDebt(QString orderId, Decimal amount) const
{
    co_await m_client->rpc(u"record_purchase_debt"_s,
                           {{u"p_order_id"_s, orderId}, {u"p_amount"_s, JsonReader::toJson(amount)}});
}

QCoro::Task<> OrdersRepository::edit(QString orderId, QList<OrderLine> items, QString note) const
{
    // The whole list of lines and the note are sent, not just what changed. An empty note goes as
    // null, so a caller who wants to keep the note must pass it again.
    co_await m_client->rpc(
        u"edit_order"_s,
        {{u"p_order_id"_s, orderId}, {u"p_items"_s, orderLinesJson(items)}, {u"p_note"_s, noteValue(note)}});
}

QCoro::Task<> OrdersRepository::cancelPending(QString customerId, QString orderId) const
{
    // Cancels only while the order is still pending and belongs to this customer. If the shop
    // accepted it first, no row matches and the call ends without an error, so a caller who must
    // know the outcome has to read the order again.
    co_await m_client->from(kOrders)
        .update(statusColumn(OrderStatus::Cancelled))
        .eq(u"id"_s, orderId)
        .eq(u"customer_id"_s, customerId)
        .eq(u"status"_s, orderStatusName(OrderStatus::Pending))
        .execute();
}

QCoro::Task<std::optional<QString>> OrdersRepository::confirmDelivery(QString orderId) const
{
    const QJsonValue shopId = co_await m_client->rpc(u"confirm_delivery"_s, {{u"p_order_id"_s, orderId}});
    // Here the answer is the shop's id, and whatever is not text counts as none.
    // callReturningCustomer() is stricter and throws on anything but text or null.
    if (!shopId.isString())
        co_return std::nullopt;
    co_return shopId.toString();
}

LiveTable OrdersRepository::shopLive(const QString &shopId)
{
    // Follows all events, as new orders reach the shop from outside and deletions must be seen
    // too. decodeShopChange() handles what arrives.
    return LiveTable::where(u"shop-orders-"_s + shopId, kOrders, u"*"_s, u"shop_id"_s, shopId);
}

LiveTable OrdersRepository::customerLive(const QString &customerId)
{
    // New orders come from the customer's own operations, which reload: updates only.
    return LiveTable::where(u"customer-orders-"_s + customerId, kOrders, u"UPDATE"_s, u"customer_id"_s,
                            customerId);
}

std::optional<OrderChange> OrdersRepository::decodeShopChange(const supabase::PostgresChangePayload &change)
{
    const bool deleted = change.eventType == "DELETE"_L1;
    // A deleted row is described only by its old record, the others by the new one.
    const QJsonObject &row = deleted ? change.oldRecord : change.newRecord;
    const QString id = row.value(u"id"_s).toString();
    if (id.isEmpty())
        return std::nullopt;
    // A missing is_archived reads as false. An old record may hold little more than the key, so
    // for a deletion the deleted flag is the one to go by.
    return OrderChange{id, deleted, row.value(u"is_archived"_s).toBool()};
}

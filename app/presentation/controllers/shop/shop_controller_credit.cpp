// App customers' credit books. A procedure that succeeded is done: the reload after it cannot fail
// the operation and the customer is told regardless.
#include "presentation/controllers/shop/shop_controller.h"

#include "data/models/order_item_model.h"

#include "core/services/notification_catalogue.h"
#include "core/services/supabase_service.h"
#include "core/utils/request_key.h"
#include "presentation/controllers/common/await_all.h"
#include "presentation/controllers/notifications/notification_controller.h"

#include "kit/clock.h"
#include "kit/spawn.h"

#include "supabase/client.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Opens, changes and closes customers' credit and records their debts and payments, partly through
// backend procedures and partly through direct table writes. The decisions on requests work from
// the loaded creditRequests list: they find or drop entries there so that the screens follow
// without a new read. An operation takes the shop id before it suspends, writes, then updates
// local state and sends its notification in the background. The history reads at the end share
// customerRows, which filters on both shop and customer.
supabase::Client &client()
{
    return SupabaseService::instance().client();
}

// Not awaited: the caller goes on at once, and the notification's outcome does not become the
// operation's.
void send(NotificationMessage message)
{
    kit::spawn(NotificationController::send(std::move(message)), "credit book notification");
}

// creditRequests holds both kinds in one list. Only "close" counts as closing; a missing or
// different kind is taken as a request to open credit.
bool isClosing(const QVariantMap &request)
{
    return request.value(u"kind"_s).toString() == u"close"_s;
}

// An explicit null keeps the key in the JSON, so an update clears the column instead of leaving
// its old value. A date goes out as ISO text, such as 2030-03-09.
QJsonValue dateOrNull(const std::optional<QDate> &date)
{
    return date ? QJsonValue(date->toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null);
}

QJsonValue textOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// PostgreSQL puts nulls first in a descending order unless told otherwise; nullsFirst = false
// keeps rows without a date at the end.
supabase::OrderOptions newestFirst()
{
    supabase::OrderOptions options;
    options.ascending = false;
    options.nullsFirst = false;
    return options;
}

// The pair's rows of `table`, newest first.
QCoro::Task<QJsonArray> customerRows(QString table, QString columns, QString shopId, QString customerId)
{
    const supabase::PostgrestResponse response = co_await client()
                                                     .from(table)
                                                     .select(columns)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .eq(u"customer_id"_s, customerId)
                                                     .order(u"created_at"_s, newestFirst())
                                                     .execute();
    // toArray() gives an empty array when the answer is not an array, so callers simply loop over
    // nothing.
    co_return response.data.toArray();
}

} // namespace

// Searches only the loaded list, without asking the backend: a request that arrived after the last
// load is not found. The first match wins, and requests to close are passed over.
std::optional<QString> ShopController::pendingCreditRequestId(const QString &customerId) const
{
    for (const QVariantMap &request : creditRequests()) {
        if (request.value(u"customer_id"_s).toString() == customerId && !isClosing(request))
            return request.value(u"id"_s).toString();
    }
    return std::nullopt;
}

bool ShopController::hasPendingCreditRequest(const QString &customerId) const
{
    return pendingCreditRequestId(customerId).has_value();
}

// The counterpart for requests to close; it hands back the whole row rather than just its id.
std::optional<QVariantMap> ShopController::pendingCloseRequest(const QString &customerId) const
{
    for (const QVariantMap &request : creditRequests()) {
        if (request.value(u"customer_id"_s).toString() == customerId && isClosing(request))
            return request;
    }
    return std::nullopt;
}

bool ShopController::hasPendingCloseRequest(const QString &customerId) const
{
    return pendingCloseRequest(customerId).has_value();
}

// Touches the local list only. `closing` picks the kind to remove, so answering a request to open
// credit leaves the same customer's request to close in place, and the other way round.
void ShopController::dropCreditRequests(const QString &customerId, bool closing)
{
    creditRequests.update([&](QList<QVariantMap> &list) {
        list.removeIf([&](const QVariantMap &request) {
            return request.value(u"customer_id"_s).toString() == customerId && isClosing(request) == closing;
        });
    });
}

QCoro::Task<> ShopController::approveCreditRequest(QString customerId, double limit,
                                                   std::optional<QDate> expiry)
{
    // Looked up before anything is sent: without a loaded request the task fails with "no_request"
    // and the backend is not called.
    const std::optional<QString> requestId = pendingCreditRequestId(customerId);
    if (!requestId)
        throw std::runtime_error("no_request");
    const QString shopId = _shopId();
    QPointer<ShopController> self(this);
    co_await client().rpc(
        u"approve_credit_request"_s,
        {{u"p_request_id"_s, *requestId}, {u"p_limit"_s, limit}, {u"p_expiry"_s, dateOrNull(expiry)}});
    if (!self)
        co_return;
    // Dropped at once, so hasPendingCreditRequest turns false without waiting for the requests to
    // be read again.
    self->dropCreditRequests(customerId, false);
    send(notification_catalogue::creditOpened(customerId, shopId, self->shopName()));
    // The approval is already stored; a failing reload of the clients must not make it look
    // refused.
    co_await roles::awaitAllSettled(roles::taskList(self->loadClients()));
}

// Needs a loaded request, as the approval does. Here the customer is told even if the controller
// was destroyed during the call, only with an empty shop name.
QCoro::Task<> ShopController::rejectCreditRequest(QString customerId)
{
    const std::optional<QString> requestId = pendingCreditRequestId(customerId);
    if (!requestId)
        throw std::runtime_error("no_request");
    _shopId();
    QPointer<ShopController> self(this);
    co_await client().rpc(u"reject_credit_request"_s, {{u"p_request_id"_s, *requestId}});
    const QString name = self ? self->shopName() : QString();
    if (self)
        self->dropCreditRequests(customerId, false);
    send(notification_catalogue::creditRejected(customerId, name));
}

// Answers a request to close by updating its row directly. The filter on "pending" keeps an answer
// given earlier, and its resolved_at, from being overwritten. Only a rejection sends a
// notification from here.
QCoro::Task<> ShopController::resolveCloseRequest(QString customerId, bool approve)
{
    const QString shopId = _shopId();
    QPointer<ShopController> self(this);
    co_await client()
        .from(u"credit_requests"_s)
        .update(QJsonObject{{u"status"_s, approve ? u"approved"_s : u"rejected"_s},
                            {u"resolved_at"_s, isoLocal(kit::Clock::current().now())}})
        .eq(u"shop_id"_s, shopId)
        .eq(u"customer_id"_s, customerId)
        .eq(u"kind"_s, u"close"_s)
        .eq(u"status"_s, u"pending"_s)
        .execute();
    const QString name = self ? self->shopName() : QString();
    if (self)
        self->dropCreditRequests(customerId, true);
    // Told even when no row matched: the shop's answer is what the customer waits for.
    if (!approve)
        send(notification_catalogue::closeLedgerRejected(customerId, shopId, name));
}

// Sends the notification before the reload and regardless of whether the controller still exists,
// because the message needs only the two ids.
QCoro::Task<> ShopController::disableCredit(QString customerId)
{
    const QString shopId = _shopId();
    QPointer<ShopController> self(this);
    co_await client().rpc(u"disable_credit"_s, {{u"p_customer_id"_s, customerId}, {u"p_zero"_s, false}});
    send(notification_catalogue::creditDisabled(customerId, shopId));
    if (self)
        co_await roles::awaitAllSettled(roles::taskList(self->loadClients()));
}

// Writes the three credit columns in one update, then logs one event for each setting that differs
// from the client as loaded before. Raising a limit from 5000 to 7500 with credit already enabled
// and the expiry unchanged logs only credit_limit_changed, described as "7500 UM".
QCoro::Task<> ShopController::updateCreditSettings(QString customerId, double limit,
                                                   std::optional<QDate> expiry)
{
    const QString shopId = _shopId();
    // A copy, taken before the first suspension: the clients list can be replaced while the update
    // runs, and the comparison needs the old values.
    std::optional<ShopCustomerModel> previous;
    for (const ShopCustomerModel &member : clients()) {
        if (member.customerId() == customerId) {
            previous = member;
            break;
        }
    }
    QPointer<ShopController> self(this);
    co_await client()
        .from(u"shop_customers"_s)
        .update(QJsonObject{{u"credit_enabled"_s, true},
                            {u"credit_limit"_s, limit},
                            {u"credit_expiry"_s, dateOrNull(expiry)}})
        .eq(u"shop_id"_s, shopId)
        .eq(u"customer_id"_s, customerId)
        .execute();
    // A customer not found in the loaded list has no old values, so both the enabling and the
    // limit are logged as changes.
    if (!previous || !previous->creditEnabled())
        co_await logCustomerEvent(customerId, u"credit_enabled"_s);
    if (!previous || previous->creditLimit() != limit) {
        // The log shows whole units, with halves rounded away from zero: 1500.5 becomes "1501 UM".
        // The column itself keeps the exact limit.
        co_await logCustomerEvent(customerId, u"credit_limit_changed"_s,
                                  QString::number(qint64(std::round(limit))) + u" UM"_s);
    }
    // Both sides are compared as text, with empty standing for no expiry. None before and none now
    // therefore logs nothing, while taking an expiry away logs "-".
    const QString newExpiry = expiry ? expiry->toString(Qt::ISODate) : QString();
    const QString oldExpiry =
        previous && previous->creditExpiry() ? dateOnly(*previous->creditExpiry()) : QString();
    if (newExpiry != oldExpiry)
        co_await logCustomerEvent(customerId, u"credit_expiry_changed"_s, expiry ? newExpiry : u"-"_s);
    if (self)
        co_await self->loadClients();
}

// Appends one row to the customer's log, the table getCustomerLogs reads. Without a description
// the column is sent as null, not as empty text.
QCoro::Task<> ShopController::logCustomerEvent(QString customerId, QString type,
                                               std::optional<QString> description)
{
    const QString shopId = _shopId();
    co_await client()
        .from(u"customer_logs"_s)
        .insert(QJsonObject{{u"shop_id"_s, shopId},
                            {u"customer_id"_s, customerId},
                            {u"type"_s, type},
                            {u"description"_s, textOrNull(description)}})
        .execute();
}

// Inserts into debt_requests, not into the debts table that getClientDebts reads, and tells the
// customer about the request. No local list is changed.
QCoro::Task<> ShopController::addDebt(QString customerId, double amount, std::optional<QString> description)
{
    const QString shopId = _shopId();
    QPointer<ShopController> self(this);
    co_await client()
        .from(u"debt_requests"_s)
        .insert(QJsonObject{{u"shop_id"_s, shopId},
                            {u"customer_id"_s, customerId},
                            {u"amount"_s, amount},
                            {u"description"_s, textOrNull(description)}})
        .execute();
    send(notification_catalogue::debtRequest(customerId, self ? self->shopName() : QString(), amount));
}

// Leaves the split of the payment to the settle_debt procedure, whose answer is the amount it
// deducted. The caller supplies the request key, which travels with the other arguments.
QCoro::Task<> ShopController::recordManualPayment(QString customerId, double amount,
                                                  std::optional<QString> description, QUuid requestKey)
{
    _shopId();
    QJsonObject args{{u"p_customer_id"_s, customerId},
                     {u"p_amount"_s, amount},
                     {u"p_description"_s, textOrNull(description)}};
    RequestKey::addTo(args, requestKey);
    const QJsonValue result = co_await client().rpc(u"settle_debt"_s, args);
    // The customer is told the amount answered, not the amount entered: an answer of 300 to a
    // payment of 500 announces 300. Zero or an answer that is not a number sends nothing.
    const double deducted = result.isDouble() ? result.toDouble() : 0.0;
    if (deducted > 0)
        send(notification_catalogue::debtDeducted(customerId, deducted));
}

// Goes to the backend on each call and keeps nothing in the controller; the rows stay newest
// first. A failed read reaches the caller as an exception.
QCoro::Task<QList<DebtModel>> ShopController::getClientDebts(QString customerId)
{
    const QString shopId = _shopId();
    QList<DebtModel> list;
    const QJsonArray rows = co_await customerRows(u"debts"_s, u"*"_s, shopId, customerId);
    for (const QJsonValue &row : rows)
        list.append(DebtModel::fromMap(row.toObject()));
    co_return list;
}

QCoro::Task<QList<PaymentProofModel>> ShopController::getCustomerPayments(QString customerId)
{
    const QString shopId = _shopId();
    QList<PaymentProofModel> list;
    const QJsonArray rows = co_await customerRows(u"payment_proofs"_s, u"*"_s, shopId, customerId);
    for (const QJsonValue &row : rows)
        list.append(PaymentProofModel::fromMap(row.toObject()));
    co_return list;
}

QCoro::Task<QList<QVariantMap>> ShopController::getCustomerLogs(QString customerId)
{
    const QString shopId = _shopId();
    QList<QVariantMap> list;
    const QJsonArray rows = co_await customerRows(u"customer_logs"_s, u"*"_s, shopId, customerId);
    for (const QJsonValue &row : rows)
        list.append(row.toObject().toVariantMap());
    co_return list;
}

// Unlike the other history reads, this one turns every failure into an empty list, so its caller
// cannot tell a failed read from a customer without orders.
QCoro::Task<QList<OrderModel>> ShopController::getCustomerOrders(QString customerId)
{
    try {
        const QString shopId = _shopId();
        QList<OrderModel> list;
        // The nested order_items(...) makes PostgREST return each order's lines inside its row, so
        // no second query per order is needed.
        const QString columns = u"*, order_items(%1)"_s.arg(OrderItemModel::columns());
        const QJsonArray rows = co_await customerRows(u"orders"_s, columns, shopId, customerId);
        for (const QJsonValue &row : rows)
            list.append(OrderModel::fromMap(row.toObject()));
        co_return list;
    } catch (...) {
        co_return QList<OrderModel>{};
    }
}

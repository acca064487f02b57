/*
 * Turns the app's credit book operations into calls on one shared backend client. Plain row reads,
 * inserts and updates go to the tables directly, while others go through named procedures. Two row
 * readers in the anonymous namespace serve most lists: one for a shop-customer pair, one for a
 * customer across shops; the methods then turn their JSON rows into models. Changes to a pending
 * proof count the rows sent back to learn whether the proof was still open. The feed methods only
 * describe what a live list follows, and decodeDebtChange reads what the shop's debt feed
 * delivers.
 */
#include "data/repositories/credit_books_repository.h"

#include "data/models/json_reader.h"
#include "data/models/ledger_balance.h"
#include "data/models/order_item_model.h"
#include "data/refusal.h"
#include "data/repositories/row_helpers.h"

#include "core/services/type_error.h"
#include "core/utils/request_key.h"
#include "data/repositories/backend_values.h"

#include "supabase/client.h"
#include "supabase/errors.h"
#include "supabase/postgrest.h"
#include "supabase/realtime.h"

#include <QHash>
#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

// Several of these names serve both a query and a live feed, so a list and the feed that refreshes
// it stay on the same table when a name changes here.
const QString kDebtsTable = u"debts"_s;
const QString kDebtRequestsTable = u"debt_requests"_s;
const QString kCreditRequestsTable = u"credit_requests"_s;
const QString kCustomerLogsTable = u"customer_logs"_s;
const QString kPaymentProofsTable = u"payment_proofs"_s;
// The "!shop_id" hint tells PostgREST which foreign key to follow to shops. The shop arrives as an
// object nested in each row, which repo::withShopName handles before a model reads the row.
const QString kCreditShopNameEmbed = u"*, shops!shop_id(shop_name)"_s;

// The pair's rows of `table`, newest first.
QCoro::Task<QJsonArray> creditCustomerRows(supabase::Client *client, QString table, QString columns,
                                           QString shopId, QString customerId)
{
    // The strings are taken by value because a coroutine keeps its own copies across the co_await;
    // references to a caller's temporaries could be gone by the time the query is sent or
    // answered.
    const supabase::PostgrestResponse response = co_await client->from(table)
                                                     .select(columns)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .eq(u"customer_id"_s, customerId)
                                                     .order(u"created_at"_s, backend_values::descending())
                                                     .execute();
    // An answer that is not an array becomes an empty list here, so the callers' loops need no
    // check of their own.
    co_return response.data.toArray();
}

// The signed-in customer's rows of `table` with their shops' names, newest first.
QCoro::Task<QJsonArray> myCreditRows(supabase::Client *client, QString table, QString customerId,
                                     bool pendingOnly)
{
    // The query is kept in a variable because the status condition is optional. The results of the
    // chained calls are dropped, so this relies on the builder changing itself in place.
    supabase::QueryBuilder query = client->from(table);
    query.select(kCreditShopNameEmbed).eq(u"customer_id"_s, customerId);
    // Debts and payments are read with false and come in whatever state they are; debt requests
    // are read with true and leave the list once they are decided.
    if (pendingOnly)
        query.eq(u"status"_s, u"pending"_s);
    const supabase::PostgrestResponse response =
        co_await query.order(u"created_at"_s, backend_values::descending()).execute();
    co_return response.data.toArray();
}

// An update or delete of a pending proof that changed nothing: the shop decided it meanwhile.
void requireChangedProof(const supabase::PostgrestResponse &response)
{
    // Works only on a query that asked for its rows with returning(true). Without them a
    // successful change would also look empty and be refused. An id that does not exist, or one of
    // another customer, matches no row and ends in the same refusal.
    if (response.data.toArray().isEmpty())
        throw RefusalException(Refusal::AlreadyResolved);
}

// Builds the feed of one customer's rows in a table. With topic "customer-debts-" and customer
// "c1" the channel is "customer-debts-c1" and the filter "customer_id=eq.c1"; "*" asks for
// inserts, updates and deletes alike.
LiveTable creditCustomerFeed(const QString &topic, const QString &table, const QString &customerId)
{
    return {topic + customerId, table, u"*"_s, u"customer_id=eq."_s + customerId};
}

} // namespace

// The client is borrowed, not owned: it has to outlive the repository and each task still running
// on it.
CreditBooksRepository::CreditBooksRepository(supabase::Client &client) : m_client(&client) {}

// The decision is one procedure call naming only the request; shop and customer are not sent. The
// expiry argument goes along even when there is no date, so the procedure gets the same set of
// names each time.
QCoro::Task<> CreditBooksRepository::approveCreditRequest(QString requestId, Decimal limit,
                                                          std::optional<QDate> expiry)
{
    co_await m_client->rpc(u"approve_credit_request"_s, {{u"p_request_id"_s, requestId},
                                                         {u"p_limit"_s, JsonReader::toJson(limit)},
                                                         {u"p_expiry"_s, repo::dateOrNull(expiry)}});
}

QCoro::Task<> CreditBooksRepository::rejectCreditRequest(QString requestId)
{
    co_await m_client->rpc(u"reject_credit_request"_s, {{u"p_request_id"_s, requestId}});
}

// Unlike opening requests, which are decided by procedure, a closing request is updated in the
// table. The kind and status conditions keep the write off opening requests, offers and requests
// already decided, so a repeated call does not stamp a new resolved_at over the first one.
QCoro::Task<> CreditBooksRepository::resolveCloseRequest(QString shopId, QString customerId, bool approve,
                                                         QDateTime resolvedAt)
{
    co_await m_client->from(kCreditRequestsTable)
        .update(QJsonObject{{u"status"_s, approve ? u"approved"_s : u"rejected"_s},
                            {u"resolved_at"_s, backend_values::isoLocal(resolvedAt)}})
        .eq(u"shop_id"_s, shopId)
        .eq(u"customer_id"_s, customerId)
        .eq(u"kind"_s, u"close"_s)
        .eq(u"status"_s, u"pending"_s)
        .execute();
}

// Only the customer is named, not the shop, and p_zero is fixed to false for callers of this
// method.
QCoro::Task<> CreditBooksRepository::disableCredit(QString customerId)
{
    co_await m_client->rpc(u"disable_credit"_s, {{u"p_customer_id"_s, customerId}, {u"p_zero"_s, false}});
}

// This is an update, not an insert: the pair's shop_customers row must exist already, and for a
// pair without one nothing is created. Limit and expiry are both written on each call, so a caller
// changing one must pass the current value of the other.
QCoro::Task<> CreditBooksRepository::setCreditTerms(QString shopId, QString customerId, Decimal limit,
                                                    std::optional<QDate> expiry)
{
    co_await m_client->from(u"shop_customers"_s)
        .update(QJsonObject{{u"credit_enabled"_s, true},
                            {u"credit_limit"_s, JsonReader::toJson(limit)},
                            {u"credit_expiry"_s, repo::dateOrNull(expiry)}})
        .eq(u"shop_id"_s, shopId)
        .eq(u"customer_id"_s, customerId)
        .execute();
}

// The type is stored as given, with no check against a list of known types, so the caller must use
// one that BookEventModel can read back in customerLogs.
QCoro::Task<> CreditBooksRepository::logCustomerEvent(QString shopId, QString customerId, QString type,
                                                      std::optional<QString> description)
{
    co_await m_client->from(kCustomerLogsTable)
        .insert(QJsonObject{{u"shop_id"_s, shopId},
                            {u"customer_id"_s, customerId},
                            {u"type"_s, type},
                            {u"description"_s, repo::textOrNull(description)}})
        .execute();
}

// Writes a request, not a debt: the debts table is untouched here. No status is sent, so the row's
// first status is the database's to set; myPendingDebtRequests finds it while that is "pending",
// and respondDebtRequest carries the customer's answer.
QCoro::Task<> CreditBooksRepository::requestDebt(QString shopId, QString customerId, Decimal amount,
                                                 std::optional<QString> description)
{
    co_await m_client->from(kDebtRequestsTable)
        .insert(QJsonObject{{u"shop_id"_s, shopId},
                            {u"customer_id"_s, customerId},
                            {u"amount"_s, JsonReader::toJson(amount)},
                            {u"description"_s, repo::textOrNull(description)}})
        .execute();
}

QCoro::Task<Decimal> CreditBooksRepository::settleDebt(QString customerId, Decimal amount,
                                                       std::optional<QString> description, QUuid requestKey)
{
    QJsonObject args{{u"p_customer_id"_s, customerId},
                     {u"p_amount"_s, JsonReader::toJson(amount)},
                     {u"p_description"_s, repo::textOrNull(description)}};
    // The key travels as one of the arguments, so it has to be added before the call. A caller
    // repeating the same settlement should pass the same key, since a new one presents it as a new
    // request.
    RequestKey::addTo(args, requestKey);
    const QJsonValue result = co_await m_client->rpc(u"settle_debt"_s, args);
    co_return JsonReader::decimalOf(result);
}

// The "!customer_id" hint names the foreign key to follow to users, which keeps the embed
// unambiguous if the table refers to users more than once.
QCoro::Task<QList<CreditRequestModel>> CreditBooksRepository::shopPendingCreditRequests(QString shopId)
{
    const supabase::PostgrestResponse response = co_await m_client->from(kCreditRequestsTable)
                                                     .select(u"*, users!customer_id(name, photo_url)"_s)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .eq(u"status"_s, u"pending"_s)
                                                     .order(u"created_at"_s, backend_values::descending())
                                                     .execute();
    co_return repo::rowsOf<CreditRequestModel>(response.data.toArray());
}

// Returns the entries themselves, whatever their number; debtBalance reads the same rows for their
// amounts alone when just the total is needed.
QCoro::Task<QList<DebtModel>> CreditBooksRepository::customerDebts(QString shopId, QString customerId)
{
    QList<DebtModel> list;
    const QJsonArray rows = co_await creditCustomerRows(m_client, kDebtsTable, u"*"_s, shopId, customerId);
    for (const QJsonValue &row : rows)
        list.append(DebtModel::fromMap(row.toObject()));
    co_return list;
}

// No status condition is set, so decided proofs are listed beside pending ones and the caller has
// to look at each proof's state.
QCoro::Task<QList<PaymentProofModel>> CreditBooksRepository::customerPayments(QString shopId,
                                                                              QString customerId)
{
    QList<PaymentProofModel> list;
    const QJsonArray rows =
        co_await creditCustomerRows(m_client, kPaymentProofsTable, u"*"_s, shopId, customerId);
    for (const QJsonValue &row : rows)
        list.append(PaymentProofModel::fromMap(row.toObject()));
    co_return list;
}

QCoro::Task<QList<BookEventModel>> CreditBooksRepository::customerLogs(QString shopId, QString customerId)
{
    const QJsonArray rows =
        co_await creditCustomerRows(m_client, kCustomerLogsTable, u"*"_s, shopId, customerId);
    co_return repo::rowsOf<BookEventModel>(rows);
}

QCoro::Task<QList<OrderModel>> CreditBooksRepository::customerOrders(QString shopId, QString customerId)
{
    QList<OrderModel> list;
    // The items are embedded in the order rows, so one request brings both. If columns() gave "id,
    // name", the select would read "*, order_items(id, name)". Taking the list from OrderItemModel
    // keeps the query in step with what the model reads.
    const QString columns = u"*, order_items(%1)"_s.arg(OrderItemModel::columns());
    const QJsonArray rows = co_await creditCustomerRows(m_client, u"orders"_s, columns, shopId, customerId);
    for (const QJsonValue &row : rows)
        list.append(OrderModel::fromMap(row.toObject()));
    co_return list;
}

// The backend does the summing, so the answer holds one row per customer instead of the entries
// themselves. Both bounds are sent as instants, so a caller wanting the whole last day must pass
// its last moment as the end.
QCoro::Task<CreditBooksRepository::PeriodSums> CreditBooksRepository::debtPeriodSums(QString shopId,
                                                                                    QDateTime start,
                                                                                    QDateTime end)
{
    const QJsonValue answer = co_await m_client->rpc(u"shop_debt_period_sums"_s,
                                                     {{u"p_shop_id"_s, shopId},
                                                      {u"p_start"_s, backend_values::isoLocal(start)},
                                                      {u"p_end"_s, backend_values::isoLocal(end)}});
    // Without this check, indexing something that is not an object would give two empty lists, and
    // a broken answer would look like a period without entries.
    if (!answer.isObject())
        throw TypeError(u"shop_debt_period_sums did not answer an object"_s);
    // Both lists have the same shape and differ just in the name of the customer key, which is
    // passed in. A row with owed 500, repaid 200 and entries 3 is stored under its customer as
    // LedgerBalance::ofSums(500, 200, 3). A second row for the same customer would replace the
    // first, not add to it.
    const auto sums = [](const QJsonValue &rows, const QString &key) {
        QHash<QString, LedgerBalance> byCustomer;
        for (const QJsonValue &row : rows.toArray()) {
            const QJsonObject sum = row.toObject();
            byCustomer.insert(sum.value(key).toString(),
                              LedgerBalance::ofSums(JsonReader::decimalOf(sum.value(u"owed"_s)),
                                                    JsonReader::decimalOf(sum.value(u"repaid"_s)),
                                                    qsizetype(sum.value(u"entries"_s).toInteger())));
        }
        return byCustomer;
    };
    // The two groups stay in separate hashes because their ids come from different columns;
    // merging them would mix two kinds of customer id.
    co_return PeriodSums{sums(answer[u"clients"_s], u"customer_id"_s),
                         sums(answer[u"offline"_s], u"offline_customer_id"_s)};
}

// withShopName has to run before fromMap, because the shop's name arrives in a nested object and
// the model is built from the row it returns. The other lists of the customer's side do the same.
QCoro::Task<QList<DebtModel>> CreditBooksRepository::myDebts(QString customerId)
{
    const QJsonArray rows = co_await myCreditRows(m_client, kDebtsTable, customerId, false);
    QList<DebtModel> entries;
    for (const QJsonValue &row : rows)
        entries.append(DebtModel::fromMap(repo::withShopName(row.toObject())));
    co_return entries;
}

QCoro::Task<QList<DebtRequestModel>> CreditBooksRepository::myPendingDebtRequests(QString customerId)
{
    const QJsonArray rows = co_await myCreditRows(m_client, kDebtRequestsTable, customerId, true);
    QList<DebtRequestModel> requests;
    for (const QJsonValue &row : rows)
        requests.append(DebtRequestModel::fromMap(repo::withShopName(row.toObject())));
    co_return requests;
}

QCoro::Task<PendingCreditRequests> CreditBooksRepository::myPendingCreditRequests(QString customerId)
{
    // Asks for just the columns used below. offer_limit and offer_expiry are there for
    // CreditOfferModel::fromMap, which gets the whole row, so a field added to that model may need
    // its column added here.
    const supabase::PostgrestResponse response =
        co_await m_client->from(kCreditRequestsTable)
            .select(u"id, shop_id, kind, offer_limit, offer_expiry"_s)
            .eq(u"customer_id"_s, customerId)
            .eq(u"status"_s, u"pending"_s)
            .execute();
    PendingCreditRequests pending;
    for (const QJsonValue &value : response.data.toArray()) {
        const QJsonObject row = value.toObject();
        const QString shopId = row.value(u"shop_id"_s).toString();
        // One answer is split three ways. Rows (open, A), (close, B) and (offer, A) give opening
        // [A], closing [B] and an offer under A, so one shop can appear in more than one group.
        switch (CreditRequestModel::kindOf(row.value(u"kind"_s).toString())) {
        case CreditRequestModel::Kind::Open:
            pending.opening.append(shopId);
            break;
        case CreditRequestModel::Kind::Close:
            pending.closing.append(shopId);
            break;
        case CreditRequestModel::Kind::Offer:
            pending.offers.insert(shopId, CreditOfferModel::fromMap(row));
            break;
        // A kind without a group is passed over, so one such row does not cost the customer the
        // rest of the answer.
        case CreditRequestModel::Kind::Other:
            break;
        }
    }
    co_return pending;
}

QCoro::Task<std::optional<QString>> CreditBooksRepository::respondDebtRequest(QString requestId, bool approve)
{
    const QJsonValue answer = co_await m_client->rpc(
        u"respond_debt_request"_s, {{u"p_request_id"_s, requestId}, {u"p_approve"_s, approve}});
    // None means that no shop id came back, not that the customer's decision was left unsent: the
    // call has already completed at this point.
    if (!answer.isString())
        co_return std::nullopt;
    co_return answer.toString();
}

// Adds up the entries on this side instead of asking a procedure, so just the amounts are fetched.
// Entries of 300 and 50 give 350; with no entries the result is that of a fresh LedgerBalance.
QCoro::Task<Decimal> CreditBooksRepository::debtBalance(QString shopId, QString customerId)
{
    const supabase::PostgrestResponse response = co_await m_client->from(kDebtsTable)
                                                     .select(u"amount"_s)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .eq(u"customer_id"_s, customerId)
                                                     .execute();
    LedgerBalance balance;
    for (const QJsonValue &row : response.data.toArray())
        balance.add(JsonReader::decimalOf(row.toObject().value(u"amount"_s)));
    co_return balance.balance();
}

QCoro::Task<QList<PaymentProofModel>> CreditBooksRepository::myPayments(QString customerId)
{
    const QJsonArray rows = co_await myCreditRows(m_client, kPaymentProofsTable, customerId, false);
    QList<PaymentProofModel> proofs;
    for (const QJsonValue &row : rows)
        proofs.append(PaymentProofModel::fromMap(repo::withShopName(row.toObject())));
    co_return proofs;
}

QCoro::Task<> CreditBooksRepository::submitPaymentProof(PaymentProofSubmission proof)
{
    // The procedure files a pending proof for the caller.
    QJsonObject args{
        {u"p_shop_id"_s, proof.shopId},
        {u"p_order_id"_s, repo::textOrNull(proof.orderId)},
        {u"p_type"_s, paymentKindName(proof.type)},
        {u"p_bank"_s, proof.bank},
        {u"p_bank_phone"_s, proof.bankPhone},
        {u"p_image_url"_s, proof.imageUrl},
        {u"p_amount"_s, JsonReader::toJson(proof.amount)},
    };
    // The key comes with the submission itself, so sending the same PaymentProofSubmission again
    // sends the same key.
    RequestKey::addTo(args, proof.requestKey);
    co_await m_client->rpc(u"submit_payment_proof"_s, args);
}

QCoro::Task<> CreditBooksRepository::updatePendingProof(QString customerId, QString proofId, QString bank,
                                                        QString bankPhone, Decimal amount,
                                                        std::optional<QString> imageUrl)
{
    QJsonObject values{
        {u"bank"_s, bank}, {u"bank_phone"_s, bankPhone}, {u"amount"_s, JsonReader::toJson(amount)}};
    // With no new image the column is left out and the stored receipt stays as it is. Sending null
    // instead would erase it.
    if (imageUrl)
        values.insert(u"image_url"_s, *imageUrl);
    // The status condition is part of the update itself, so checking and writing are one step. If
    // the shop approves proof "p1" just before this runs, the condition matches nothing, the
    // answer is an empty list and the caller gets AlreadyResolved. Reading the status first would
    // leave a gap in which a decision could be overwritten.
    const supabase::PostgrestResponse response = co_await m_client->from(kPaymentProofsTable)
                                                     .update(values)
                                                     .eq(u"id"_s, proofId)
                                                     .eq(u"customer_id"_s, customerId)
                                                     .eq(u"status"_s, u"pending"_s)
                                                     .returning(true)
                                                     .execute();
    requireChangedProof(response);
}

QCoro::Task<> CreditBooksRepository::cancelPendingProof(QString customerId, QString proofId)
{
    // The row is really deleted, under the same three conditions as an update. returning(true)
    // sends the deleted row back, which is how a successful cancel is told from one that came too
    // late.
    const supabase::PostgrestResponse response = co_await m_client->from(kPaymentProofsTable)
                                                     .delete_()
                                                     .eq(u"id"_s, proofId)
                                                     .eq(u"customer_id"_s, customerId)
                                                     .eq(u"status"_s, u"pending"_s)
                                                     .returning(true)
                                                     .execute();
    requireChangedProof(response);
}

// Follows the shop's requests in any status, not just pending ones. That is needed because a
// request leaves the pending list by an update of its status.
LiveTable CreditBooksRepository::shopCreditRequestsFeed(const QString &shopId)
{
    return {u"shop-credit-"_s + shopId, kCreditRequestsTable, u"*"_s, u"shop_id=eq."_s + shopId};
}

// The prefix differs from that of shopCreditRequestsFeed, so both feeds can be open for one shop
// without sharing a channel topic.
LiveTable CreditBooksRepository::shopDebtsFeed(const QString &shopId)
{
    return {u"shop-debts-"_s + shopId, kDebtsTable, u"*"_s, u"shop_id=eq."_s + shopId};
}

LiveTable CreditBooksRepository::myDebtsFeed(const QString &customerId)
{
    return creditCustomerFeed(u"customer-debts-"_s, kDebtsTable, customerId);
}

LiveTable CreditBooksRepository::myDebtRequestsFeed(const QString &customerId)
{
    return creditCustomerFeed(u"customer-debtreq-"_s, kDebtRequestsTable, customerId);
}

LiveTable CreditBooksRepository::myCreditRequestsFeed(const QString &customerId)
{
    return creditCustomerFeed(u"customer-creditreq-"_s, kCreditRequestsTable, customerId);
}

LiveTable CreditBooksRepository::myPaymentsFeed(const QString &customerId)
{
    return creditCustomerFeed(u"customer-payments-"_s, kPaymentProofsTable, customerId);
}

std::optional<DebtChange>
CreditBooksRepository::decodeDebtChange(const supabase::PostgresChangePayload &change)
{
    // A delete has no new row, so the old one is read. Under Postgres's default replica identity
    // the old row carries just its primary key; customer_id is then missing and the result is
    // none, which a caller should take as "some book moved" rather than "nothing happened".
    const QJsonObject &row = change.eventType == "DELETE"_L1 ? change.oldRecord : change.newRecord;
    const QString customerId = row.value(u"customer_id"_s).toString();
    if (customerId.isEmpty())
        return std::nullopt;
    return DebtChange{customerId};
}

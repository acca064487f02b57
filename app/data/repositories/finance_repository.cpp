/*
 * Reads a shop's money figures from the backend and writes its expenses, losses and proof
 * decisions. Sums, rankings and paged lists come from procedures, while simple edits and a few
 * short lists use the tables directly. The helpers in the anonymous namespace shape periods into
 * parameters, check that an answer is a list and turn pages and embedded customers into models.
 * Several reads throw TypeError on an answer of the wrong shape, so that a broken reply is not
 * shown as zeros or an empty list. Live proof changes go through decodeProofChange, which answers
 * none instead of throwing.
 */
#include "data/repositories/finance_repository.h"

#include "core/services/type_error.h"
#include "core/utils/decimal.h"
#include "core/utils/request_key.h"
#include "data/models/json_reader.h"

#include "kit/clock.h"

#include "supabase/client.h"
#include "supabase/realtime.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

const QString kExpenses = u"shop_expenses"_s;
const QString kLosses = u"inventory_losses"_s;
const QString kProofs = u"payment_proofs"_s;

// The period as the summaries procedure reads it: instants with their UTC offset, and dates.
QJsonObject periodBounds(const FinanceRepository::Period &period)
{
    // A missing end becomes JSON null, which leaves that side of the period open. The formatter is
    // passed in because each end is sent in two forms.
    const auto orNull = [](const std::optional<QDateTime> &at, QString (*form)(const QDateTime &)) {
        return at ? QJsonValue(form(*at)) : QJsonValue();
    };
    // The end is sent twice: last_day is the date of `to` itself, while "before" goes through
    // dayAfter so that the last day is covered whole. Changing how one is derived without the
    // other would make the dated records and the timed ones cover different days.
    return {{u"from"_s, orNull(period.from, backend_values::isoLocal)},
            {u"before"_s, orNull(period.to, backend_values::dayAfter)},
            {u"first_day"_s, orNull(period.from, backend_values::date)},
            {u"last_day"_s, orNull(period.to, backend_values::date)}};
}

// One period's figures; every one is required and a number.
FinanceSummary summaryFromRow(const QJsonObject &row)
{
    const JsonReader read(row, "FinanceSummary");
    FinanceSummary summary;
    summary.revenue = read.number("revenue");
    // The count is read as optional and then required, so that a missing count is reported as an
    // error rather than shown as 0 orders.
    const std::optional<int> completed = read.optInteger("completed_orders");
    if (!completed)
        read.fail(u"completed_orders"_s, u"missing"_s);
    // Relies on read.fail not returning, since an empty optional must not be dereferenced.
    summary.completedOrders = *completed;
    summary.grossProfit = read.number("gross_profit");
    summary.expenses = read.number("expenses");
    summary.inventoryLoss = read.number("inventory_loss");
    summary.debtAdded = read.number("debt_added");
    summary.debtSettled = read.number("debt_settled");
    // Worked out here, not by the backend. A gross profit of 1000 with expenses of 300 and losses
    // of 50 leaves 650; debts added or settled play no part in it.
    summary.netProfit = summary.grossProfit - summary.expenses - summary.inventoryLoss;
    // Sales on credit brought no money yet, while settled debts did. Revenue of 5000 with 1200 on
    // credit and 400 settled gives 4200. The credit figure is used just for this and is not kept
    // in the summary.
    summary.cashReceived = summary.revenue - read.number("credit") + summary.debtSettled;
    return summary;
}

// The shop condition beside the id keeps an id from another shop from being changed: such a call
// matches no row. Strings and values are taken by value because updateExpense and its siblings
// return this task directly, and their locals are gone by the time it resumes.
QCoro::Task<> updateOwnRow(supabase::Client &client, QString table, QString shopId, QString id,
                           QJsonObject values)
{
    co_await client.from(table).update(values).eq(u"id"_s, id).eq(u"shop_id"_s, shopId).execute();
}

// Takes the time from the current kit::Clock rather than the system directly, so the stamps follow
// whichever clock is in force.
QString now()
{
    return backend_values::isoLocal(kit::Clock::current().now());
}

// Used for the page procedures as well as the rankings. Converting an answer that is not a list
// would quietly give an empty array and look like "no rows", so it throws with the procedure's
// name instead.
QCoro::Task<QJsonArray> rankingRows(supabase::Client &client, QString procedure, QJsonObject params)
{
    const QJsonValue result = co_await client.rpc(procedure, params);
    if (!result.isArray())
        throw TypeError(procedure + u" did not answer a list"_s);
    co_return result.toArray();
}

// The shop and the days of a period of dated records, for their page and sum procedures.
QJsonObject periodParams(const QString &shopId, const std::optional<DateRange> &range)
{
    // Both keys are sent even without a range, as nulls, so the procedure receives the same
    // parameters for a limited and an unlimited list.
    return {{u"p_shop_id"_s, shopId},
            {u"p_from"_s, range ? QJsonValue(backend_values::date(range->start)) : QJsonValue()},
            {u"p_to"_s, range ? QJsonValue(backend_values::date(range->end)) : QJsonValue()}};
}

// One page of a list ordered by `dayColumn` first, read by its page procedure.
template<typename Model>
QCoro::Task<RowPage<Model>> datedPage(supabase::Client &client, QString procedure, QJsonObject params,
                                      QString dayColumn, std::optional<PageCursor> after, int limit)
{
    // The last argument, true, belongs with the dayColumn given to PageCursor::after below: both
    // mark a list that is ordered by day. repaymentProofs passes neither, and the two must be
    // changed together.
    PageCursor::addTo(params, after, limit, true);
    const QJsonArray rows = co_await rankingRows(client, procedure, params);
    // The cursor is made from the raw rows, before they become models, because it needs the
    // ordering columns as the backend sent them. dayColumn must be the column the procedure sorts
    // by first, or the next page would continue from the wrong place.
    RowPage<Model> page{{}, PageCursor::after(rows, limit, dayColumn)};
    for (const QJsonValue &row : rows)
        page.rows.append(Model::fromMap(row.toObject()));
    co_return page;
}

// The proof with its customer's name and photo from the embedded "users" row (null without it).
PaymentProofModel proofFromRow(QJsonObject row)
{
    const QJsonValue embedded = row.value(u"users"_s);
    const QJsonObject user = embedded.toObject();
    // Copies the nested user fields to the flat names the model reads. A user with name "Ana" and
    // no photo_url gives customer_name "Ana" and a null customer_photo_url. Both keys are written
    // in each case, so a proof without a user has nulls there rather than missing keys.
    for (const auto &[from, to] :
         {std::pair{u"name"_s, u"customer_name"_s}, std::pair{u"photo_url"_s, u"customer_photo_url"_s}})
        row.insert(to, embedded.isObject() && user.contains(from) ? user.value(from) : QJsonValue());
    return PaymentProofModel::fromMap(row);
}

// The one reading of each sums procedure, whichever period its parameters name.
QCoro::Task<ExpenseSums> readExpenseSums(supabase::Client &client, QJsonObject params)
{
    // Kept apart from expenseSums so that the procedure's name and the reading of its answer stand
    // in one place. An answer that is not an object reaches fromMap as an empty one.
    co_return ExpenseSums::fromMap((co_await client.rpc(u"shop_expense_sums"_s, params)).toObject());
}

QCoro::Task<LossSums> readLossSums(supabase::Client &client, QJsonObject params)
{
    co_return LossSums::fromMap((co_await client.rpc(u"shop_loss_sums"_s, params)).toObject());
}

} // namespace

// Keeps a pointer to a client it does not own, which must live at least as long as the repository
// and its running tasks.
FinanceRepository::FinanceRepository(supabase::Client &client) : m_client(&client) {}

QCoro::Task<FinanceSummary> FinanceRepository::summary(QString shopId, std::optional<QDateTime> from,
                                                       std::optional<QDateTime> to) const
{
    // Asks for a list of one period. Taking the first element is sound because summaries throws
    // unless it got exactly as many rows as periods, here one.
    const QList<FinanceSummary> one = co_await summaries(shopId, {Period{from, to}});
    co_return one.first();
}

QCoro::Task<QList<FinanceSummary>> FinanceRepository::summaries(QString shopId, QList<Period> periods) const
{
    // With nothing to ask for, the backend is not called at all.
    if (periods.isEmpty())
        co_return {};
    // The order matters: the answer carries no period of its own that is checked here, so the row
    // at position 2 is taken as the figures of the period at position 2.
    QJsonArray bounds;
    for (const Period &period : periods)
        bounds.append(periodBounds(period));
    const QJsonValue answer =
        co_await m_client->rpc(u"shop_finance_summaries"_s, {{u"p_shop_id"_s, shopId}, {u"p_periods"_s, bounds}});
    const QJsonArray rows = answer.toArray();
    // Figures for fewer periods than asked would be shown as another period's.
    if (!answer.isArray() || rows.size() != periods.size())
        throw TypeError(u"shop_finance_summaries did not answer each period"_s);
    QList<FinanceSummary> list;
    for (const QJsonValue &row : rows) {
        // toObject would turn such a row into an empty object, and the error would then speak of a
        // missing figure instead of the wrong shape.
        if (!row.isObject())
            throw TypeError(u"shop_finance_summaries answered a period that is not an object"_s);
        list.append(summaryFromRow(row.toObject()));
    }
    co_return list;
}

QCoro::Task<RowPage<ExpenseModel>> FinanceRepository::expenses(QString shopId, std::optional<DateRange> range,
                                                               bool archived, std::optional<PageCursor> after,
                                                               int limit) const
{
    // Starts from the shared shop and day parameters and adds the one this list needs.
    // expense_date is the day column its cursor continues from.
    QJsonObject params = periodParams(shopId, range);
    params.insert(u"p_archived"_s, archived);
    co_return co_await datedPage<ExpenseModel>(*m_client, u"shop_expenses_page"_s, params, u"expense_date"_s,
                                               after, limit);
}

QCoro::Task<ExpenseSums> FinanceRepository::expenseSums(QString shopId, std::optional<DateRange> range) const
{
    co_return co_await readExpenseSums(*m_client, periodParams(shopId, range));
}

QCoro::Task<> FinanceRepository::addExpense(QString shopId, Decimal amount, QString category, QDateTime date,
                                            QString description, QString name,
                                            std::optional<QString> receiptUrl, QUuid requestKey) const
{
    // A null category becomes JSON null, while an empty one that is not null goes as text. The
    // test is needed because a QJsonValue made straight from a null QString is an empty string,
    // not null. The date is sent as a day, without its time.
    QJsonObject args{
        {u"p_shop_id"_s, shopId},
        {u"p_name"_s, name},
        {u"p_amount"_s, JsonReader::toJson(amount)},
        {u"p_expense_date"_s, backend_values::date(date)},
        {u"p_description"_s, description},
        {u"p_category"_s, category.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(category)},
        {u"p_receipt_url"_s, receiptUrl ? QJsonValue(*receiptUrl) : QJsonValue(QJsonValue::Null)}};
    // Added last but before the call, since the key is an argument like the others. Repeating the
    // same entry with the same key lets the backend recognise it.
    RequestKey::addTo(args, requestKey);
    co_await m_client->rpc(u"add_expense"_s, args);
}

QCoro::Task<> FinanceRepository::updateExpense(QString shopId, QString id, ExpenseChanges changes) const
{
    QJsonObject columns = changes.columns();
    // Set after changes.columns(), so this stamp wins if the changes carry an updated_at of their
    // own.
    columns.insert(u"updated_at"_s, now());
    return updateOwnRow(*m_client, kExpenses, shopId, id, columns);
}

// Works in both directions: true puts the expense away and false brings it back.
QCoro::Task<> FinanceRepository::archiveExpense(QString shopId, QString id, bool archived) const
{
    return updateOwnRow(*m_client, kExpenses, shopId, id,
                        {{u"is_archived"_s, archived}, {u"updated_at"_s, now()}});
}

// Marks the row as deleted instead of removing it, so the expense stays in the table. undoLoss, by
// contrast, goes through a procedure.
QCoro::Task<> FinanceRepository::undoExpense(QString shopId, QString id) const
{
    return updateOwnRow(*m_client, kExpenses, shopId, id,
                        {{u"is_deleted"_s, true}, {u"updated_at"_s, now()}});
}

// Paged like expenses, with loss_date as the day column. The expiry flag is one more condition, so
// a cursor is good only for calls with the same expiry, archived and range values; using it after
// a change of filter would start in the middle of another list.
QCoro::Task<RowPage<LossModel>> FinanceRepository::losses(QString shopId, std::optional<DateRange> range,
                                                          bool expiry, bool archived,
                                                          std::optional<PageCursor> after, int limit) const
{
    QJsonObject params = periodParams(shopId, range);
    params.insert(u"p_expiry"_s, expiry);
    params.insert(u"p_archived"_s, archived);
    co_return co_await datedPage<LossModel>(*m_client, u"shop_losses_page"_s, params, u"loss_date"_s, after,
                                            limit);
}

QCoro::Task<LossSums> FinanceRepository::lossSums(QString shopId, std::optional<DateRange> range) const
{
    co_return co_await readLossSums(*m_client, periodParams(shopId, range));
}

// Names the product but no shop. The loss is recorded through a procedure, not by an insert into
// the table, and the day is sent without its time.
QCoro::Task<> FinanceRepository::recordLoss(QString productId, QString reason, QDateTime lossDate,
                                            Decimal quantity, QUuid requestKey) const
{
    QJsonObject args{{u"p_product_id"_s, productId},
                     {u"p_quantity"_s, JsonReader::toJson(quantity)},
                     {u"p_reason"_s, reason},
                     {u"p_loss_date"_s, backend_values::date(lossDate)}};
    RequestKey::addTo(args, requestKey);
    co_await m_client->rpc(u"record_inventory_loss"_s, args);
}

// Changes just the flag; unlike the expense edits it writes no updated_at.
QCoro::Task<> FinanceRepository::archiveLoss(QString shopId, QString id, bool archived) const
{
    return updateOwnRow(*m_client, kLosses, shopId, id, {{u"is_archived"_s, archived}});
}

QCoro::Task<> FinanceRepository::undoLoss(QString id) const
{
    co_await m_client->rpc(u"undo_inventory_loss"_s, {{u"p_id"_s, id}});
}

QCoro::Task<QList<TopCustomerStat>>
FinanceRepository::topCustomers(QDateTime from, QDateTime to, QString payment, QString kind, int limit) const
{
    // The bounds go through dayStart and dayAfter, so the ranking covers whole days and the time
    // of day in `from` and `to` does not matter. No shop is sent. The rows keep the order in which
    // the procedure ranked them.
    const QJsonArray rows = co_await rankingRows(*m_client, u"top_customers_by_purchases"_s,
                                                 {{u"p_start"_s, backend_values::dayStart(from)},
                                                  {u"p_end"_s, backend_values::dayAfter(to)},
                                                  {u"p_payment"_s, payment},
                                                  {u"p_kind"_s, kind},
                                                  {u"p_limit"_s, limit}});
    QList<TopCustomerStat> list;
    for (const QJsonValue &row : rows)
        list.append(TopCustomerStat::fromMap(row.toObject()));
    co_return list;
}

// Takes its days the same way as topCustomers, so the two rankings cover the same period when
// given the same dates. It has no kind argument.
QCoro::Task<QList<TopProductStat>> FinanceRepository::topProducts(QDateTime from, QDateTime to,
                                                                  QString payment, int limit) const
{
    const QJsonArray rows = co_await rankingRows(*m_client, u"top_products_by_sales"_s,
                                                 {{u"p_start"_s, backend_values::dayStart(from)},
                                                  {u"p_end"_s, backend_values::dayAfter(to)},
                                                  {u"p_payment"_s, payment},
                                                  {u"p_limit"_s, limit}});
    QList<TopProductStat> list;
    for (const QJsonValue &row : rows)
        list.append(TopProductStat::fromMap(row.toObject()));
    co_return list;
}

QCoro::Task<int> FinanceRepository::newActiveMembers(QString shopId, QDateTime from, QDateTime to) const
{
    // The period includes its start and excludes its end. With weeks 1 to 8 and 8 to 15, a member
    // who joined at the first instant of day 8 counts in the second week alone, so neighbouring
    // periods never share a member. Activity is judged as it is now, not as it was then.
    const supabase::PostgrestResponse response = co_await m_client->from(u"shop_customers"_s)
                                                     .select(u"customer_id"_s)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .eq(u"is_active"_s, true)
                                                     .gte(u"joined_at"_s, backend_values::isoLocal(from))
                                                     .lt(u"joined_at"_s, backend_values::isoLocal(to))
                                                     .execute();
    // The rows are counted on this side, which is why a single small column is selected.
    co_return int(response.data.toArray().size());
}

QCoro::Task<QList<FinanceRepository::Sale>> FinanceRepository::completedSales(QString shopId,
                                                                              QDateTime since) const
{
    // The start is included and there is no end. The period goes by when the order was created,
    // not by when it was completed. No order is asked for, so a caller that needs the sales by
    // time must sort them.
    const supabase::PostgrestResponse response = co_await m_client->from(u"orders"_s)
                                                     .select(u"total, created_at"_s)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .gte(u"created_at"_s, backend_values::isoLocal(since))
                                                     .eq(u"status"_s, u"completed"_s)
                                                     .execute();
    QList<Sale> sales;
    for (const QJsonValue &value : response.data.toArray()) {
        const QJsonObject row = value.toObject();
        const std::optional<QDateTime> at = parseIsoTimestamp(row.value(u"created_at"_s).toString());
        // A sale whose time cannot be read is left out, because it could not be placed in a
        // period.
        if (at)
            sales.append({*at, JsonReader::decimalOf(row.value(u"total"_s))});
    }
    co_return sales;
}

QCoro::Task<QList<PaymentProofModel>> FinanceRepository::pendingProofs(QString shopId) const
{
    // Embeds the customer so that proofFromRow can fill in the name and photo. Only undecided
    // proofs are asked for, so one leaves this list once it is confirmed or rejected.
    const supabase::PostgrestResponse response = co_await m_client->from(kProofs)
                                                     .select(u"*, users!customer_id(name, photo_url)"_s)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .eq(u"status"_s, u"pending"_s)
                                                     .order(u"created_at"_s, backend_values::descending())
                                                     .execute();
    QList<PaymentProofModel> list;
    for (const QJsonValue &row : response.data.toArray())
        list.append(proofFromRow(row.toObject()));
    co_return list;
}

QCoro::Task<ShopCounters> FinanceRepository::liveCounters(QDate today, std::optional<QDateTime> ordersSeen,
                                                          std::optional<QDateTime> debtsSeen) const
{
    // A time that is missing or invalid is sent as null, so an unset QDateTime never reaches the
    // backend as a malformed timestamp.
    const auto instant = [](const std::optional<QDateTime> &time) {
        return time && time->isValid() ? QJsonValue(backend_values::isoLocal(*time)) : QJsonValue();
    };
    const QJsonValue answer =
        co_await m_client->rpc(u"shop_live_counters"_s, {{u"p_today"_s, today.toString(Qt::ISODate)},
                                                         {u"p_orders_seen"_s, instant(ordersSeen)},
                                                         {u"p_debts_seen"_s, instant(debtsSeen)}});
    // Throws rather than building counters from an empty object, which could not be told from a
    // shop with nothing new.
    if (!answer.isObject())
        throw TypeError(u"shop_live_counters answered no counters"_s);
    co_return ShopCounters::fromMap(answer.toObject());
}

QCoro::Task<std::optional<PaymentProofModel>> FinanceRepository::orderProof(QString orderId) const
{
    // An order can have several proofs, for instance after a rejection, and the newest is the one
    // returned. limit(1) is needed with maybeSingle, which accepts one row or none and treats more
    // as an error.
    const supabase::PostgrestResponse response = co_await m_client->from(kProofs)
                                                     .select(u"*, users!customer_id(name, photo_url)"_s)
                                                     .eq(u"order_id"_s, orderId)
                                                     .order(u"created_at"_s, backend_values::descending())
                                                     .limit(1)
                                                     .maybeSingle()
                                                     .execute();
    // No row is a normal answer here, not a failure: the order simply has no proof.
    if (!response.data.isObject())
        co_return std::nullopt;
    co_return proofFromRow(response.data.toObject());
}

// Reads the row without embedding its customer, so it goes straight to fromMap. A caller that
// needs the customer's name and photo has to use one of the reads that embed users.
QCoro::Task<std::optional<PaymentProofModel>> FinanceRepository::proof(QString proofId) const
{
    const supabase::PostgrestResponse response =
        co_await m_client->from(kProofs).select(u"*"_s).eq(u"id"_s, proofId).maybeSingle().execute();
    if (!response.data.isObject())
        co_return std::nullopt;
    co_return PaymentProofModel::fromMap(response.data.toObject());
}

QCoro::Task<RowPage<PaymentProofModel>> FinanceRepository::repaymentProofs(QString shopId,
                                                                           std::optional<ProofStatus> status,
                                                                           std::optional<PageCursor> after,
                                                                           int limit) const
{
    // No status means null, which sets no status to look for. Given one, the same status must be
    // passed with each following page, since the cursor only marks a place in that list.
    QJsonObject params{{u"p_shop_id"_s, shopId},
                       {u"p_status"_s, status ? QJsonValue(proofStatusName(*status)) : QJsonValue()}};
    PageCursor::addTo(params, after, limit);
    const QJsonArray rows = co_await rankingRows(*m_client, u"shop_payment_proofs_page"_s, params);
    // Built without a day column, matching the addTo call above, which leaves out the day argument
    // that datedPage passes.
    RowPage<PaymentProofModel> page{{}, PageCursor::after(rows, limit)};
    for (const QJsonValue &row : rows)
        page.rows.append(proofFromRow(row.toObject()));
    co_return page;
}

// The amount is the caller's own figure, sent beside the proof id; the amount stored on the proof
// is not read or compared here.
QCoro::Task<> FinanceRepository::confirmProof(QString proofId, Decimal amount) const
{
    co_await m_client->rpc(u"confirm_payment_proof"_s,
                           {{u"p_proof_id"_s, proofId}, {u"p_amount"_s, JsonReader::toJson(amount)}});
}

QCoro::Task<> FinanceRepository::rejectProof(QString proofId, std::optional<QString> reason) const
{
    // A missing reason is sent as an explicit null, so the procedure gets both of its parameters
    // each time.
    const QJsonValue reasonValue = reason ? QJsonValue(*reason) : QJsonValue(QJsonValue::Null);
    co_await m_client->rpc(u"reject_payment_proof"_s,
                           {{u"p_proof_id"_s, proofId}, {u"p_reason"_s, reasonValue}});
}

LiveTable FinanceRepository::proofsLive(const QString &shopId)
{
    return LiveTable::where(u"shop-payments-"_s + shopId, kProofs, u"*"_s, u"shop_id"_s, shopId);
}

std::optional<ProofChange> FinanceRepository::decodeProofChange(const supabase::PostgresChangePayload &change)
{
    // A delete has no new row, so just the id is taken from the old one. A change without a proof
    // tells the list to drop that id; without an id there is nothing to drop and the result is
    // none.
    if (change.eventType == "DELETE"_L1) {
        const QString id = change.oldRecord.value(u"id"_s).toString();
        if (id.isEmpty())
            return std::nullopt;
        return ProofChange{id, std::nullopt};
    }
    // Inserts and updates are read alike, so whoever merges them should add the proof if its id is
    // new and replace it otherwise.
    try {
        PaymentProofModel proof = PaymentProofModel::fromMap(change.newRecord);
        // The id is copied out before the proof is moved into the change, because a moved-from
        // proof should no longer be asked for it.
        const QString id = proof.id();
        return ProofChange{id, std::move(proof)};
    } catch (const std::exception &) {
        // A decoder: a row that does not read is no change to merge, and the channel's owner reads
        // the list again instead.
        return std::nullopt;
    }
}

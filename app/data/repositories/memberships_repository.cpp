/*
 * Reads and changes the links between shops and their customers, and names the live changes to
 * follow on them. Plain reads query the membership table and turn its rows into models, while
 * joining, leaving, removal and the credit book steps call backend functions. shopClients and
 * shopClientsAmong share clientsWithFigures, which merges pages of members with sums made by the
 * backend. The two feeds only describe what a channel should follow; decodeShopClientChange then
 * reduces a delivered change to a customer and whether they are active.
 */
#include "data/repositories/memberships_repository.h"

#include "data/models/json_reader.h"
#include "data/models/ledger_balance.h"
#include "data/repositories/backend_values.h"
#include "data/repositories/row_helpers.h"

#include "supabase/client.h"
#include "supabase/postgrest.h"
#include "supabase/realtime.h"

#include <QHash>
#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

const QString kShopCustomersTable = u"shop_customers"_s;

// Codes are typed in any case and with stray spaces.
QString normalisedJoinCode(const QString &code)
{
    // Only the ends are trimmed: " ab 12 " becomes "AB 12", its inner space kept. shopPreview and
    // join both pass through here, so a code is looked up and joined in the same form.
    return code.trimmed().toUpper();
}

// Copies the named keys of the embedded "users" object into the row (null without it).
void flattenUser(QJsonObject &row, const QList<std::pair<QString, QString>> &keys)
{
    // Every target key is written even when there is nothing to copy, so a missing user or field
    // reads as null and not as a value the row already had under that name.
    const QJsonValue embedded = row.value(u"users"_s);
    const QJsonObject user = embedded.toObject();
    for (const auto &[from, to] : keys)
        row.insert(to, embedded.isObject() && user.contains(from) ? user.value(from) : QJsonValue());
}

} // namespace

// Only a pointer is kept, so the client must outlive the repository. clientsWithFigures reaches
// for it again after suspending, so the repository must also outlive its running tasks.
MembershipsRepository::MembershipsRepository(supabase::Client &client) : m_client(&client) {}

QCoro::Task<QList<ShopModel>> MembershipsRepository::activeShops(QString customerId)
{
    const supabase::PostgrestResponse response = co_await m_client->from(kShopCustomersTable)
                                                     .select(u"shop_id, shops(*, users!id(name, phone))"_s)
                                                     .eq(u"customer_id"_s, customerId)
                                                     .eq(u"is_active"_s, true)
                                                     .execute();
    QList<ShopModel> shops;
    for (const QJsonValue &row : response.data.toArray())
        shops.append(ShopModel::fromMap(row.toObject().value(u"shops"_s).toObject()));
    co_return shops;
}

QCoro::Task<QList<ShopCustomerModel>> MembershipsRepository::activeMemberships(QString customerId)
{
    const supabase::PostgrestResponse response =
        co_await m_client->from(kShopCustomersTable)
            .select(u"id, shop_id, customer_id, joined_via, joined_at, is_active, credit_enabled, "
                    "credit_limit, credit_expiry, shops!shop_id(shop_name)"_s)
            .eq(u"customer_id"_s, customerId)
            .eq(u"is_active"_s, true)
            .execute();
    QList<ShopCustomerModel> rows;
    for (const QJsonValue &row : response.data.toArray())
        rows.append(ShopCustomerModel::fromMap(repo::withShopName(row.toObject())));
    co_return rows;
}

QCoro::Task<std::optional<ShopPreviewModel>> MembershipsRepository::shopPreview(QString code)
{
    const QJsonValue preview =
        co_await m_client->rpc(u"get_shop_preview"_s, {{u"p_code"_s, normalisedJoinCode(code)}});
    // An answer that is not an object, such as null, becomes none here and never reaches the
    // model.
    if (!preview.isObject())
        co_return std::nullopt;
    co_return ShopPreviewModel::fromMap(preview.toObject());
}

QCoro::Task<bool> MembershipsRepository::isActiveMember(QString shopId, QString customerId)
{
    const supabase::PostgrestResponse existing = co_await m_client->from(kShopCustomersTable)
                                                     .select(u"id, is_active"_s)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .eq(u"customer_id"_s, customerId)
                                                     .maybeSingle()
                                                     .execute();
    // A missing row and a row with is_active false both end as false, because toObject and toBool
    // fall back to an empty object and to false.
    co_return existing.data.toObject().value(u"is_active"_s).toBool();
}

QCoro::Task<> MembershipsRepository::join(QString shopId, QString code, bool fromQr)
{
    co_await m_client->rpc(u"join_or_rejoin_shop"_s, {{u"p_shop_id"_s, shopId},
                                                      {u"p_via"_s, fromQr ? u"qr"_s : u"code"_s},
                                                      {u"p_code"_s, normalisedJoinCode(code)}});
}

QCoro::Task<bool> MembershipsRepository::leave(QString shopId)
{
    const QJsonValue answer = co_await m_client->rpc(u"leave_shop_now"_s, {{u"p_shop_id"_s, shopId}});
    // Only a JSON true counts; null, a number or a string gives false. A failed call is not turned
    // into false here.
    co_return answer.isBool() && answer.toBool();
}

QCoro::Task<> MembershipsRepository::removeCustomer(QString customerId)
{
    co_await m_client->rpc(u"remove_customer"_s, QJsonObject{{u"p_customer_id"_s, customerId}});
}

QCoro::Task<> MembershipsRepository::requestCreditBook(QString shopId)
{
    co_await m_client->rpc(u"request_credit_book"_s, {{u"p_shop_id"_s, shopId}});
}

QCoro::Task<> MembershipsRepository::closeCreditBook(QString shopId)
{
    co_await m_client->rpc(u"close_credit_book"_s, {{u"p_shop_id"_s, shopId}});
}

QCoro::Task<> MembershipsRepository::respondCreditOffer(QString requestId, bool approve)
{
    co_await m_client->rpc(u"respond_credit_offer"_s,
                           {{u"p_request_id"_s, requestId}, {u"p_approve"_s, approve}});
}

QCoro::Task<QList<ShopCustomerModel>> MembershipsRepository::shopClients(QString shopId)
{
    // No list means every active member, which is different from an empty list.
    co_return co_await clientsWithFigures(shopId, std::nullopt);
}

QCoro::Task<QList<int>> MembershipsRepository::shopJoinedCounts(QList<std::pair<QDateTime, QDateTime>> spans)
{
    co_return co_await repo::countsPerSpan(m_client, u"shop_joined_counts"_s, std::move(spans));
}

QCoro::Task<QList<ShopCustomerModel>> MembershipsRepository::shopClientsAmong(QString shopId,
                                                                              QStringList customerIds)
{
    // An empty list asks for nobody, so it is answered without any request.
    if (customerIds.isEmpty())
        co_return {};
    co_return co_await clientsWithFigures(shopId, customerIds);
}

QCoro::Task<QList<ShopCustomerModel>>
MembershipsRepository::clientsWithFigures(QString shopId, std::optional<QStringList> among)
{
    // The figures summed by the database, asked with the first page of members. The members come a
    // page at a time, each made into models before the next is read: thousands of clients never
    // stand parsed at once.
    QCoro::Task<QJsonValue> figureRows =
        among ? m_client->rpc(
                    u"shop_client_figures_of"_s,
                    {{u"p_shop_id"_s, shopId}, {u"p_customer_ids"_s, QJsonArray::fromStringList(*among)}})
              : m_client->rpc(u"shop_client_figures"_s, {{u"p_shop_id"_s, shopId}});
    // Filled once, after the first page. Being unset also marks that figureRows has not been
    // awaited yet, which matters because the task is moved from and can be consumed only once.
    std::optional<QHash<QString, int>> orderCounts;
    // Holds only customers with at least one ledger entry, so being absent from it means no debt
    // history.
    QHash<QString, LedgerBalance> debts;
    QList<ShopCustomerModel> list;
    std::optional<std::pair<QString, QString>> after;
    for (;;) {
        supabase::QueryBuilder query =
            m_client->from(kShopCustomersTable)
                .select(u"*, users!customer_id(name, phone, photo_url, last_seen)"_s)
                .eq(u"shop_id"_s, shopId)
                .eq(u"is_active"_s, true);
        // The same ids went to the figures call above; the two must stay in step, or a listed
        // member would show zero figures for want of a match.
        if (among)
            query.in(u"customer_id"_s, QVariantList(among->begin(), among->end()));
        // With the cursor at 10:00 and id "b", a row at 10:00 with id "c" passes the first bound
        // but fails the pair, 10:00 with "a" passes by its id, and 09:00 with "z" passes by its
        // time.
        if (after) {
            // Newest joined first, ties by id: the bound starts the scan at the cursor, the pair drops
            // its ties.
            query.lte(u"joined_at"_s, after->first)
                .or_(u"joined_at.lt.%1,id.lt.%2"_s.arg(supabase::QueryBuilder::quote(after->first),
                                                       supabase::QueryBuilder::quote(after->second)));
        }
        // Both sort keys must match the cursor's pair. Without the id as second key, rows that
        // share a joined_at could come in any order and be skipped or repeated between pages.
        const QJsonArray memberRows = (co_await query.order(u"joined_at"_s, backend_values::descending())
                                           .order(u"id"_s, backend_values::descending())
                                           .limit(clientPageSize)
                                           .execute())
                                          .data.toArray();
        if (!orderCounts) {
            orderCounts.emplace();
            for (const QJsonValue &value : (co_await std::move(figureRows)).toArray()) {
                const QJsonObject row = value.toObject();
                const QString customerId = row.value(u"customer_id"_s).toString();
                orderCounts->insert(customerId, row.value(u"orders"_s).toInt());
                // The number of entries decides, not the sums: a client whose debts are all repaid
                // still has a history.
                const int entries = row.value(u"entries"_s).toInt();
                if (entries > 0)
                    debts.insert(customerId, LedgerBalance::ofSums(
                                                 JsonReader::decimalOf(row.value(u"owed"_s)),
                                                 JsonReader::decimalOf(row.value(u"repaid"_s)), entries));
            }
        }
        for (const QJsonValue &value : memberRows) {
            QJsonObject row = value.toObject();
            flattenUser(row, {{u"name"_s, u"name"_s},
                              {u"phone"_s, u"phone"_s},
                              {u"photo_url"_s, u"photo_url"_s},
                              {u"last_seen"_s, u"last_seen"_s}});
            const QString customerId = row.value(u"customer_id"_s).toString();
            const auto figures = debts.constFind(customerId);
            // A customer without a figures row gets 0, the default of value().
            row.insert(u"order_count"_s, orderCounts->value(customerId));
            row.insert(u"has_debt_history"_s, figures != debts.cend());
            // The count and the history flag travel through the row, but the two amounts are set
            // on the fields as Decimal, so they do not pass through JSON again.
            ShopCustomerModel::Fields read = ShopCustomerModel::fromMap(row).fields();
            read.debtBalance = figures == debts.cend() ? Decimal() : figures->balance();
            read.settledAmount = figures == debts.cend() ? Decimal() : figures->repaid();
            list.append(ShopCustomerModel(std::move(read)));
        }
        // A short page is taken as the last, so clientPageSize must not exceed any row limit the
        // backend sets on a response. When the members fill their pages exactly, one more read
        // comes back empty and ends the loop here, before last() would be called on an empty
        // array.
        if (memberRows.size() < clientPageSize)
            break;
        // The cursor keeps joined_at as the text received, so no precision is lost by parsing and
        // formatting it before it is compared again.
        const QJsonObject last = memberRows.last().toObject();
        after = std::pair(last.value(u"joined_at"_s).toString(), last.value(u"id"_s).toString());
    }
    co_return list;
}

QCoro::Task<QHash<QString, std::optional<QDateTime>>>
MembershipsRepository::shopClientsLastSeen(QString shopId)
{
    const supabase::PostgrestResponse response = co_await m_client->from(kShopCustomersTable)
                                                     .select(u"customer_id, users!customer_id(last_seen)"_s)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .eq(u"is_active"_s, true)
                                                     .execute();
    QHash<QString, std::optional<QDateTime>> seen;
    for (const QJsonValue &value : response.data.toArray()) {
        QJsonObject row = value.toObject();
        // The reader below looks at the top level of the row, so the embedded time is lifted there
        // first. A customer without one stays in the result with no time.
        flattenUser(row, {{u"last_seen"_s, u"last_seen"_s}});
        const JsonReader r(row, "client presence");
        seen.insert(r.text("customer_id"), r.optTimestamp("last_seen"));
    }
    co_return seen;
}

QCoro::Task<QHash<QString, std::optional<QDateTime>>>
MembershipsRepository::shopClientsSeenSince(QDateTime since)
{
    // No shop id is sent, only the time, so the answer covers the customers the backend picks for
    // this call.
    const QJsonValue rows = co_await m_client->rpc(u"shop_clients_seen_since"_s,
                                                   {{u"p_since"_s, backend_values::isoLocal(since)}});
    QHash<QString, std::optional<QDateTime>> seen;
    for (const QJsonValue &value : rows.toArray()) {
        const JsonReader r(value.toObject(), "client presence");
        seen.insert(r.text("customer_id"), r.optTimestamp("last_seen"));
    }
    co_return seen;
}

LiveTable MembershipsRepository::shopClientsFeed(const QString &shopId)
{
    // The fields follow LiveTable's order: topic, table, event, filter. The filter does not name
    // is_active, so the update that makes a member inactive is delivered too.
    return {u"shop-clients-"_s + shopId, kShopCustomersTable, u"*"_s, u"shop_id=eq."_s + shopId};
}

LiveTable MembershipsRepository::myMembershipsFeed(const QString &customerId)
{
    return {u"customer-membership-"_s + customerId, kShopCustomersTable, u"*"_s,
            u"customer_id=eq."_s + customerId};
}

std::optional<MembershipChange>
MembershipsRepository::decodeShopClientChange(const supabase::PostgresChangePayload &change)
{
    const bool deleted = change.eventType == "DELETE"_L1;
    // A deletion describes the row that went in the old record; an insert or update has its
    // current values in the new one.
    const QJsonObject &row = deleted ? change.oldRecord : change.newRecord;
    const QString customerId = row.value(u"customer_id"_s).toString();
    // Without a customer id the change cannot be matched to a client. openDecodedChannel hands on
    // the same none after a rejoin, so a list can treat both alike.
    if (customerId.isEmpty())
        return std::nullopt;
    // A deleted row is inactive whatever its old record said: a deletion whose old is_active was
    // true still gives false, as does an update that sets it to false.
    return MembershipChange{customerId, !deleted && row.value(u"is_active"_s).toBool()};
}

/*
 * Turns optional values into JSON, lifts an embedded shop name into its row and runs two shared
 * queries. The coroutines take their strings and lists by value, so these survive each suspension.
 * The client is a bare pointer and must stay alive until they finish.
 */
#include "data/repositories/row_helpers.h"

#include "data/repositories/backend_values.h"

#include "core/services/type_error.h"

#include "supabase/client.h"

using namespace Qt::StringLiterals;

namespace repo {

QJsonValue dateOrNull(const std::optional<QDate> &date)
{
    return date ? QJsonValue(date->toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null);
}

QJsonValue textOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonObject withShopName(QJsonObject row)
{
    const QJsonValue shop = row.value(u"shops"_s);
    // An embed that lacks the key yields an undefined value, and inserting that removes
    // "shop_name" from the row instead of setting it to null.
    row.insert(u"shop_name"_s,
               shop.isObject() ? shop.toObject().value(u"shop_name"_s) : QJsonValue(QJsonValue::Null));
    return row;
}

QCoro::Task<QJsonArray> firstMatching(supabase::Client *client, QString table, QString columns,
                                      QString column, QString value)
{
    const supabase::PostgrestResponse response =
        co_await client->from(table).select(columns).eq(column, value).limit(1).execute();
    co_return response.data.toArray();
}

QCoro::Task<QList<int>> countsPerSpan(supabase::Client *client, QString procedure,
                                      QList<std::pair<QDateTime, QDateTime>> spans)
{
    QJsonArray starts, ends;
    for (const auto &[from, to] : spans) {
        starts.append(backend_values::isoLocal(from));
        ends.append(backend_values::isoLocal(to));
    }
    const QJsonValue answer = co_await client->rpc(procedure, {{u"p_starts"_s, starts}, {u"p_ends"_s, ends}});
    const QJsonArray counts = answer.toArray();
    // Counts are matched to spans by position alone, so three spans need exactly three counts.
    if (!answer.isArray() || counts.size() != spans.size())
        throw TypeError(procedure + u" answered no counts"_s);
    QList<int> list;
    // An element that is not an integer is read as 0, not refused.
    for (const QJsonValue &count : counts)
        list.append(count.toInt());
    co_return list;
}

} // namespace repo

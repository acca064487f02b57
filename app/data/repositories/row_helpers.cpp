#include "data/repositories/row_helpers.h"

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

QList<QVariantMap> toMaps(const QJsonArray &rows)
{
    QList<QVariantMap> list;
    for (const QJsonValue &row : rows)
        list.append(row.toObject().toVariantMap());
    return list;
}

QJsonObject withShopName(QJsonObject row)
{
    const QJsonValue shop = row.value(u"shops"_s);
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

} // namespace repo

#pragma once

#include "supabase/postgrest.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace supabase {
class Client;
}

// Small pieces the repositories share when they build requests and read rows.
namespace repo {

// "YYYY-MM-DD", or null.
QJsonValue dateOrNull(const std::optional<QDate> &date);
QJsonValue textOrNull(const std::optional<QString> &text);
// Each row read by its model, in order.
template<class Model> QList<Model> rowsOf(const QJsonArray &rows)
{
    QList<Model> list;
    list.reserve(rows.size());
    for (const QJsonValue &row : rows)
        list.append(Model::fromMap(row.toObject()));
    return list;
}
// A row with an embedded "shops" map, copied with that map's "shop_name" as its own "shop_name"
// (null when the embed is absent).
QJsonObject withShopName(QJsonObject row);
// At most one row of `table` with `columns` whose `column` equals `value`.
QCoro::Task<QJsonArray> firstMatching(supabase::Client *client, QString table, QString columns,
                                      QString column, QString value);
// The answer of a procedure that counts rows in each span [from, to) it is given (as "p_starts" and
// "p_ends"), one count per span in their order.
QCoro::Task<QList<int>> countsPerSpan(supabase::Client *client, QString procedure,
                                      QList<std::pair<QDateTime, QDateTime>> spans);

} // namespace repo

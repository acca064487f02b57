/*
 * Reads the backend's expense and loss totals with their breakdown lists; nothing is added up or
 * sorted here, so totals and order are the backend's.
 */
#include "data/models/record_sums.h"

#include "data/models/json_reader.h"

#include <QJsonArray>

namespace {

Decimal sum(const JsonReader &r, const char *key)
{
    return r.number(key, Decimal());
}

QList<SumLine> lines(const JsonReader &r, const char *list, const char *name, const char *model)
{
    QList<SumLine> read;
    for (const QJsonValue &value : r.optArray(list)) {
        // An entry that is not an object becomes an empty one, giving a line with an empty name
        // and a zero total instead of being skipped.
        const JsonReader line(value.toObject(), model, QString::fromLatin1(list) + u'.');
        read.append({line.text(name, QString()), sum(line, "total")});
    }
    return read;
}

} // namespace

ExpenseSums ExpenseSums::fromMap(const QJsonObject &map)
{
    const JsonReader r(map, "ExpenseSums");
    return {sum(r, "total"), lines(r, "categories", "category", "ExpenseSums")};
}

LossSums LossSums::fromMap(const QJsonObject &map)
{
    const JsonReader r(map, "LossSums");
    return {sum(r, "total"), sum(r, "expiry_total"), lines(r, "reasons", "reason", "LossSums"),
            lines(r, "products", "name", "LossSums")};
}

/*
 * Turns a screen's edits into the JSON object of columns to write. Each change struct passes its
 * fields through column(), which pairs the column name with a JSON value or with nothing, and
 * setColumns() keeps only the pairs that have a value. A nullable column therefore has three
 * outcomes: left alone, set to null, or set to a value.
 */
#include "data/models/row_changes.h"

#include "data/models/json_reader.h"

#include <QJsonValue>

#include <initializer_list>
#include <utility>

namespace {

// An empty text stays an empty text; it isn't turned into null.
QJsonValue columnValue(const QString &value)
{
    return value;
}

QJsonValue columnValue(Decimal value)
{
    return JsonReader::toJson(value);
}

QJsonValue columnValue(bool value)
{
    return value;
}

QJsonValue columnValue(int value)
{
    return value;
}

// Dates go as "YYYY-MM-DD".
QJsonValue columnValue(const QDate &value)
{
    return value.toString(Qt::ISODate);
}

// Unwraps the inner optional of a NullableChange. The overloads it calls must be declared above
// it, since they are found by ordinary lookup at this point.
template<typename T> QJsonValue columnValue(const std::optional<T> &value)
{
    return value ? columnValue(*value) : QJsonValue(QJsonValue::Null);
}

using Column = std::pair<const char *, std::optional<QJsonValue>>;

// A field as its column; no value when the change leaves the column.
template<typename T> Column column(const char *name, const std::optional<T> &field)
{
    // For expiryDate, unset gives no value, set with none inside gives null, and set with 1 March
    // 2025 gives "2025-03-01".
    return {name, field ? std::optional(columnValue(*field)) : std::nullopt};
}

// With no field set the result is an empty object.
QJsonObject setColumns(std::initializer_list<Column> columns)
{
    QJsonObject set;
    for (const auto &[name, value] : columns) {
        if (value)
            set.insert(QLatin1String(name), *value);
    }
    return set;
}

} // namespace

// Stock is not among these columns, so a product edit through here leaves it out.
QJsonObject ProductChanges::columns() const
{
    return setColumns({column("name_ar", nameAr), column("name_fr", nameFr), column("price", price),
                       column("unit_type", unitType), column("barcode", barcode),
                       column("capital_cost", capitalCost), column("profit", profit),
                       column("discount_active", discountActive), column("discount_value", discountValue),
                       column("debt_banned", debtBanned), column("sell_by_half", sellByHalf),
                       column("low_stock_threshold", lowStockThreshold), column("expiry_date", expiryDate),
                       column("photo_url", photoUrl)});
}

QJsonObject ExpenseChanges::columns() const
{
    return setColumns({column("name", name), column("amount", amount), column("expense_date", expenseDate),
                       column("description", description), column("category", category),
                       column("receipt_url", receiptUrl)});
}

QJsonObject OfflineBookChanges::columns() const
{
    return setColumns({column("credit_enabled", creditEnabled), column("credit_limit", creditLimit),
                       column("credit_expiry", creditExpiry)});
}

QJsonObject ProfileChanges::columns() const
{
    return setColumns({column("name", name), column("phone", phone), column("photo_url", photoUrl)});
}

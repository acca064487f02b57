/*
 * Converts a catalogue row to a typed product and back, and answers the questions selling raises:
 * quantity step, price after discount, expiry and display name. fromMap() reads the full row,
 * while toMap() writes a smaller set of columns, so the two are not mirror images. The column
 * names are spelled out separately in fromMap(), toMap(), mapKeys() and customerColumns(), and a
 * new column has to be added to each one it belongs in.
 */
#include "data/models/product_model.h"

#include "data/models/expiry_rule.h"
#include "data/models/json_reader.h"

namespace {

QJsonValue textOrNull(const std::optional<QString> &s)
{
    return s ? QJsonValue(*s) : QJsonValue(QJsonValue::Null);
}

} // namespace

ProductModel ProductModel::fromMap(const QJsonObject &row)
{
    const JsonReader r(row, "ProductModel");
    Fields f;
    f.id = r.text("id");
    f.shopId = r.text("shop_id");
    f.nameAr = r.text("name_ar");
    f.nameFr = r.text("name_fr");
    f.price = r.number("price");
    f.unitType = r.text("unit_type");
    f.stock = r.number("stock");
    f.photoUrl = r.optText("photo_url");
    f.barcode = r.optText("barcode");
    // customerColumns() leaves out capital_cost and profit, so on a customer's row both fall back
    // to zero here; a zero cost may mean unread rather than free.
    f.capitalCost = r.number("capital_cost", Decimal());
    f.profit = r.number("profit", Decimal());
    f.discountActive = r.boolean("discount_active", false);
    f.discountValue = r.number("discount_value", Decimal());
    f.debtBanned = r.boolean("debt_banned", false);
    f.sellByHalf = r.boolean("sell_by_half", false);
    f.lowStockThreshold = r.truncatedInteger("low_stock_threshold", 0);
    f.expiryDate = r.lenientTimestamp("expiry_date");
    f.isAvailable = r.boolean("is_available", false);
    f.createdAt = r.timestamp("created_at");
    f.createdStock = r.optNumber("created_stock");
    f.outOfStockAt = r.lenientTimestamp("out_of_stock_at");
    return ProductModel(std::move(f));
}

const QStringList &ProductModel::mapKeys()
{
    static const QStringList keys = {
        QStringLiteral("shop_id"),        QStringLiteral("name_ar"),         QStringLiteral("name_fr"),
        QStringLiteral("price"),          QStringLiteral("unit_type"),       QStringLiteral("stock"),
        QStringLiteral("photo_url"),      QStringLiteral("barcode"),         QStringLiteral("capital_cost"),
        QStringLiteral("profit"),         QStringLiteral("discount_active"), QStringLiteral("discount_value"),
        QStringLiteral("debt_banned"),    QStringLiteral("sell_by_half"),    QStringLiteral("low_stock_threshold"),
        QStringLiteral("expiry_date"),
    };
    return keys;
}

const QString &ProductModel::customerColumns()
{
    static const QString columns = QStringLiteral(
        "id, shop_id, name_ar, name_fr, price, unit_type, stock, photo_url, barcode, discount_active, "
        "discount_value, debt_banned, sell_by_half, low_stock_threshold, expiry_date, is_available, "
        "created_at, created_stock, out_of_stock_at");
    return columns;
}

// is_available, created_at, created_stock and out_of_stock_at are not written, so a product
// rebuilt from this map alone would lack them. Unset optionals are written as null rather than
// left out.
QJsonObject ProductModel::toMap() const
{
    QJsonObject o;
    o.insert(QStringLiteral("shop_id"), m.shopId);
    o.insert(QStringLiteral("name_ar"), m.nameAr);
    o.insert(QStringLiteral("name_fr"), m.nameFr);
    o.insert(QStringLiteral("price"), JsonReader::toJson(m.price));
    o.insert(QStringLiteral("unit_type"), m.unitType);
    o.insert(QStringLiteral("stock"), JsonReader::toJson(m.stock));
    o.insert(QStringLiteral("photo_url"), textOrNull(m.photoUrl));
    o.insert(QStringLiteral("barcode"), textOrNull(m.barcode));
    o.insert(QStringLiteral("capital_cost"), JsonReader::toJson(m.capitalCost));
    o.insert(QStringLiteral("profit"), JsonReader::toJson(m.profit));
    o.insert(QStringLiteral("discount_active"), m.discountActive);
    o.insert(QStringLiteral("discount_value"), JsonReader::toJson(m.discountValue));
    o.insert(QStringLiteral("debt_banned"), m.debtBanned);
    o.insert(QStringLiteral("sell_by_half"), m.sellByHalf);
    o.insert(QStringLiteral("low_stock_threshold"), m.lowStockThreshold);
    // The calendar date as stored, in the time's own zone: no UTC/local conversion.
    o.insert(QStringLiteral("expiry_date"),
             m.expiryDate ? QJsonValue(m.expiryDate->date().toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null));
    return o;
}

bool ProductModel::isByWeight() const
{
    return m.unitType == unitByWeight;
}

// Weight is tested first, so sellByHalf has no effect on a product sold by the kilogram: it steps
// by 0.25. A piece steps by 0.5 when halves are sold, otherwise by 1.
Decimal ProductModel::qtyStep() const
{
    if (isByWeight())
        return Decimal::fromMillionths(250'000);
    return m.sellByHalf ? Decimal::fromMillionths(500'000) : Decimal::fromInteger(1);
}

Decimal ProductModel::qtyDefault() const
{
    return Decimal::fromInteger(1);
}

// The discount is an amount taken off, not a percentage: 100 with a discount of 30 gives 70, and
// 20 with 30 stops at 0. A zero or negative discount is ignored, so it can't raise the price.
Decimal ProductModel::effectivePrice() const
{
    if (m.discountActive && m.discountValue > Decimal()) {
        const Decimal p = m.price - m.discountValue;
        return p < Decimal() ? Decimal() : p;
    }
    return m.price;
}

// Without an expiry date a product never expires. Only the calendar date is passed on; the stored
// time of day is dropped.
bool ProductModel::isExpired(const QDateTime &now) const
{
    if (!m.expiryDate)
        return false;
    return ExpiryRule::productExpired(m.expiryDate->date(), now);
}

// Only the exact code "ar" picks the Arabic name; any other, even "ar_DZ", gives the French one.
QString ProductModel::localName(const QString &languageCode) const
{
    return languageCode == QLatin1String("ar") ? m.nameAr : m.nameFr;
}

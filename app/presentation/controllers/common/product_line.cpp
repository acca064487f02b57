/*
 * Prices one line of goods and carries it to and from its stored JSON text. The constructor
 * settles the unit and unit price, which the subtotal and the line comparison then read. For
 * storage, toJson pairs a fixed key list with the line's values and toJsonText writes those pairs
 * in that order. Reading goes back through fromJson, which takes the product and the line's own
 * fields from one flat object.
 */
#include "presentation/controllers/common/product_line.h"

#include "core/utils/decimal.h"
#include "data/models/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// An absent text becomes JSON null instead of a left-out entry, so the values stay aligned with
// their keys.
QJsonValue textOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

// m_product is declared before the unit and price members, so it is already set when their
// defaults read it; `product` has been moved from by then.
ProductLine::ProductLine(ProductModel product, Decimal quantity, std::optional<QString> unitType,
                         std::optional<Decimal> unitPrice)
    : m_product(std::move(product)), m_quantity(quantity),
      m_unitType(unitType.value_or(m_product.unitType())),
      m_unitPrice(unitPrice.value_or(m_product.effectivePrice()))
{}

Decimal ProductLine::subtotal() const
{
    const Decimal price = m_unitPrice;
    const Decimal quantity = m_quantity;
    const Decimal today = m_product.effectivePrice();
    // One price covers the whole line unless a kept quantity is set, the price has since changed
    // and the quantity is above the kept one.
    if (!m_keptQuantity || price == today || !(quantity > *m_keptQuantity))
        return (price * quantity).rounded(2);
    // Two lines for the backend: the kept quantity at its price, the rest at today's.
    const Decimal kept = *m_keptQuantity;
    // With 2 kept at 100, a price of 120 today and a quantity of 3, this gives 200 + 120 = 320.
    return (price * kept).rounded(2) + (today * (quantity - kept)).rounded(2);
}

Decimal ProductLine::step() const
{
    return m_product.qtyStep();
}

// Quantity and price do not count here, unlike in operator==.
bool ProductLine::isSameLine(const ProductLine &other) const
{
    return m_product.id() == other.m_product.id() && m_unitType == other.m_unitType;
}

const QStringList &ProductLine::jsonKeys()
{
    static const QStringList keys = {
        QStringLiteral("id"),
        QStringLiteral("shop_id"),
        QStringLiteral("name_ar"),
        QStringLiteral("name_fr"),
        QStringLiteral("price"),
        QStringLiteral("unit_type"),
        QStringLiteral("stock"),
        QStringLiteral("photo_url"),
        QStringLiteral("barcode"),
        QStringLiteral("capital_cost"),
        QStringLiteral("profit"),
        QStringLiteral("discount_active"),
        QStringLiteral("discount_value"),
        QStringLiteral("debt_banned"),
        QStringLiteral("is_available"),
        QStringLiteral("created_at"),
        QStringLiteral("quantity"),
        QStringLiteral("chosen_unit_type"),
        QStringLiteral("chosen_unit_price"),
    };
    return keys;
}

ProductLine::Json ProductLine::toJson() const
{
    const ProductModel &p = m_product;
    // Values pair with jsonKeys() by position, so a field added, removed or moved here needs the
    // same change there.
    const QList<QJsonValue> values = {
        p.id(),
        p.shopId(),
        p.nameAr(),
        p.nameFr(),
        JsonReader::toJson(p.price()),
        p.unitType(),
        JsonReader::toJson(p.stock()),
        textOrNull(p.photoUrl()),
        textOrNull(p.barcode()),
        JsonReader::toJson(p.capitalCost()),
        JsonReader::toJson(p.profit()),
        p.discountActive(),
        JsonReader::toJson(p.discountValue()),
        p.debtBanned(),
        p.isAvailable(),
        p.createdAt().toString(Qt::ISODateWithMs),
        JsonReader::toJson(m_quantity),
        m_unitType,
        JsonReader::toJson(m_unitPrice),
    };
    Json json;
    const QStringList &keys = jsonKeys();
    for (qsizetype i = 0; i < keys.size(); ++i)
        json.append({keys.at(i), values.at(i)});
    return json;
}

ProductLine ProductLine::fromJson(const QJsonObject &json)
{
    ProductModel product = ProductModel::fromMap(json);
    const JsonReader r(json, "ProductLine");
    const Decimal quantity = r.number("quantity");
    // The chosen_ keys keep the line's unit and price apart from the product's own in the same
    // object. When one is absent, the constructor falls back to the product's.
    std::optional<QString> unitType = r.optText("chosen_unit_type");
    std::optional<Decimal> unitPrice = r.optNumber("chosen_unit_price");
    return ProductLine(std::move(product), quantity, std::move(unitType), unitPrice);
}

QByteArray ProductLine::toJsonText(const Json &json)
{
    QByteArray text = "{";
    for (qsizetype i = 0; i < json.size(); ++i) {
        if (i > 0)
            text += ',';
        // A lone value has no document form of its own: write it as a one-element list and
        // take the brackets off.
        const QByteArray key = QJsonDocument(QJsonArray{json.at(i).first}).toJson(QJsonDocument::Compact);
        const QByteArray value = QJsonDocument(QJsonArray{json.at(i).second}).toJson(QJsonDocument::Compact);
        // A key written as ["id"] loses its first and last byte and becomes "id", with its quotes
        // and escapes intact.
        text += key.mid(1, key.size() - 2) + ':' + value.mid(1, value.size() - 2);
    }
    return text + '}';
}

/*
 * Builds the lines sent with a sale or an order and converts them to JSON, singly or as an array
 * in the list's order.
 */
#include "data/models/order_line.h"

#include "data/models/json_reader.h"

OrderLine OrderLine::of(const ProductModel &product, Decimal quantity, Decimal unitPrice,
                        const QString &unitType)
{
    // The values are matched to members by position, so reordering the struct's fields means
    // reordering these. A quantity of 1.5 at 200 gives a subtotal of 300.
    return OrderLine{product.id(),     quantity, unitPrice,           product.nameAr(),
                     product.nameFr(), unitType, unitPrice * quantity};
}

QJsonObject OrderLine::toJson() const
{
    // The names go out as name_ar and name_fr, not under the product_name_ar and product_name_fr
    // keys that OrderItemModel reads.
    return QJsonObject{
        {QStringLiteral("product_id"), productId},
        {QStringLiteral("quantity"), JsonReader::toJson(quantity)},
        {QStringLiteral("unit_price"), JsonReader::toJson(unitPrice)},
        {QStringLiteral("name_ar"), nameAr},
        {QStringLiteral("name_fr"), nameFr},
        {QStringLiteral("unit_type"), unitType},
        {QStringLiteral("subtotal"), JsonReader::toJson(subtotal)},
    };
}

QJsonArray orderLinesJson(const QList<OrderLine> &lines)
{
    QJsonArray items;
    for (const OrderLine &line : lines)
        items.append(line.toJson());
    return items;
}

QStringList productIdsOf(const QList<OrderLine> &lines)
{
    QStringList ids;
    for (const OrderLine &line : lines)
        ids.append(line.productId);
    return ids;
}

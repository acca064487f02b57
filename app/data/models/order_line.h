#pragma once
// The order-line map every sale and order procedure receives; numbers go as JSON reals.
#include "core/utils/decimal.h"
#include "data/models/json_reader.h"
#include "data/models/product_model.h"

#include <QJsonObject>
#include <QString>

inline QJsonObject orderLineMap(const ProductModel &product, Decimal quantity, Decimal unitPrice,
                                const QString &unitType)
{
    return QJsonObject{
        {QStringLiteral("product_id"), product.id()},
        {QStringLiteral("quantity"), JsonReader::toJson(quantity)},
        {QStringLiteral("unit_price"), JsonReader::toJson(unitPrice)},
        {QStringLiteral("name_ar"), product.nameAr()},
        {QStringLiteral("name_fr"), product.nameFr()},
        {QStringLiteral("unit_type"), unitType},
        {QStringLiteral("subtotal"), JsonReader::toJson(unitPrice * quantity)},
    };
}

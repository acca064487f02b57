#pragma once
// The order-line map every sale and order procedure receives; numbers go as JSON reals.
#include "data/models/product_model.h"

#include <QJsonObject>
#include <QString>

inline QJsonObject orderLineMap(const ProductModel &product, double quantity, double unitPrice,
                                const QString &unitType)
{
    return QJsonObject{
        {QStringLiteral("product_id"), product.id()},       {QStringLiteral("quantity"), quantity},
        {QStringLiteral("unit_price"), unitPrice},          {QStringLiteral("name_ar"), product.nameAr()},
        {QStringLiteral("name_fr"), product.nameFr()},      {QStringLiteral("unit_type"), unitType},
        {QStringLiteral("subtotal"), unitPrice * quantity},
    };
}

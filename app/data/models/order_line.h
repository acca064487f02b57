#pragma once
// One line of an order or a sale as the sale and order procedures receive it.
#include "core/utils/decimal.h"
#include "data/models/product_model.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

struct OrderLine
{
    QString productId;
    Decimal quantity;
    Decimal unitPrice;
    QString nameAr;
    QString nameFr;
    // "par_kg" or "par_unite".
    QString unitType;
    // What the line costs as the sender counts it; the procedures price the lines themselves.
    Decimal subtotal;

    // The product's names, `subtotal` the unit price times the quantity, unrounded.
    static OrderLine of(const ProductModel &product, Decimal quantity, Decimal unitPrice,
                        const QString &unitType);

    // The procedures' map; numbers go as JSON reals.
    QJsonObject toJson() const;

    friend bool operator==(const OrderLine &, const OrderLine &) = default;
};

QJsonArray orderLinesJson(const QList<OrderLine> &lines);
// The products the lines move, in line order (a product twice is named twice).
QStringList productIdsOf(const QList<OrderLine> &lines);

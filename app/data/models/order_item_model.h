#pragma once

#include "core/utils/decimal.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// One line of an order ("order_items"), possibly with its product embedded under "products".
class OrderItemModel
{
public:
    struct Fields
    {
        std::optional<QString> productId;
        QString productNameAr;
        QString productNameFr;
        QString unitType;
        Decimal quantity;
        Decimal unitPrice;
        Decimal subtotal;
        std::optional<QString> photoUrl;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    OrderItemModel() = default;
    explicit OrderItemModel(Fields fields) : m(std::move(fields)) {}
    static OrderItemModel fromMap(const QJsonObject &row);
    // The line's columns as read (the line's profit is the shop's and never read with it).
    static const QString &columns();

    const std::optional<QString> &productId() const { return m.productId; }
    const QString &productNameAr() const { return m.productNameAr; }
    const QString &productNameFr() const { return m.productNameFr; }
    const QString &unitType() const { return m.unitType; }
    Decimal quantity() const { return m.quantity; }
    Decimal unitPrice() const { return m.unitPrice; }
    Decimal subtotal() const { return m.subtotal; }
    const std::optional<QString> &photoUrl() const { return m.photoUrl; }
    const Fields &fields() const { return m; }

    QString localName(const QString &languageCode) const;

    friend bool operator==(const OrderItemModel &, const OrderItemModel &) = default;

private:
    Fields m;
};

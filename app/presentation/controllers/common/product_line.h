#pragma once

#include "data/models/product_model.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// One line of goods, of a sale at the counter or of the customer's cart: a snapshot of the
// product, the quantity in the line's unit and the price of one unit as it was when the line was
// made (or last refreshed from the product list). The rules over a list of them are ProductLines'.
class ProductLine
{
public:
    // The stored form keeps its keys in a fixed order, which a QJsonObject would not.
    using Json = QList<QPair<QString, QJsonValue>>;

    // Without a unit type or price the product's own unit type and its effective price.
    ProductLine(ProductModel product, Decimal quantity, std::optional<QString> unitType = std::nullopt,
                std::optional<Decimal> unitPrice = std::nullopt);

    const ProductModel &product() const { return m_product; }
    Decimal quantity() const { return m_quantity; }
    void setQuantity(Decimal quantity) { m_quantity = quantity; }
    // "par_kg" or "par_unite": the unit the line is sold in.
    const QString &unitType() const { return m_unitType; }
    Decimal unitPrice() const { return m_unitPrice; }
    // A line of an order being edited: how much of the product the order holds at the line's
    // price. The backend keeps that price for at most this quantity and prices the rest as a new
    // order. None for any other line. Not stored.
    std::optional<Decimal> keptQuantity() const { return m_keptQuantity; }
    void setKeptQuantity(std::optional<Decimal> quantity) { m_keptQuantity = quantity; }

    // How far one press of a line's plus or minus moves the quantity: the product's step (0.25 kg
    // by weight, 0.5 for a piece sold by halves, else 1), whatever the line's unit.
    Decimal step() const;
    // Exact, rounded to the cent as the backend stores a line's subtotal; in an edit, a quantity
    // above the kept one costs the product's price of today, as the backend will charge it.
    Decimal subtotal() const;

    // Same product and same unit: never two such lines in one list.
    bool isSameLine(const ProductLine &other) const;

    // The stored form of a cart line.
    Json toJson() const;
    static const QStringList &jsonKeys();
    // Throws the model's format error for a line that cannot be read.
    static ProductLine fromJson(const QJsonObject &json);

    // Ordered key/value pairs as a JSON object's text.
    static QByteArray toJsonText(const Json &json);

    friend bool operator==(const ProductLine &, const ProductLine &) = default;

private:
    ProductModel m_product;
    Decimal m_quantity;
    QString m_unitType;
    Decimal m_unitPrice;
    std::optional<Decimal> m_keptQuantity;
};

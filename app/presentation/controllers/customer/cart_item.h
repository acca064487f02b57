#pragma once

#include "data/models/product_model.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// One line of the customer's cart: a snapshot of the product, the quantity in the chosen unit and
// the price of one unit as it was when the line was made (or last refreshed from the catalogue).
class CartItem
{
public:
    // The stored form keeps its keys in a fixed order, which a QJsonObject would not.
    using Json = QList<QPair<QString, QJsonValue>>;

    // Without a unit type or price the product's own unit type and its effective price.
    CartItem(ProductModel product, Decimal quantity, std::optional<QString> unitType = std::nullopt,
             std::optional<Decimal> unitPrice = std::nullopt);

    const ProductModel &product() const { return m_product; }
    Decimal quantity() const { return m_quantity; }
    void setQuantity(Decimal quantity) { m_quantity = quantity; }
    const QString &chosenUnitType() const { return m_chosenUnitType; }
    Decimal chosenUnitPrice() const { return m_chosenUnitPrice; }
    // A line of an order being edited: how much of the product the order holds at the chosen
    // price. The backend keeps that price for at most this quantity and prices the rest as a new
    // order. None for a line of a new order. Not stored with the cart.
    std::optional<Decimal> keptQuantity() const { return m_keptQuantity; }
    void setKeptQuantity(std::optional<Decimal> quantity) { m_keptQuantity = quantity; }

    // How far one press of the cart's steppers moves the quantity.
    Decimal step() const;
    // Exact, rounded to the cent as the backend stores a line's subtotal; in an edit, a quantity
    // above the kept one costs the product's price of today, as the backend will charge it.
    Decimal subtotal() const;

    // Same product and same chosen unit: never two such lines in one cart.
    bool isSameLine(const CartItem &other) const;

    Json toJson() const;
    static const QStringList &jsonKeys();
    // Throws the model's format error for a line that cannot be read.
    static CartItem fromJson(const QJsonObject &json);

    // Ordered key/value pairs as a JSON object's text.
    static QByteArray toJsonText(const Json &json);

    friend bool operator==(const CartItem &, const CartItem &) = default;

private:
    ProductModel m_product;
    Decimal m_quantity;
    QString m_chosenUnitType;
    Decimal m_chosenUnitPrice;
    std::optional<Decimal> m_keptQuantity;
};

#pragma once

#include "core/utils/decimal.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// One product of a shop's catalogue ("products"). The customer's stored cart keeps products in
// the same row form.
class ProductModel
{
public:
    struct Fields
    {
        QString id;
        QString shopId;
        QString nameAr;
        QString nameFr;
        Decimal price;
        QString unitType;
        Decimal stock;
        std::optional<QString> photoUrl;
        std::optional<QString> barcode;
        Decimal capitalCost;
        Decimal profit;
        bool discountActive = false;
        Decimal discountValue;
        bool debtBanned = false;
        bool sellByHalf = false;
        int lowStockThreshold = 0;
        std::optional<QDateTime> expiryDate;
        bool isAvailable = false;
        QDateTime createdAt;
        std::optional<Decimal> createdStock;
        std::optional<QDateTime> outOfStockAt;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    // Sold by weight (kilograms); every other unit type is sold by the piece.
    static inline const QString unitByWeight = QStringLiteral("par_kg");
    static inline const QString unitByPiece = QStringLiteral("par_unite");

    ProductModel() = default;
    explicit ProductModel(Fields fields) : m(std::move(fields)) {}
    static ProductModel fromMap(const QJsonObject &row);

    // The row written on insert or update, without "id" and the backend's own columns.
    QJsonObject toMap() const;
    // toMap's keys in the order they are written.
    static const QStringList &mapKeys();
    // The columns a customer reads: every one but the shop's cost and profit, which only the
    // shop's own view of its catalogue carries.
    static const QString &customerColumns();

    const QString &id() const { return m.id; }
    const QString &shopId() const { return m.shopId; }
    const QString &nameAr() const { return m.nameAr; }
    const QString &nameFr() const { return m.nameFr; }
    Decimal price() const { return m.price; }
    const QString &unitType() const { return m.unitType; }
    Decimal stock() const { return m.stock; }
    const std::optional<QString> &photoUrl() const { return m.photoUrl; }
    const std::optional<QString> &barcode() const { return m.barcode; }
    Decimal capitalCost() const { return m.capitalCost; }
    Decimal profit() const { return m.profit; }
    bool discountActive() const { return m.discountActive; }
    Decimal discountValue() const { return m.discountValue; }
    bool debtBanned() const { return m.debtBanned; }
    bool sellByHalf() const { return m.sellByHalf; }
    int lowStockThreshold() const { return m.lowStockThreshold; }
    const std::optional<QDateTime> &expiryDate() const { return m.expiryDate; }
    bool isAvailable() const { return m.isAvailable; }
    const QDateTime &createdAt() const { return m.createdAt; }
    const std::optional<Decimal> &createdStock() const { return m.createdStock; }
    const std::optional<QDateTime> &outOfStockAt() const { return m.outOfStockAt; }
    const Fields &fields() const { return m; }

    bool isByWeight() const;
    Decimal qtyStep() const;
    Decimal qtyDefault() const;
    Decimal effectivePrice() const;
    // Still valid during the whole expiry day (until 23:59:59 local time).
    // By the backend's day (ExpiryRule): sold through the expiry date's UTC day.
    bool isExpired(const QDateTime &now) const;
    QString localName(const QString &languageCode) const;

    friend bool operator==(const ProductModel &, const ProductModel &) = default;

private:
    Fields m;
};

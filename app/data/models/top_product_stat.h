#pragma once

#include "core/utils/decimal.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// A row of "top_products_by_sales". No key is required.
class TopProductStat
{
public:
    struct Fields
    {
        QString nameAr;
        QString nameFr;
        std::optional<QString> photoUrl;
        Decimal totalQty;
        Decimal totalAmount;
        int ordersCount = 0;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    TopProductStat() = default;
    explicit TopProductStat(Fields fields) : m(std::move(fields)) {}
    static TopProductStat fromMap(const QJsonObject &row);

    const QString &nameAr() const { return m.nameAr; }
    const QString &nameFr() const { return m.nameFr; }
    const std::optional<QString> &photoUrl() const { return m.photoUrl; }
    Decimal totalQty() const { return m.totalQty; }
    Decimal totalAmount() const { return m.totalAmount; }
    int ordersCount() const { return m.ordersCount; }
    const Fields &fields() const { return m; }

    // The name in the given language, falling back to the other one when it is empty.
    QString nameFor(const QString &languageCode) const;

    friend bool operator==(const TopProductStat &, const TopProductStat &) = default;

private:
    Fields m;
};

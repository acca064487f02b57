#pragma once

#include "core/utils/decimal.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

// One line of a period's breakdown: a category, a reason or a product name, and its sum.
using SumLine = QPair<QString, Decimal>;

// A period of expenses as the backend sums it, archived ones included.
struct ExpenseSums
{
    Decimal total;
    // Largest first; no category or an empty one counts as "other".
    QList<SumLine> categories;

    static ExpenseSums fromMap(const QJsonObject &map);
    friend bool operator==(const ExpenseSums &, const ExpenseSums &) = default;
};

// A period of stock losses as the backend sums it, archived ones included; a loss is worth its
// quantity times its cost price.
struct LossSums
{
    // Every reason but expiry.
    Decimal total;
    Decimal expiryTotal;
    // Largest first, expiry left out.
    QList<SumLine> reasons;
    // The five products that lost most, largest first, expiry left out.
    QList<SumLine> products;

    static LossSums fromMap(const QJsonObject &map);
    friend bool operator==(const LossSums &, const LossSums &) = default;
};

#pragma once

#include "core/utils/decimal.h"

#include <QDate>
#include <QString>

#include <optional>

class AppLocalizations;

// What the product form checks before saving, in order; the first problem is the one shown.
namespace ProductFormChecks {

struct Input
{
    QString name;
    Decimal price;
    Decimal cost;
    bool stockLocked = false;
    Decimal stock;
    bool discountActive = false;
    Decimal discount;
    std::optional<QDate> expiry;
    // The edited product's own stored expiry day: kept even when already past.
    std::optional<QDate> storedExpiry;
    QDate tomorrow;
};

// The message of the first failed check, or none.
std::optional<QString> problem(const Input &input, const AppLocalizations &l10n);

// A trimmed text read as a number; 0 when it is not one.
Decimal number(const QString &text);

} // namespace ProductFormChecks

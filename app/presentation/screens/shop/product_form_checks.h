#pragma once

#include <QDate>
#include <QString>

#include <optional>

class AppLocalizations;

// What the product form checks before saving, in order; the first problem is the one shown.
namespace ProductFormChecks {

struct Input
{
    QString name;
    double price = 0;
    double cost = 0;
    bool stockLocked = false;
    double stock = 0;
    bool discountActive = false;
    double discount = 0;
    std::optional<QDate> expiry;
    // The edited product's own stored expiry day: kept even when already past.
    std::optional<QDate> storedExpiry;
    QDate tomorrow;
};

// The message of the first failed check, or none.
std::optional<QString> problem(const Input &input, const AppLocalizations &l10n);

// A trimmed text read as a number; 0 when it is not one.
double number(const QString &text);

} // namespace ProductFormChecks

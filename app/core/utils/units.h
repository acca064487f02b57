#pragma once

#include <QString>

class AppLocalizations;

// Quantities by product unit type: "par_kg" (by weight) or anything else (by the piece).
bool unitIsByWeight(const QString &unitType);

// Whole numbers without a point; others in the shortest text that reads back the same number.
QString trimNum(double value);

// trimNum, plus " kg" / " كغ" for goods sold by weight (then one isolated run).
QString formatQty(const QString &unitType, const AppLocalizations &l10n, double quantity);

// trimNum by weight; by the piece, rounded to a whole number (halves away from zero).
QString formatQtyPlain(const QString &unitType, double quantity);

// "بالكيلو" / "Au kilo" by weight, "الوحدة" / "À l'unité" otherwise.
QString unitTypeLabel(const QString &unitType, const AppLocalizations &l10n);

inline double defaultQtyForUnit(const QString &)
{
    return 1;
}

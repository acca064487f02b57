#pragma once

#include "core/utils/decimal.h"

#include <QString>

class AppLocalizations;

// Quantities by product unit type: "par_kg" (by weight) or anything else (by the piece).
bool unitIsByWeight(const QString &unitType);

// Whole numbers without a point; others in the shortest text that reads back the same number.
QString trimNum(Decimal value);

// trimNum, plus " kg" / " كغ" for goods sold by weight (then one isolated run).
QString formatQty(const QString &unitType, const AppLocalizations &l10n, Decimal quantity);

// trimNum by weight; by the piece, rounded to a whole number (halves away from zero).
QString formatQtyPlain(const QString &unitType, Decimal quantity);

// "بالكيلو" / "Au kilo" by weight, "الوحدة" / "À l'unité" otherwise.
QString unitTypeLabel(const QString &unitType, const AppLocalizations &l10n);

inline Decimal defaultQtyForUnit(const QString &)
{
    return Decimal::fromInteger(1);
}

/*
 * Turns quantities and unit types into display text. Everything branches on unitIsByWeight(), so a
 * unit type it does not recognise, even an empty one, is handled as sold by the piece.
 */
#include "core/utils/units.h"

#include "core/utils/bidi.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"

bool unitIsByWeight(const QString &unitType)
{
    // The comparison is exact, case included.
    return unitType == u"par_kg";
}

QString trimNum(Decimal value)
{
    return value.toString();
}

QString formatQty(const QString &unitType, const AppLocalizations &l10n, Decimal quantity)
{
    const QString text = trimNum(quantity);
    if (!unitIsByWeight(unitType))
        return text;
    // Isolated by its first letter: "0.75 kg" in French, "0.75 كغ" read from the right in Arabic.
    return Bidi::isolate(text + u' ' + Texts::kilogram(l10n));
}

QString formatQtyPlain(const QString &unitType, Decimal quantity)
{
    if (unitIsByWeight(unitType))
        return trimNum(quantity);
    // Only this path rounds: 2.5 pieces give "3", while formatQty() would show "2.5".
    return trimNum(quantity.rounded(0));
}

QString unitTypeLabel(const QString &unitType, const AppLocalizations &l10n)
{
    if (unitIsByWeight(unitType))
        return Texts::perKilo(l10n);
    return Texts::perUnit(l10n);
}

#include "core/utils/units.h"

#include "core/utils/bidi.h"
#include "core/utils/decimal_text.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"

#include <cmath>

bool unitIsByWeight(const QString &unitType)
{
    return unitType == u"par_kg";
}

QString trimNum(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // The shortest round-trip digits already carry no trailing zeros.
    return DecimalText::fromDouble(value).toText(false);
}

QString formatQty(const QString &unitType, const AppLocalizations &l10n, double quantity)
{
    const QString text = trimNum(quantity);
    if (!unitIsByWeight(unitType))
        return text;
    // Isolated by its first letter: "0.75 kg" in French, "0.75 كغ" read from the right in Arabic.
    return Bidi::isolate(text + u' ' + Texts::kilogram(l10n));
}

QString formatQtyPlain(const QString &unitType, double quantity)
{
    if (unitIsByWeight(unitType) || !std::isfinite(quantity))
        return trimNum(quantity);
    return trimNum(std::round(quantity));
}

QString unitTypeLabel(const QString &unitType, const AppLocalizations &l10n)
{
    if (unitIsByWeight(unitType))
        return Texts::perKilo(l10n);
    return Texts::perUnit(l10n);
}

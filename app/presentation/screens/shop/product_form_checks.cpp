/*
 * Turns the form's texts into numbers and finds the first rule the entries break; since the checks
 * run in order, later ones can rely on earlier ones, such as a positive price and cost.
 */
#include "presentation/screens/shop/product_form_checks.h"

#include "l10n/app_localizations.h"
#include "l10n/texts_shop.h"
#include "presentation/widgets/common/decimal_field.h"

namespace ProductFormChecks {

Decimal number(const QString &text)
{
    return DecimalField::value(text).value_or(Decimal());
}

std::optional<QString> problem(const Input &in, const AppLocalizations &l)
{
    if (in.name.trimmed().isEmpty())
        return Texts::productNameRequired(l);
    if (in.price <= 0)
        return Texts::priceMustBePositive(l);
    if (in.cost <= 0)
        return Texts::costMustBePositive(l);
    if (in.cost >= in.price)
        return Texts::costMustBeBelowPrice(l);
    if (!in.stockLocked && in.stock <= 0)
        return Texts::stockMustBePositive(l);
    if (in.discountActive && in.discount <= 0)
        return Texts::discountMustBePositive(l);
    if (in.discountActive && in.discount >= in.price)
        return Texts::discountMustBeBelowPrice(l);
    // The discounted price must stay above the cost: with price 100 and cost 70, a discount of 29
    // passes and 30 is refused.
    if (in.discountActive && in.price - in.discount <= in.cost)
        return Texts::discountBelowCost(l);
    if (in.expiry && in.expiry != in.storedExpiry && *in.expiry < in.tomorrow)
        return Texts::expiryMustBeInFuture(l);
    return std::nullopt;
}

} // namespace ProductFormChecks

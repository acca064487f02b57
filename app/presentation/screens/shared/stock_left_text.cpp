/*
 * Fills two translated sentences about a product's remaining stock, both through one helper that
 * formats the quantity.
 */
#include "presentation/screens/shared/stock_left_text.h"

#include "core/utils/bidi.h"
#include "core/utils/units.h"
#include "data/models/product_model.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"

namespace StockLeftText {

namespace {

QString stockOf(const ProductModel &product, const AppLocalizations &l)
{
    return formatQty(product.unitType(), l, product.stock());
}

} // namespace

QString of(const ProductModel &product, const QString &nameLanguage, const AppLocalizations &l)
{
    // Both values go in through one arg call, so a "%1" inside a product's name is not taken for a
    // place to fill.
    return Texts::onlyLeftOf(l).arg(stockOf(product, l), Bidi::isolate(product.localName(nameLanguage)));
}

QString adjust(const ProductModel &product, const AppLocalizations &l)
{
    return Texts::onlyLeftAdjustQuantity(l).arg(stockOf(product, l));
}

} // namespace StockLeftText

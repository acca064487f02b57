/*
 * Filters a product list by text, unit type and credit, then sorts what is left by price or by
 * name. A product must pass each filter that is set; an empty text or an unset option lets
 * everything through. The input list is left as it is and the result is a new list.
 */
#include "core/utils/product_query.h"

#include <QStringView>

#include <algorithm>

namespace {

bool codeUnitsLess(QStringView a, QStringView b)
{
    // Compares raw UTF-16 values, so the order does not depend on the system's locale.
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
}

} // namespace

QList<ProductModel> ProductQuery::apply(const QList<ProductModel> &products,
                                        const QString &languageCode) const
{
    const QString needle = text.trimmed().toLower();
    QList<ProductModel> result;
    result.reserve(products.size());
    for (const ProductModel &product : products) {
        // The text is searched as one piece, blanks included, in either name whatever the display
        // language.
        if (!needle.isEmpty() && !product.nameAr().toLower().contains(needle) &&
            !product.nameFr().toLower().contains(needle))
            continue;
        if (unitType && product.unitType() != *unitType)
            continue;
        // The two flags are opposites, so equal values mean a mismatch: true drops the products
        // banned from debt, false keeps only those.
        if (creditOk && product.debtBanned() == *creditOk)
            continue;
        result.append(product);
    }

    if (sort == sortPriceAsc) {
        // The sort is not stable: products of equal price may come out in any order.
        std::sort(result.begin(), result.end(), [](const ProductModel &a, const ProductModel &b) {
            return a.effectivePrice() < b.effectivePrice();
        });
    } else if (sort == sortPriceDesc) {
        std::sort(result.begin(), result.end(), [](const ProductModel &a, const ProductModel &b) {
            return a.effectivePrice() > b.effectivePrice();
        });
    } else {
        // Any other sort value lands here and orders by the name in the given language.
        std::sort(result.begin(), result.end(),
                  [&languageCode](const ProductModel &a, const ProductModel &b) {
                      return codeUnitsLess(a.localName(languageCode), b.localName(languageCode));
                  });
    }
    return result;
}

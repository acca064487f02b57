/*
 * Narrows a product list by search text and optional filters, then sorts what is left by price or
 * by localised name. Filtering comes first, so sort keys are computed only for the products kept.
 * Both sorts are stable: products with equal keys keep their loaded order.
 */
#include "presentation/lists/product_query.h"

#include "core/utils/list_search.h"

#include <QStringView>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Compares UTF-16 units by number, without locale rules: "Z" (90) comes before "a" (97), and a
// name that is a prefix of another comes first.
bool codeUnitsLess(QStringView a, QStringView b)
{
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
}

// Sorts by a key computed once per product, not once per comparison (a name is built anew each
// time it is asked for), moving each product once.
template<typename Key, typename Less> void sortByKey(QList<ProductModel> &rows, Key key, Less less)
{
    using KeyType = decltype(key(std::declval<const ProductModel &>()));
    std::vector<std::pair<KeyType, qsizetype>> keyed;
    keyed.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        keyed.emplace_back(key(rows.at(i)), i);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&less](const auto &a, const auto &b) { return less(a.first, b.first); });
    QList<ProductModel> sorted;
    sorted.reserve(rows.size());
    // Each index occurs exactly once in `keyed`, so no product is moved from twice. The emptied
    // list is replaced right after.
    for (const auto &entry : keyed)
        sorted.append(std::move(rows[entry.second]));
    rows = std::move(sorted);
}

} // namespace

QList<ProductModel> ProductQuery::apply(const QList<ProductModel> &products,
                                        const QString &languageCode) const
{
    const ProductSearch search(text);
    QList<ProductModel> result;
    result.reserve(products.size());
    for (const ProductModel &product : products) {
        if (!search.matches(product.nameAr(), product.nameFr(), product.barcode().value_or(QString())))
            continue;
        if (availableOnly && !product.isAvailable())
            continue;
        if (unitType && product.unitType() != *unitType)
            continue;
        // The two flags have opposite senses, so equal values mean a mismatch: creditOk true drops
        // a product whose debtBanned is true, and creditOk false drops one where it is false.
        if (creditOk && product.debtBanned() == *creditOk)
            continue;
        result.append(product);
    }

    const auto price = [](const ProductModel &product) { return product.effectivePrice(); };
    if (sort == sortPriceAsc) {
        sortByKey(result, price, std::less<>());
    } else if (sort == sortPriceDesc) {
        sortByKey(result, price, std::greater<>());
    } else {
        sortByKey(
            result, [&languageCode](const ProductModel &product) { return product.localName(languageCode); },
            [](const QString &a, const QString &b) { return codeUnitsLess(a, b); });
    }
    return result;
}

#pragma once

#include "data/models/product_model.h"

#include <QList>
#include <QString>

#include <optional>

// The search, filters and order a product list is shown with, the same for every screen and sheet
// that lists products (the catalogue, the stock, the cart's and the point of sale's pickers, the
// loss form); owned by its screen and edited in place by ProductFilterBar where there is one.
class ProductQuery
{
public:
    static inline const QString sortByName = QStringLiteral("name");
    static inline const QString sortPriceAsc = QStringLiteral("price_asc");
    static inline const QString sortPriceDesc = QStringLiteral("price_desc");

    // As typed; apply() keeps the products that match it by the product search (ProductSearch).
    QString text;
    // "par_unite" or "par_kg"; none keeps every unit type.
    std::optional<QString> unitType;
    // true: only products that may be bought on credit; false: only those barred from it.
    std::optional<bool> creditOk;
    // Products marked unavailable left out (the customer cannot order them).
    bool availableOnly = false;
    // sortByName, sortPriceAsc or sortPriceDesc; any other value sorts by name.
    QString sort = sortByName;

    // A new filtered and sorted list; `products` is left as it was. Names are compared by plain
    // character codes (upper case before lower case), in `languageCode`'s name ("ar" or "fr").
    QList<ProductModel> apply(const QList<ProductModel> &products, const QString &languageCode) const;
};

/*
 * Filters a product list down to expired stock still on hand, then prices that loss per product or
 * in all.
 */
#include "data/models/pending_expiry.h"

QList<ProductModel> pendingExpired(const QList<ProductModel> &products, const std::optional<DateRange> &range,
                                   const QDateTime &now)
{
    QList<ProductModel> kept;
    for (const ProductModel &product : products) {
        // The cheap tests first: a shop holds thousands of products, few of them expired.
        if (!product.expiryDate() || product.stock() <= 0 || !product.isExpired(now))
            continue;
        // The date is set here, since products without one were skipped above.
        if (range && !dateInRange(*product.expiryDate(), range))
            continue;
        kept.append(product);
    }
    return kept;
}

// The selling price and discount play no part: 3 in stock at a cost of 120 gives 360.
Decimal pendingExpiryValue(const ProductModel &product)
{
    return product.stock() * product.capitalCost();
}

Decimal pendingExpiryTotal(const QList<ProductModel> &pending)
{
    Decimal total;
    for (const ProductModel &product : pending)
        total += pendingExpiryValue(product);
    return total;
}

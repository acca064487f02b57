#pragma once

#include "core/utils/date_range.h"
#include "core/utils/decimal.h"
#include "data/models/product_model.h"

#include <QDateTime>
#include <QList>

#include <optional>

// Stock past its expiry date and not yet written off: a loss the shop still has to record.

// The products that still hold stock and have expired at `now`, their expiry date within `range`
// (any date without one), in the order given.
QList<ProductModel> pendingExpired(const QList<ProductModel> &products, const std::optional<DateRange> &range,
                                   const QDateTime &now);

// What writing the product off would lose: its stock at its capital cost.
Decimal pendingExpiryValue(const ProductModel &product);

// The sum of the products' values.
Decimal pendingExpiryTotal(const QList<ProductModel> &pending);

#pragma once
// A stock typed in the product form over the stock the form showed when it opened.
#include "core/utils/decimal.h"

struct StockChange
{
    Decimal seen;
    Decimal stock;
};

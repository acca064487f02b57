#pragma once

#include "presentation/controllers/common/product_line.h"

// One line of the customer's cart: a line of goods like a sale's, with its stored form.
using CartItem = ProductLine;

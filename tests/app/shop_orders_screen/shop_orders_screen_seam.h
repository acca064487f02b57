#pragma once

// The orders screen's private parts its tests reach, through its one seam for tests: defined once
// for every test file of the program.
#include "presentation/screens/shop/shop_orders_screen.h"

#include <utility>

struct ShopOrdersScreen::ForTests
{
    template<typename... A> static decltype(auto) scanForOrder(ShopOrdersScreen *self, A &&...a)
    {
        return self->_scanForOrder(std::forward<A>(a)...);
    }
};

#pragma once

#include "data/models/order_model.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

namespace bench {

// Either side's orders screen, opened with 50 and with 5,000 orders its controller already holds:
// the big list should open within 3x the small one, each opening making `readsPerOpening` orders
// reads (the customer's history is read on opening, the shop's when its tab is shown). What
// differs between the sides is who signs in, where the orders are held and the screen.
struct OrdersScreenBench
{
    bool signInAsShop = false;
    std::function<QList<OrderModel>()> held;
    std::function<void(const QList<OrderModel> &)> hold;
    std::function<std::unique_ptr<QWidget>()> make;
    int readsPerOpening = 1;

    // Seeds the backend, times the openings and prints the figures; the program's exit status.
    int run() const;
};

} // namespace bench

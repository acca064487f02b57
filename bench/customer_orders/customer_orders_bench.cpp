// Opening the customer's orders screen with 50 and with 5,000 orders under way, the controller
// already holding them: the list builds only the cards in view, so the big list should open within
// 3x the small one. Each opening makes one orders read (the history).
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/customer/customer_orders_screen.h"

#include "bench_app.h"
#include "bench_session.h"
#include "orders_screen_bench.h"

int main(int argc, char **argv)
{
    bench::BenchApp app(argc, argv);
    return bench::OrdersScreenBench{
        .signInAsShop = false,
        .held = [] { return bench::session().customer()->myOrders(); },
        .hold = [](const QList<OrderModel> &orders) { bench::session().customer()->myOrders = orders; },
        .make = [] { return std::make_unique<CustomerOrdersScreen>(bench::session()); },
    }
        .run();
}

// Opening the shop's orders screen with 50 and with 5,000 active orders, the controller already
// holding them: the list builds only the cards in view, so the big list should open within 3x the
// small one. Beyond the controller's live lists, an opening on the active tab reads nothing: the
// history is read when its tab is first shown.
// Recorded (dev build, shared 8-core VM): 50 orders 25.4 ms, 5,000 orders 37.0 ms (1.46x), one read
// (before the history was read on demand).
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/shop_orders_screen.h"

#include "bench_session.h"
#include "bench_app.h"
#include "orders_screen_bench.h"

int main(int argc, char **argv)
{
    bench::BenchApp app(argc, argv);
    return bench::OrdersScreenBench{
        .signInAsShop = true,
        .held = [] { return bench::session().shop()->orders(); },
        .hold = [](const QList<OrderModel> &orders) { bench::session().shop()->orders = orders; },
        .make = [] { return std::make_unique<ShopOrdersScreen>(bench::session()); },
        .readsPerOpening = 0,
    }
        .run();
}

// Opening the stock screen with 50 and with 5,000 products, the controller already holding them:
// the list builds only the tiles in view, so the big list should open within 3x the small one.
// Opening makes no request beyond the controller's live list.
// Recorded (dev build, shared 8-core VM): see the report of the run.
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/stock_screen.h"

#include "bench_app.h"
#include "bench_session.h"
#include "screen_timing.h"

#include <cstdio>

int main(int argc, char **argv)
{
    bench::BenchApp app(argc, argv);
    testsupport::Backend &backend = bench::freshBackend();
    const testsupport::TestUser shop = backend.createUser(QStringLiteral("shop"));
    backend.sql(QStringLiteral("insert into public.products (shop_id, name_ar, name_fr, price, capital_cost, "
                               "stock, unit_type, discount_active, discount_value, created_at) "
                               "select $1, 'منتج ' || g, 'Produit ' || g, 10 + g % 90, 5, g % 7, "
                               "(array['par_unite', 'par_kg'])[1 + g % 2], g % 5 = 0, g % 5, "
                               "now() - g * interval '1 minute' from generate_series(1, 5000) g"),
                {shop.id});

    const bench::BenchSession session(backend, shop);
    int requests = 0;
    session.countReplies(requests);

    Session &shopSession = session.session();
    ShopController *controller = shopSession.shop();
    // Sign-in reads no list; the one the screen shows is read ahead, as its first opening asks.
    controller->want(ShopList::Products);
    if (!QTest::qWaitFor([&] { return controller->products().size() == 5000; }, 30000)) {
        std::printf("the controller did not load the 5,000 products\n");
        return 1;
    }
    QTest::qWait(1000); // the controller's remaining opening loads
    const QList<ProductModel> all = controller->products();
    bool noRequest = true;
    const bench::SmallBig open = bench::timeSmallBig(11, [&](int count) -> std::optional<double> {
        controller->products = all.mid(0, count);
        requests = 0;
        auto opened = bench::openScreen([&] { return std::make_unique<ShopStockScreen>(shopSession); });
        QTest::qWait(100);
        noRequest = noRequest && requests == 0;
        bench::closeScreen(opened.screen);
        return opened.ms;
    });
    const bool fast = open.report("stock screen", "product", "products");
    std::printf("requests while opening: %s\n", noRequest ? "none (ok)" : "SOME");
    return fast && noRequest ? 0 : 1;
}

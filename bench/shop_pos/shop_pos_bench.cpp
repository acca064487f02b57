// Opening the point of sale's product and offline-customer sheets with 50 and with 5,000 rows, the
// controller already holding them: the rows are read from the matches only when drawn, so the big
// sheet should open within 3x the small one.
// Recorded (dev build, shared 8-core VM under load): products 21.0 ms -> 35.8 ms (1.70x), offline
// customers 17.3 ms -> 28.7 ms (1.66x).
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/shop_sell_screen.h"

#include "bench_app.h"
#include "bench_session.h"
#include "screen_timing.h"

#include "kit/overlay.h"
#include "kit/spawn.h"

#include <QListView>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

// The sheets opened straight, as the tests reach them, so only the sheet itself is timed.
struct ShopSellScreen::ForTests
{
    static QCoro::Task<> browseProducts(ShopSellScreen *self) { return self->_browseProducts(); }
    static QCoro::Task<> pickOfflineCustomer(ShopSellScreen *self) { return self->_pickOfflineCustomer(); }
};

namespace {

// From the tap to the sheet's list drawn in the window; the sheet is then closed.
double openSheet(QWidget *window, ShopSellScreen *screen, const std::function<QCoro::Task<>()> &open,
                 const QString &listName, bool &ok)
{
    QElapsedTimer t;
    t.start();
    kit::spawn(open(), "bench sheet");
    QListView *list = nullptr;
    ok = QTest::qWaitFor(
             [&] { return (list = window->findChild<QListView *>(listName)) && list->isVisible(); }, 10000) &&
         ok;
    QImage image(bench::kWidth, bench::kHeight, QImage::Format_ARGB32_Premultiplied);
    window->render(&image);
    const double ms = bench::msSince(t);
    kit::Overlay::instance().closeTop();
    ok = QTest::qWaitFor([] { return kit::Overlay::instance().openCount() == 0; }, 10000) && ok;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    (void)screen;
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    bench::BenchApp app(argc, argv);
    testsupport::Backend &backend = bench::freshBackend();
    const testsupport::TestUser shop = backend.createUser(QStringLiteral("shop"));
    backend.sql(
        QStringLiteral("insert into public.products (shop_id, name_ar, name_fr, price, unit_type, stock) "
                       "select $1, 'منتج ' || g, 'Produit ' || g, 10 + g % 90, "
                       "(array['par_unite', 'par_kg'])[1 + g % 2], g % 7 from generate_series(1, 5000) g"),
        {shop.id});
    backend.sql(QStringLiteral("insert into public.offline_customers (shop_id, name, phone) "
                               "select $1, 'زبون ' || g, '2200' || g from generate_series(1, 5000) g"),
                {shop.id});

    const bench::BenchSession session(backend, shop);

    Session &shopSession = session.session();
    ShopController *controller = shopSession.shop();
    // Sign-in reads no list; those the screen shows are read ahead, as its first opening asks (a
    // read still running at the end would be reported as a leak).
    controller->want(ShopList::Products);
    controller->want(ShopList::Clients);
    if (!QTest::qWaitFor(
            [&] {
                return controller->products().size() == 5000 &&
                       controller->offlineCustomers().size() == 5000 &&
                       controller->hasRead(ShopList::Clients);
            },
            30000)) {
        std::printf("the controller did not load the 5,000 products and offline customers\n");
        return 1;
    }
    QTest::qWait(500); // the controller's remaining opening loads
    const QList<ProductModel> products = controller->products();
    const QList<OfflineCustomerModel> customers = controller->offlineCustomers();

    auto window = std::make_unique<QWidget>();
    window->resize(480, 800);
    auto *screen = new ShopSellScreen(shopSession, window.get());
    screen->resize(480, 800);
    kit::Overlay::instance().setHost(window.get());
    window->show();

    std::vector<double> products50, products5000, offline50, offline5000;
    bool ok = true;
    for (int i = 0; i < 11; ++i) {
        for (const int count : {50, 5000}) {
            controller->products = products.mid(0, count);
            controller->offlineCustomers = customers.mid(0, count);
            (count == 50 ? products50 : products5000)
                .push_back(openSheet(
                    window.get(), screen,
                    [screen] { return ShopSellScreen::ForTests::browseProducts(screen); },
                    QStringLiteral("posProductList"), ok));
            (count == 50 ? offline50 : offline5000)
                .push_back(openSheet(
                    window.get(), screen,
                    [screen] { return ShopSellScreen::ForTests::pickOfflineCustomer(screen); },
                    QStringLiteral("posOfflineList"), ok));
        }
    }
    bool fast = true;
    const auto report = [&fast](const char *what, const std::vector<double> &small,
                                const std::vector<double> &big) {
        const double a = bench::median(small), b = bench::median(big);
        fast = fast && b <= 3 * a;
        std::printf("%s sheet, 50 rows: %.2f ms; 5000 rows: %.2f ms (medians) -> %.2fx [%s, limit 3x]\n",
                    what, a, b, b / a, b <= 3 * a ? "ok" : "TOO SLOW");
    };
    report("products", products50, products5000);
    report("offline customers", offline50, offline5000);
    if (!ok)
        std::printf("a sheet did not open or close in time\n");
    kit::Overlay::instance().setHost(nullptr);
    window.reset();
    return fast && ok ? 0 : 1;
}

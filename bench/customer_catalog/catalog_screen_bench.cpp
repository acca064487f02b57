// Opening the catalogue of a shop with 50 and with 5,000 products, the controller already holding
// that catalogue (the screen's own reload is counted apart): the grid builds only the cards in
// view, so the big catalogue should open within 3x the small one. Each opening must make exactly
// one products read.
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/customer/customer_catalog_screen.h"

#include "bench_app.h"
#include "bench_session.h"
#include "screen_timing.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

namespace {

ShopModel shopWith(testsupport::Backend &backend, const QString &customerId, int products)
{
    const testsupport::TestUser shop = backend.createUser(QStringLiteral("shop"));
    bench::joinShop(backend, shop.id, customerId);
    backend.sql(
        QStringLiteral("insert into public.products (shop_id, name_ar, name_fr, price, unit_type, stock, "
                       "capital_cost, profit) select $1, 'منتج ' || g, 'Produit ' || g, 10 + g % 90, "
                       "case when g % 3 = 0 then 'par_kg' else 'par_unite' end, g % 7, 5, 5 "
                       "from generate_series(1, $2::int) g"),
        {shop.id, products});
    const QJsonArray rows = backend.sql(
        QStringLiteral("select row_to_json(s) as shop from public.shops s where s.id = $1"), {shop.id});
    return ShopModel::fromMap(rows.at(0).toObject().value(QStringLiteral("shop")).toObject());
}

} // namespace

int main(int argc, char **argv)
{
    bench::BenchApp app(argc, argv);
    testsupport::Backend &backend = bench::freshBackend();
    const testsupport::TestUser customer = backend.createUser(QStringLiteral("customer"));
    const ShopModel small = shopWith(backend, customer.id, 50);
    const ShopModel big = shopWith(backend, customer.id, 5000);

    const bench::BenchSession session(backend, customer);
    int productReads = 0;
    session.countReplies(productReads, bench::pathEndsWith("/rest/v1/products"));

    Session &signedIn = session.session();
    CustomerController *controller = signedIn.customer();
    QTest::qWait(500); // the controller's own opening loads
    bool oneRead = true;
    const bench::SmallBig open = bench::timeSmallBig(11, [&](int count) -> std::optional<double> {
        const ShopModel &shop = count == 50 ? small : big;
        QCoro::waitFor(controller->setActiveShop(shop));
        QCoro::waitFor(controller->loadCatalog(shop.id()));
        productReads = 0;
        auto opened = bench::openScreen([&] { return std::make_unique<CustomerCatalogScreen>(signedIn); });
        const bool read =
            QTest::qWaitFor([&] { return productReads > 0 && !controller->isLoading(); }, 10000);
        QTest::qWait(50);
        oneRead = oneRead && read && productReads == 1;
        bench::closeScreen(opened.screen);
        return opened.ms;
    });
    const bool fast = open.report("catalogue", "product", "products");
    std::printf("products reads per opening: %s\n", oneRead ? "1 (ok)" : "NOT 1");
    return fast && oneRead ? 0 : 1;
}

// Opening the catalogue of a shop with 50 and with 5,000 products, the controller already holding
// that catalogue (the screen's own reload is counted apart): the grid builds only the cards in
// view, so the big catalogue should open within 3x the small one. Each opening must make exactly
// one products read.
#include "core/services/supabase_service.h"
#include "core/theme/app_theme.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/screens/customer/customer_catalog_screen.h"

#include "backend_fixture.h"

#include "kit/registry.h"

#include "supabase/auth.h"
#include "supabase/client.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

ShopModel shopWith(testsupport::Backend &backend, const QString &customerId, int products)
{
    const testsupport::TestUser shop = backend.createUser(QStringLiteral("shop"));
    backend.sql(QStringLiteral("insert into public.shop_customers (shop_id, customer_id, joined_via) "
                               "values ($1, $2, 'code')"),
                {shop.id, customerId});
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::apply(app);

    testsupport::Backend &backend = testsupport::Backend::instance();
    backend.resetDatabase();
    const testsupport::TestUser customer = backend.createUser(QStringLiteral("customer"));
    const ShopModel small = shopWith(backend, customer.id, 50);
    const ShopModel big = shopWith(backend, customer.id, 5000);

    supabase::ClientOptions options =
        SupabaseService::clientOptions(std::make_shared<supabase::MemoryLocalStorage>());
    options.auth.autoRefreshToken = false;
    auto client = std::make_unique<supabase::Client>(backend.url(), backend.publishableKey(), options);
    QCoro::waitFor(client->initialize());
    QCoro::waitFor(client->auth().setSession(customer.refreshToken));
    SupabaseService::instance().setClient(client.get());
    int productReads = 0;
    QObject::connect(client->network(), &QNetworkAccessManager::finished, [&](QNetworkReply *reply) {
        if (reply->url().path().endsWith(QLatin1String("/rest/v1/products")))
            ++productReads;
    });

    CustomerController *controller = CustomerController::to();
    QTest::qWait(500); // the controller's own opening loads
    std::vector<double> open50, open5000;
    bool oneRead = true;
    for (int i = 0; i < 11; ++i) {
        for (const ShopModel *shop : {&small, &big}) {
            QCoro::waitFor(controller->setActiveShop(*shop));
            QCoro::waitFor(controller->loadCatalog(shop->id()));
            productReads = 0;
            QElapsedTimer t;
            t.start();
            auto screen = std::make_unique<CustomerCatalogScreen>();
            screen->resize(480, 800);
            screen->show();
            QCoreApplication::sendPostedEvents();
            QImage image(480, 800, QImage::Format_ARGB32_Premultiplied);
            screen->render(&image);
            (shop == &small ? open50 : open5000).push_back(double(t.nsecsElapsed()) / 1e6);
            const bool read =
                QTest::qWaitFor([&] { return productReads > 0 && !controller->isLoading(); }, 10000);
            QTest::qWait(50);
            oneRead = oneRead && read && productReads == 1;
            screen.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    const double a = median(open50), b = median(open5000);
    std::printf("catalogue, 50 products:    %.2f ms (median of %zu)\n", a, open50.size());
    std::printf("catalogue, 5000 products:  %.2f ms (median) -> %.2fx the 50-product open [%s, limit 3x]\n",
                b, b / a, b <= 3 * a ? "ok" : "TOO SLOW");
    std::printf("products reads per opening: %s\n", oneRead ? "1 (ok)" : "NOT 1");
    kit::Registry::instance().clear();
    SupabaseService::instance().setClient(nullptr);
    client.reset();
    return b <= 3 * a && oneRead ? 0 : 1;
}

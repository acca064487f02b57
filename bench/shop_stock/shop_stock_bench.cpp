// Opening the stock screen with 50 and with 5,000 products, the controller already holding them:
// the list builds only the tiles in view, so the big list should open within 3x the small one.
// Opening makes no request beyond the controller's live list.
// Recorded (dev build, shared 8-core VM): see the report of the run.
#include "core/services/supabase_service.h"
#include "core/theme/app_theme.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/stock_screen.h"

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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::apply(app);

    testsupport::Backend &backend = testsupport::Backend::instance();
    backend.resetDatabase();
    const testsupport::TestUser shop = backend.createUser(QStringLiteral("shop"));
    backend.sql(QStringLiteral("insert into public.products (shop_id, name_ar, name_fr, price, capital_cost, "
                               "stock, unit_type, discount_active, discount_value, created_at) "
                               "select $1, 'منتج ' || g, 'Produit ' || g, 10 + g % 90, 5, g % 7, "
                               "(array['par_unite', 'par_kg'])[1 + g % 2], g % 5 = 0, g % 5, "
                               "now() - g * interval '1 minute' from generate_series(1, 5000) g"),
                {shop.id});

    supabase::ClientOptions options =
        SupabaseService::clientOptions(std::make_shared<supabase::MemoryLocalStorage>());
    options.auth.autoRefreshToken = false;
    auto client = std::make_unique<supabase::Client>(backend.url(), backend.publishableKey(), options);
    QCoro::waitFor(client->initialize());
    QCoro::waitFor(client->auth().setSession(shop.refreshToken));
    SupabaseService::instance().setClient(client.get());
    int requests = 0;
    QObject::connect(client->network(), &QNetworkAccessManager::finished,
                     [&](QNetworkReply *) { ++requests; });

    ShopController *controller = ShopController::to();
    if (!QTest::qWaitFor([&] { return controller->products().size() == 5000; }, 30000)) {
        std::printf("the controller did not load the 5,000 products\n");
        return 1;
    }
    QTest::qWait(1000); // the controller's remaining opening loads
    const QList<ProductModel> all = controller->products();
    std::vector<double> open50, open5000;
    bool noRequest = true;
    for (int i = 0; i < 11; ++i) {
        for (const int count : {50, 5000}) {
            controller->products = all.mid(0, count);
            requests = 0;
            QElapsedTimer t;
            t.start();
            auto screen = std::make_unique<ShopStockScreen>();
            screen->resize(480, 800);
            screen->show();
            QCoreApplication::sendPostedEvents();
            QImage image(480, 800, QImage::Format_ARGB32_Premultiplied);
            screen->render(&image);
            (count == 50 ? open50 : open5000).push_back(double(t.nsecsElapsed()) / 1e6);
            QTest::qWait(100);
            noRequest = noRequest && requests == 0;
            screen.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    const double a = median(open50), b = median(open5000);
    std::printf("stock screen, 50 products:    %.2f ms (median of %zu)\n", a, open50.size());
    std::printf(
        "stock screen, 5000 products:  %.2f ms (median) -> %.2fx the 50-product open [%s, limit 3x]\n", b,
        b / a, b <= 3 * a ? "ok" : "TOO SLOW");
    std::printf("requests while opening: %s\n", noRequest ? "none (ok)" : "SOME");
    kit::Registry::instance().clear();
    SupabaseService::instance().setClient(nullptr);
    client.reset();
    return b <= 3 * a && noRequest ? 0 : 1;
}

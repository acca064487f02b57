// Opening the customer's orders screen with 50 and with 5,000 orders under way, the controller
// already holding them: the list builds only the cards in view, so the big list should open within
// 3x the small one. Each opening makes one orders read (the history).
#include "core/services/supabase_service.h"
#include "core/theme/app_theme.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/screens/customer/customer_orders_screen.h"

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
    const testsupport::TestUser customer = backend.createUser(QStringLiteral("customer"));
    backend.sql(QStringLiteral("insert into public.shop_customers (shop_id, customer_id, joined_via) "
                               "values ($1, $2, 'code')"),
                {shop.id, customer.id});
    backend.sql(QStringLiteral("insert into public.orders (shop_id, customer_id, status, total, created_at) "
                               "select $1, $2, (array['pending', 'accepted', 'ready'])[1 + g % 3], 10 + g, "
                               "now() - g * interval '1 minute' from generate_series(1, 5000) g"),
                {shop.id, customer.id});

    supabase::ClientOptions options =
        SupabaseService::clientOptions(std::make_shared<supabase::MemoryLocalStorage>());
    options.auth.autoRefreshToken = false;
    auto client = std::make_unique<supabase::Client>(backend.url(), backend.publishableKey(), options);
    QCoro::waitFor(client->initialize());
    QCoro::waitFor(client->auth().setSession(customer.refreshToken));
    SupabaseService::instance().setClient(client.get());
    int orderReads = 0;
    QObject::connect(client->network(), &QNetworkAccessManager::finished, [&](QNetworkReply *reply) {
        if (reply->url().path().endsWith(QLatin1String("/rest/v1/orders")))
            ++orderReads;
    });

    CustomerController *controller = CustomerController::to();
    if (!QTest::qWaitFor([&] { return controller->myOrders().size() == 5000; }, 30000)) {
        std::printf("the controller did not load the 5,000 orders\n");
        return 1;
    }
    QTest::qWait(500); // the controller's remaining opening loads
    const QList<OrderModel> all = controller->myOrders();
    std::vector<double> open50, open5000;
    bool oneRead = true;
    for (int i = 0; i < 11; ++i) {
        for (const int count : {50, 5000}) {
            controller->myOrders = all.mid(0, count);
            orderReads = 0;
            QElapsedTimer t;
            t.start();
            auto screen = std::make_unique<CustomerOrdersScreen>();
            screen->resize(480, 800);
            screen->show();
            QCoreApplication::sendPostedEvents();
            QImage image(480, 800, QImage::Format_ARGB32_Premultiplied);
            screen->render(&image);
            (count == 50 ? open50 : open5000).push_back(double(t.nsecsElapsed()) / 1e6);
            const bool read = QTest::qWaitFor([&] { return orderReads > 0; }, 10000);
            QTest::qWait(100);
            oneRead = oneRead && read && orderReads == 1;
            screen.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    const double a = median(open50), b = median(open5000);
    std::printf("orders screen, 50 orders:    %.2f ms (median of %zu)\n", a, open50.size());
    std::printf("orders screen, 5000 orders:  %.2f ms (median) -> %.2fx the 50-order open [%s, limit 3x]\n",
                b, b / a, b <= 3 * a ? "ok" : "TOO SLOW");
    std::printf("orders reads per opening: %s\n", oneRead ? "1 (ok)" : "NOT 1");
    kit::Registry::instance().clear();
    SupabaseService::instance().setClient(nullptr);
    client.reset();
    return b <= 3 * a && oneRead ? 0 : 1;
}

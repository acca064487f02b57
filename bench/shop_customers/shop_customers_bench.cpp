// Opening the clients screen and the debts screen with 50 and with 5,000 customers of each kind,
// the controller already holding them: both lists build only the cards in view, so the big lists
// should open within 3x the small ones. Opening the clients screen costs no more than the
// controller's three-request client load; the debts screen starts its three list loads and two
// ledger reads.
// Recorded (ci build with sanitizers, shared 8-core VM under load): clients 50+50 1549.5 ms,
// 5000+5000 3036.2 ms (1.96x); debts 50+50 610.4 ms, 5000+5000 493.3 ms (0.81x); reads per opening:
// clients 3, debts 7.
#include "core/services/supabase_service.h"
#include "core/theme/app_theme.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/clients_screen.h"
#include "presentation/screens/shop/debts_screen.h"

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
#include <functional>
#include <memory>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds to build, show and paint the screen once.
double openOnce(const std::function<QWidget *()> &make)
{
    QElapsedTimer t;
    t.start();
    std::unique_ptr<QWidget> screen(make());
    screen->resize(480, 800);
    screen->show();
    QCoreApplication::sendPostedEvents();
    QImage image(480, 800, QImage::Format_ARGB32_Premultiplied);
    screen->render(&image);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    QTest::qWait(300); // replies of the loads the screen started land while it is open
    screen.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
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
    const QString id = QStringLiteral("('00000000-0000-4000-8000-' || lpad(g::text, 12, '0'))::uuid");
    backend.sql(
        QStringLiteral("insert into auth.users (id) select %1 from generate_series(1, 5000) g").arg(id));
    backend.sql(QStringLiteral("insert into public.users (id, username, role, name) select %1, 'bench' || g,"
                               " 'customer', 'Client ' || g from generate_series(1, 5000) g")
                    .arg(id));
    backend.sql(QStringLiteral("insert into public.shop_customers (shop_id, customer_id, joined_via)"
                               " select $1, id, 'code' from public.users where username like 'bench%'"),
                {shop.id});
    backend.sql(
        QStringLiteral("insert into public.debts (shop_id, customer_id, amount)"
                       " select shop_id, customer_id, 100 from public.shop_customers where shop_id = $1"),
        {shop.id});
    backend.sql(QStringLiteral("insert into public.offline_customers (shop_id, name)"
                               " select $1, 'Hors ligne ' || g from generate_series(1, 5000) g"),
                {shop.id});
    backend.sql(QStringLiteral("insert into public.offline_debts (offline_customer_id, shop_id, amount)"
                               " select id, shop_id, 50 from public.offline_customers where shop_id = $1"),
                {shop.id});

    supabase::ClientOptions options =
        SupabaseService::clientOptions(std::make_shared<supabase::MemoryLocalStorage>());
    options.auth.autoRefreshToken = false;
    auto client = std::make_unique<supabase::Client>(backend.url(), backend.publishableKey(), options);
    QCoro::waitFor(client->initialize());
    QCoro::waitFor(client->auth().setSession(shop.refreshToken));
    SupabaseService::instance().setClient(client.get());
    int reads = 0;
    QObject::connect(client->network(), &QNetworkAccessManager::finished, [&](QNetworkReply *reply) {
        if (reply->url().path().contains(QLatin1String("/rest/v1/")))
            ++reads;
    });

    ShopController *controller = ShopController::to();
    if (!QTest::qWaitFor(
            [&] {
                return controller->clients().size() == 5000 && controller->offlineCustomers().size() == 5000;
            },
            60000)) {
        std::printf("the controller did not load the 5,000 customers of each kind\n");
        return 1;
    }
    QTest::qWait(500); // the controller's remaining opening loads
    const QList<ShopCustomerModel> clients = controller->clients();
    const QList<OfflineCustomerModel> offline = controller->offlineCustomers();
    std::vector<double> clients50, clients5000, debts50, debts5000;
    int clientsReads = 0;
    int debtsReads = 0;
    for (int i = 0; i < 7; ++i) {
        for (const int count : {50, 5000}) {
            controller->clients = clients.mid(0, count);
            controller->offlineCustomers = offline.mid(0, count);
            reads = 0;
            (count == 50 ? clients50 : clients5000).push_back(openOnce([] { return new ShopClientsScreen; }));
            clientsReads = std::max(clientsReads, reads);
            controller->clients = clients.mid(0, count);
            controller->offlineCustomers = offline.mid(0, count);
            reads = 0;
            (count == 50 ? debts50 : debts5000).push_back(openOnce([] { return new ShopDebtsScreen; }));
            const bool settled = QTest::qWaitFor([&] { return reads >= 5; }, 20000);
            if (settled)
                debtsReads = std::max(debtsReads, reads);
        }
    }
    const double a = median(clients50), b = median(clients5000);
    const double c = median(debts50), d = median(debts5000);
    std::printf("clients screen, 50 + 50:      %.2f ms (median of %zu)\n", a, clients50.size());
    std::printf("clients screen, 5000 + 5000:  %.2f ms -> %.2fx [%s, limit 3x]\n", b, b / a,
                b <= 3 * a ? "ok" : "TOO SLOW");
    std::printf("debts screen, 50 + 50:        %.2f ms (median of %zu)\n", c, debts50.size());
    std::printf("debts screen, 5000 + 5000:    %.2f ms -> %.2fx [%s, limit 3x]\n", d, d / c,
                d <= 3 * c ? "ok" : "TOO SLOW");
    std::printf("reads per opening: clients screen %d (at most the client load's 3), debts screen %d\n",
                clientsReads, debtsReads);
    kit::Registry::instance().clear();
    SupabaseService::instance().setClient(nullptr);
    client.reset();
    return b <= 3 * a && d <= 3 * c && clientsReads <= 3 ? 0 : 1;
}

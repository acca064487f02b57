// Opening the clients screen and the debts screen with 50 and with 5,000 customers of each kind,
// the controller already holding them: both lists build only the cards in view, so the big lists
// should open within 3x the small ones. Opening the clients screen costs no more than the
// controller's three-request client load; the debts screen starts its three list loads and two
// ledger reads.
// Recorded (ci build with sanitizers, shared 8-core VM under load): clients 50+50 1549.5 ms,
// 5000+5000 3036.2 ms (1.96x); debts 50+50 610.4 ms, 5000+5000 493.3 ms (0.81x); reads per opening:
// clients 3, debts 7.
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/clients_screen.h"
#include "presentation/screens/shop/debts_screen.h"

#include "bench_app.h"
#include "bench_session.h"
#include "screen_timing.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Milliseconds to build, show and paint the screen once.
template<typename Screen> double openOnce(Session &session)
{
    auto opened = bench::openScreen([&] { return std::make_unique<Screen>(session); });
    QTest::qWait(300); // replies of the loads the screen started land while it is open
    bench::closeScreen(opened.screen);
    return opened.ms;
}

} // namespace

int main(int argc, char **argv)
{
    bench::BenchApp app(argc, argv);
    testsupport::Backend &backend = bench::freshBackend();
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

    const bench::BenchSession session(backend, shop);
    int reads = 0;
    session.countReplies(reads,
                         [](const QString &path) { return path.contains(QLatin1String("/rest/v1/")); });

    Session &shopSession = session.session();
    ShopController *controller = shopSession.shop();
    // Sign-in reads no list; the one the screens show is read ahead, as their first opening asks.
    controller->want(ShopList::Clients);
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
            (count == 50 ? clients50 : clients5000).push_back(openOnce<ShopClientsScreen>(shopSession));
            clientsReads = std::max(clientsReads, reads);
            controller->clients = clients.mid(0, count);
            controller->offlineCustomers = offline.mid(0, count);
            reads = 0;
            (count == 50 ? debts50 : debts5000).push_back(openOnce<ShopDebtsScreen>(shopSession));
            const bool settled = QTest::qWaitFor([&] { return reads >= 5; }, 20000);
            if (settled)
                debtsReads = std::max(debtsReads, reads);
        }
    }
    const double a = bench::median(clients50), b = bench::median(clients5000);
    const double c = bench::median(debts50), d = bench::median(debts5000);
    std::printf("clients screen, 50 + 50:      %.2f ms (median of %zu)\n", a, clients50.size());
    std::printf("clients screen, 5000 + 5000:  %.2f ms -> %.2fx [%s, limit 3x]\n", b, b / a,
                b <= 3 * a ? "ok" : "TOO SLOW");
    std::printf("debts screen, 50 + 50:        %.2f ms (median of %zu)\n", c, debts50.size());
    std::printf("debts screen, 5000 + 5000:    %.2f ms -> %.2fx [%s, limit 3x]\n", d, d / c,
                d <= 3 * c ? "ok" : "TOO SLOW");
    std::printf("reads per opening: clients screen %d (at most the client load's 3), debts screen %d\n",
                clientsReads, debtsReads);
    return b <= 3 * a && d <= 3 * c && clientsReads <= 3 ? 0 : 1;
}

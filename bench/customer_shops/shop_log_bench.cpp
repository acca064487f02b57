// Opening the shop log of a shop with 48 history entries (about 50) and of one with 5,000, from the
// construction to the first picture of the loaded list: the list builds only the rows in view, so
// the big history should open within 3x the small one.
#include "core/services/supabase_service.h"
#include "core/theme/app_theme.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/screens/customer/customer_shop_log_screen.h"

#include "backend_fixture.h"

#include "kit/registry.h"

#include "supabase/auth.h"
#include "supabase/client.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QImage>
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
    const testsupport::TestUser small = backend.createUser(QStringLiteral("shop"));
    const testsupport::TestUser big = backend.createUser(QStringLiteral("shop"));
    const testsupport::TestUser customer = backend.createUser(QStringLiteral("customer"));
    // A quarter each of debts, order payments, orders and credit-book events.
    const QString fill = QStringLiteral(
        "insert into public.shop_customers (shop_id, customer_id, joined_via) values ($1, $2, 'code');"
        "insert into public.debts (shop_id, customer_id, amount, created_at) select $1, $2, "
        "  case when g % 2 = 0 then 10 + g else -5 end, now() - g * interval '7 minutes' "
        "  from generate_series(1, $3::int / 4) g;"
        "insert into public.orders (shop_id, customer_id, status, total, created_at) select $1, $2, "
        "  (array['completed', 'cancelled', 'pending'])[1 + g % 3], 20 + g, now() - g * interval '11 "
        "minutes' "
        "  from generate_series(1, $3::int / 4) g;"
        "insert into public.payment_proofs (shop_id, customer_id, type, bank, image_url, amount, status, "
        "  created_at) select $1, $2, 'order', 'bankily', 'u', 5 + g, 'confirmed', "
        "  now() - g * interval '13 minutes' from generate_series(1, $3::int / 4) g;"
        "insert into public.customer_logs (shop_id, customer_id, type, created_at) select $1, $2, "
        "  (array['credit_enabled', 'credit_disabled'])[1 + g % 2], now() - g * interval '17 minutes' "
        "  from generate_series(1, $3::int / 4) g");
    for (const auto &[shop, count] : {std::pair{small.id, 50}, std::pair{big.id, 5000}}) {
        for (const QString &statement : fill.split(QLatin1Char(';')))
            backend.sql(statement, statement.contains(QLatin1String("$3"))
                                       ? QVariantList{shop, customer.id, count}
                                       : QVariantList{shop, customer.id});
    }

    supabase::ClientOptions options =
        SupabaseService::clientOptions(std::make_shared<supabase::MemoryLocalStorage>());
    options.auth.autoRefreshToken = false;
    auto client = std::make_unique<supabase::Client>(backend.url(), backend.publishableKey(), options);
    QCoro::waitFor(client->initialize());
    QCoro::waitFor(client->auth().setSession(customer.refreshToken));
    SupabaseService::instance().setClient(client.get());
    CustomerController *controller = CustomerController::to();
    QTest::qWait(1500); // the controller's opening loads
    (void)controller;

    std::vector<double> open50, open5000;
    bool complete = true;
    for (int i = 0; i < 7; ++i) {
        for (const auto &[shop, count] : {std::pair{small.id, 50}, std::pair{big.id, 5000}}) {
            QElapsedTimer t;
            t.start();
            auto screen = std::make_unique<CustomerShopLogScreen>(shop, QStringLiteral("Shop"));
            screen->resize(480, 800);
            screen->show();
            const bool loaded = QTest::qWaitFor([&] { return !screen->isLoading(); }, 30000);
            QCoreApplication::sendPostedEvents();
            QImage image(480, 800, QImage::Format_ARGB32_Premultiplied);
            screen->render(&image);
            (count == 50 ? open50 : open5000).push_back(double(t.nsecsElapsed()) / 1e6);
            complete = complete && loaded && screen->entries().size() == count / 4 * 4;
            screen.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    const double a = median(open50), b = median(open5000);
    std::printf("shop log, 50 entries:    %.2f ms (median of %zu)\n", a, open50.size());
    std::printf("shop log, 5000 entries:  %.2f ms (median) -> %.2fx the 50-entry open [%s, limit 3x]\n", b,
                b / a, b <= 3 * a ? "ok" : "TOO SLOW");
    std::printf("every entry listed: %s\n", complete ? "yes" : "NO");
    kit::Registry::instance().clear();
    SupabaseService::instance().setClient(nullptr);
    client.reset();
    return b <= 3 * a && complete ? 0 : 1;
}

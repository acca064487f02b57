// Opening the expenses screen with 50 and with 5,000 expenses: one request for the whole list, the
// period sums on the screen and cards built only for the rows in view, so the big list should
// open within 3x the small one.
#include "core/services/supabase_service.h"
#include "core/theme/app_theme.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/shop_expenses_screen.h"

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
    const testsupport::TestUser shop = backend.createUser(QStringLiteral("shop"));
    backend.sql(
        QStringLiteral("insert into public.shop_expenses (shop_id, name, amount, expense_date, category, "
                       "description, is_archived) select $1, 'Charge ' || g, 10 + g % 900, "
                       "current_date - g % 400, (array['rent', 'water', 'Vitrine', null])[1 + g % 4], "
                       "g::text, g % 9 = 0 from generate_series(1, 5000) g"),
        {shop.id});

    supabase::ClientOptions options =
        SupabaseService::clientOptions(std::make_shared<supabase::MemoryLocalStorage>());
    options.auth.autoRefreshToken = false;
    auto client = std::make_unique<supabase::Client>(backend.url(), backend.publishableKey(), options);
    QCoro::waitFor(client->initialize());
    QCoro::waitFor(client->auth().setSession(shop.refreshToken));
    SupabaseService::instance().setClient(client.get());
    ShopController::to();
    QTest::qWait(2000); // the controller's opening loads

    std::vector<double> open50, open5000, load50, load5000;
    for (int i = 0; i < 11; ++i) {
        for (const int count : {50, 5000}) {
            backend.sql(QStringLiteral("update public.shop_expenses set is_deleted = description::int > $1"),
                        {count});
            QElapsedTimer l;
            l.start();
            QCoro::waitFor(ShopController::to()->loadExpenses());
            (count == 50 ? load50 : load5000).push_back(double(l.nsecsElapsed()) / 1e6);
            QElapsedTimer t;
            t.start();
            auto screen = std::make_unique<ShopExpensesScreen>();
            screen->resize(480, 800);
            screen->show();
            if (!QTest::qWaitFor([&] { return !screen->isLoading(); }, 30000)) {
                std::printf("the expenses did not load\n");
                return 1;
            }
            QImage image(480, 800, QImage::Format_ARGB32_Premultiplied);
            screen->render(&image);
            (count == 50 ? open50 : open5000).push_back(double(t.nsecsElapsed()) / 1e6);
            if (int(screen->expenses().size()) != count) {
                std::printf("loaded %d expenses, expected %d\n", int(screen->expenses().size()), count);
                return 1;
            }
            screen.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    const double a = median(open50), b = median(open5000);
    std::printf("expenses screen, 50 expenses:    %.2f ms (median of %zu)\n", a, open50.size());
    std::printf(
        "expenses screen, 5000 expenses:  %.2f ms (median) -> %.2fx the 50-expense open [%s, limit 3x]\n", b,
        b / a, b <= 3 * a ? "ok" : "TOO SLOW");
    // The request alone (gateway, transfer and rows read), for reading the figures above.
    std::printf("the load request alone: %.2f ms (50) / %.2f ms (5000)\n", median(load50), median(load5000));
    kit::Registry::instance().clear();
    SupabaseService::instance().setClient(nullptr);
    client.reset();
    return b <= 3 * a ? 0 : 1;
}

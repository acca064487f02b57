// Opening the chat with a shop whose day holds 50 messages and with one whose day holds 5,000:
// from the screen's creation to its first picture with the loaded list (the read of the rows
// included). The list builds only the bubbles in view, so the big chat should open within 3x the
// small one.
#include "core/services/supabase_service.h"
#include "core/theme/app_theme.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/screens/customer/customer_chat_screen.h"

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
    for (const auto &[shop, count] : {std::pair{small.id, 50}, std::pair{big.id, 5000}}) {
        backend.sql(QStringLiteral("insert into public.shop_customers (shop_id, customer_id, joined_via) "
                                   "values ($1, $2, 'code')"),
                    {shop, customer.id});
        backend.sql(QStringLiteral("insert into public.messages (shop_id, customer_id, sender_id, content, "
                                   "created_at, read_at) select $1::uuid, $2::uuid, case when g % 2 = 0 then "
                                   "$1::uuid else $2::uuid end, "
                                   "'Message ' || g, now() - g * interval '15 seconds', now() "
                                   "from generate_series(1, $3::int) g"),
                    {shop, customer.id, count});
    }

    supabase::ClientOptions options =
        SupabaseService::clientOptions(std::make_shared<supabase::MemoryLocalStorage>());
    options.auth.autoRefreshToken = false;
    auto client = std::make_unique<supabase::Client>(backend.url(), backend.publishableKey(), options);
    QCoro::waitFor(client->initialize());
    QCoro::waitFor(client->auth().setSession(customer.refreshToken));
    SupabaseService::instance().setClient(client.get());
    CustomerController *controller = CustomerController::to();
    if (!QTest::qWaitFor([&] { return controller->myShops().size() == 2; }, 30000)) {
        std::printf("the controller did not load the shops\n");
        return 1;
    }
    QTest::qWait(500); // the controller's remaining opening loads

    std::vector<double> open50, open5000;
    for (int i = 0; i < 11; ++i) {
        for (const auto &[shop, count] : {std::pair{small.id, 50}, std::pair{big.id, 5000}}) {
            QElapsedTimer t;
            t.start();
            auto screen =
                std::make_unique<CustomerChatScreen>(QVariantMap{{QStringLiteral("shop_id"), shop}});
            screen->resize(480, 800);
            screen->show();
            if (!QTest::qWaitFor([&] { return screen->isLoaded(); }, 30000)) {
                std::printf("the chat did not load\n");
                return 1;
            }
            QCoreApplication::sendPostedEvents();
            QImage image(480, 800, QImage::Format_ARGB32_Premultiplied);
            screen->render(&image);
            (count == 50 ? open50 : open5000).push_back(double(t.nsecsElapsed()) / 1e6);
            if (screen->messages().size() != count) {
                std::printf("the chat holds %lld messages, not %d\n", qint64(screen->messages().size()),
                            count);
                return 1;
            }
            screen.reset();
            QTest::qWait(100); // the channel's leave
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    const double a = median(open50), b = median(open5000);
    std::printf("chat, 50 messages:    %.2f ms (median of %zu)\n", a, open50.size());
    std::printf("chat, 5000 messages:  %.2f ms (median) -> %.2fx the 50-message open [%s, limit 3x]\n", b,
                b / a, b <= 3 * a ? "ok" : "TOO SLOW");
    kit::Registry::instance().clear();
    SupabaseService::instance().setClient(nullptr);
    client.reset();
    return b <= 3 * a ? 0 : 1;
}

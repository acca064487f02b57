// Opening the shop's payments screen with 50 and with 5,000 pending repayment proofs, the
// controller already holding them: the list builds only the cards in view, so the big list should
// open within 3x the small one.
// Recorded (dev build, shared 8-core VM under load): 50 proofs 143.6 ms, 5,000 proofs 111.9 ms (0.78x).
#include "core/services/supabase_service.h"
#include "core/theme/app_theme.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/shop_payments_screen.h"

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
    backend.sql(
        QStringLiteral("insert into public.payment_proofs (shop_id, customer_id, type, bank, bank_phone,"
                       " image_url, amount, status, created_at) select $1, $2, 'debt', 'bankily',"
                       " '22334455', $3, 100 + g, 'pending', now() - g * interval '1 minute'"
                       " from generate_series(1, 5000) g"),
        {shop.id, customer.id,
         backend.url().toString() + QStringLiteral("/storage/v1/object/public/none.jpg")});

    supabase::ClientOptions options =
        SupabaseService::clientOptions(std::make_shared<supabase::MemoryLocalStorage>());
    options.auth.autoRefreshToken = false;
    auto client = std::make_unique<supabase::Client>(backend.url(), backend.publishableKey(), options);
    QCoro::waitFor(client->initialize());
    QCoro::waitFor(client->auth().setSession(shop.refreshToken));
    SupabaseService::instance().setClient(client.get());
    int inFlight = 0;
    QObject::connect(client->network(), &QNetworkAccessManager::finished, [&](QNetworkReply *reply) {
        if (reply->url().path().endsWith(QLatin1String("/rest/v1/payment_proofs")))
            --inFlight;
    });

    ShopController *controller = ShopController::to();
    QCoro::waitFor(controller->loadAllPayments());
    if (controller->allPayments().size() != 5000) {
        std::printf("the controller did not load the 5,000 proofs\n");
        return 1;
    }
    QTest::qWait(500); // the controller's remaining opening loads
    const QList<PaymentProofModel> all = controller->allPayments();
    std::vector<double> open50, open5000;
    for (int i = 0; i < 11; ++i) {
        for (const int count : {50, 5000}) {
            controller->allPayments = all.mid(0, count);
            inFlight = 2; // the screen starts both payment loads
            QElapsedTimer t;
            t.start();
            auto screen = std::make_unique<ShopPaymentsScreen>();
            screen->resize(480, 800);
            screen->show();
            QCoreApplication::sendPostedEvents();
            QImage image(480, 800, QImage::Format_ARGB32_Premultiplied);
            screen->render(&image);
            (count == 50 ? open50 : open5000).push_back(double(t.nsecsElapsed()) / 1e6);
            if (!QTest::qWaitFor([&] { return inFlight <= 0; }, 20000))
                std::printf("a payment load did not end\n");
            QTest::qWait(100);
            screen.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    const double a = median(open50), b = median(open5000);
    std::printf("payments screen, 50 proofs:    %.2f ms (median of %zu)\n", a, open50.size());
    std::printf("payments screen, 5000 proofs:  %.2f ms (median) -> %.2fx the 50-proof open [%s, limit 3x]\n",
                b, b / a, b <= 3 * a ? "ok" : "TOO SLOW");
    kit::Registry::instance().clear();
    SupabaseService::instance().setClient(nullptr);
    client.reset();
    return b <= 3 * a ? 0 : 1;
}

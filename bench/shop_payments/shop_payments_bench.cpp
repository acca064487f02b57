// Opening the shop's payments screen over 5,000 pending repayment proofs. The screen reads its
// first page itself, so the count given to each run only sets how many pending proofs the
// controller holds live (the bottom bar counts them); both runs show the same first page.
// Recorded (bench build, quiet 8-core VM): 50 proofs 10.8 ms, 5,000 proofs 11.1 ms (1.02x).
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/shop_payments_screen.h"

#include "bench_app.h"
#include "bench_session.h"
#include "screen_timing.h"

#include "supabase/client.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <cstdio>

int main(int argc, char **argv)
{
    bench::BenchApp app(argc, argv);
    testsupport::Backend &backend = bench::freshBackend();
    const testsupport::TestUser shop = backend.createUser(QStringLiteral("shop"));
    const testsupport::TestUser customer = backend.createUser(QStringLiteral("customer"));
    bench::joinShop(backend, shop.id, customer.id);
    backend.sql(
        QStringLiteral("insert into public.payment_proofs (shop_id, customer_id, type, bank, bank_phone,"
                       " image_url, amount, status, created_at) select $1, $2, 'debt', 'bankily',"
                       " '22334455', $3, 100 + g, 'pending', now() - g * interval '1 minute'"
                       " from generate_series(1, 5000) g"),
        {shop.id, customer.id,
         backend.url().toString() + QStringLiteral("/storage/v1/object/public/none.jpg")});

    const bench::BenchSession session(backend, shop);
    int inFlight = 0;
    QObject::connect(session.client().network(), &QNetworkAccessManager::finished, [&](QNetworkReply *reply) {
        const QString path = reply->url().path();
        if (path.endsWith(QLatin1String("/rest/v1/payment_proofs")) ||
            path.endsWith(QLatin1String("/rest/v1/rpc/shop_payment_proofs_page")))
            --inFlight;
    });

    ShopController *controller = bench::session().shop();
    QCoro::waitFor(controller->loadPendingPayments());
    if (controller->pendingPayments().size() != 5000) {
        std::printf("the controller did not load the 5,000 proofs\n");
        return 1;
    }
    QTest::qWait(500); // the controller's remaining opening loads
    const QList<PaymentProofModel> all = controller->pendingPayments();
    const bench::SmallBig open = bench::timeSmallBig(11, [&](int count) -> std::optional<double> {
        controller->pendingPayments = all.mid(0, count);
        inFlight = 1; // the screen reads its first page
        auto opened = bench::openScreen([] { return std::make_unique<ShopPaymentsScreen>(bench::session()); });
        if (!QTest::qWaitFor([&] { return inFlight <= 0; }, 20000))
            std::printf("a payment load did not end\n");
        QTest::qWait(100);
        bench::closeScreen(opened.screen);
        return opened.ms;
    });
    return open.report("payments screen", "proof", "proofs") ? 0 : 1;
}

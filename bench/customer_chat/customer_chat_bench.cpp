// Opening the chat with a shop whose day holds 50 messages and with one whose day holds 5,000:
// from the screen's creation to its first picture with the loaded list (the read of the rows
// included). The list builds only the bubbles in view, so the big chat should open within 3x the
// small one.
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/customer/customer_chat_screen.h"
#include "routes/route_arguments.h"

#include "bench_app.h"
#include "bench_session.h"
#include "screen_timing.h"

#include <cstdio>

int main(int argc, char **argv)
{
    bench::BenchApp app(argc, argv);
    testsupport::Backend &backend = bench::freshBackend();
    const testsupport::TestUser small = backend.createUser(QStringLiteral("shop"));
    const testsupport::TestUser big = backend.createUser(QStringLiteral("shop"));
    const testsupport::TestUser customer = backend.createUser(QStringLiteral("customer"));
    for (const auto &[shop, count] : {std::pair{small.id, 50}, std::pair{big.id, 5000}}) {
        bench::joinShop(backend, shop, customer.id);
        backend.sql(QStringLiteral("insert into public.messages (shop_id, customer_id, sender_id, content, "
                                   "created_at, read_at) select $1::uuid, $2::uuid, case when g % 2 = 0 then "
                                   "$1::uuid else $2::uuid end, "
                                   "'Message ' || g, now() - g * interval '15 seconds', now() "
                                   "from generate_series(1, $3::int) g"),
                    {shop, customer.id, count});
    }

    const bench::BenchSession signedIn(backend, customer);
    // The customer's session, as the route table hands it to the screen.
    Session &session = signedIn.session();
    CustomerController *controller = session.customer();
    if (!QTest::qWaitFor([&] { return controller->myShops().size() == 2; }, 30000)) {
        std::printf("the controller did not load the shops\n");
        return 1;
    }
    QTest::qWait(500); // the controller's remaining opening loads

    const bench::SmallBig open = bench::timeSmallBig(11, [&](int count) -> std::optional<double> {
        const QString shop = count == 50 ? small.id : big.id;
        auto opened = bench::openScreen(
            [&] {
                return std::make_unique<CustomerChatScreen>(
                    session, QVariant::fromValue(CustomerChatArgs{shop, QString()}));
            },
            [](const CustomerChatScreen &screen) { return screen.isLoaded(); });
        if (!opened.ready) {
            std::printf("the chat did not load\n");
            return std::nullopt;
        }
        if (opened.screen->messages().size() != count) {
            std::printf("the chat holds %lld messages, not %d\n", qint64(opened.screen->messages().size()),
                        count);
            return std::nullopt;
        }
        bench::closeScreen(opened.screen, 100); // the channel's leave
        return opened.ms;
    });
    if (open.stopped)
        return 1;
    return open.report("chat", "message", "messages") ? 0 : 1;
}

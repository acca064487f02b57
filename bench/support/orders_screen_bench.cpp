/*
 * Seeds one shop and one customer with 5,000 orders between them, signs in either side and waits
 * until its controller holds them all. It then times the screen's opening while swapping the held
 * list between 50 and 5,000 orders, counting the orders reads each opening causes. The exit status
 * is 0 only if both the time ratio and the read counts are as expected.
 */
#include "orders_screen_bench.h"

#include "bench_session.h"
#include "screen_timing.h"

#include <cstdio>

namespace bench {

int OrdersScreenBench::run() const
{
    testsupport::Backend &backend = freshBackend();
    const testsupport::TestUser shop = backend.createUser(QStringLiteral("shop"));
    const testsupport::TestUser customer = backend.createUser(QStringLiteral("customer"));
    joinShop(backend, shop.id, customer.id);
    // Statuses rotate with g: 1 gives accepted, 2 ready, 3 pending.
    backend.sql(QStringLiteral("insert into public.orders (shop_id, customer_id, status, total, created_at) "
                               "select $1, $2, (array['pending', 'accepted', 'ready'])[1 + g % 3], 10 + g, "
                               "now() - g * interval '1 minute' from generate_series(1, 5000) g"),
                {shop.id, customer.id});

    const BenchSession session(backend, signInAsShop ? shop : customer);
    int orderReads = 0;
    session.countReplies(orderReads, pathEndsWith("/rest/v1/orders"));

    if (!QTest::qWaitFor([&] { return held().size() == 5000; }, 30000)) {
        std::printf("the controller did not load the 5,000 orders\n");
        return 1;
    }
    QTest::qWait(500); // the controller's remaining opening loads
    const QList<OrderModel> all = held();
    bool readsAsExpected = true;
    const SmallBig open = timeSmallBig(11, [&](int count) -> std::optional<double> {
        hold(all.mid(0, count));
        // Zeroed just before opening, so that only replies finishing from here on count towards
        // this opening.
        orderReads = 0;
        auto opened = openScreen(make);
        // When reads are expected, waits for the first and then 100 ms more so that a surplus one
        // shows up; when none are, it watches for 300 ms. The count must match exactly.
        const bool read = readsPerOpening == 0 || QTest::qWaitFor([&] { return orderReads > 0; }, 10000);
        QTest::qWait(readsPerOpening == 0 ? 300 : 100);
        readsAsExpected = readsAsExpected && read && orderReads == readsPerOpening;
        closeScreen(opened.screen);
        return opened.ms;
    });
    const bool fast = open.report("orders screen", "order", "orders");
    std::printf("orders reads per opening: %s (expected %d)\n", readsAsExpected ? "ok" : "NOT as expected",
                readsPerOpening);
    return fast && readsAsExpected ? 0 : 1;
}

} // namespace bench

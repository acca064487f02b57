// Opening the shop log of a shop with 48 history entries (about 50) and of one with 5,000, from the
// construction to the first picture of the loaded list: the list builds only the rows in view, so
// the big history should open within 3x the small one.
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/customer/customer_shop_log_screen.h"

#include "bench_app.h"
#include "bench_session.h"
#include "screen_timing.h"

#include <cstdio>

// Fills both shops before the customer signs in, then times the openings. The exit status is 0
// only when the big history stays within the limit and every opening listed all its entries, so a
// screen that is quick because rows are missing still fails.
int main(int argc, char **argv)
{
    bench::BenchApp app(argc, argv);
    testsupport::Backend &backend = bench::freshBackend();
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
        // The statements are sent one at a time, since each takes its own parameters: the first
        // uses only $1 and $2, the others also $3, and the bound list has to match. The split is
        // on every semicolon, so none may appear inside a literal.
        for (const QString &statement : fill.split(QLatin1Char(';')))
            backend.sql(statement, statement.contains(QLatin1String("$3"))
                                       ? QVariantList{shop, customer.id, count}
                                       : QVariantList{shop, customer.id});
    }

    const bench::BenchSession session(backend, customer);
    Session &signedIn = session.session();
    // Asked for here so that the controller's loads fall into the wait below and not into a timed
    // opening.
    signedIn.customer();
    QTest::qWait(1500); // the controller's opening loads

    bool complete = true;
    const bench::SmallBig open = bench::timeSmallBig(7, [&](int count) -> std::optional<double> {
        const QString shop = count == 50 ? small.id : big.id;
        auto opened = bench::openScreen(
            [&] { return std::make_unique<CustomerShopLogScreen>(signedIn, shop, QStringLiteral("Shop")); },
            [](const CustomerShopLogScreen &screen) { return !screen.isLoading(); });
        // The fill divides by 4 in whole numbers, and the expected size rounds the same way: 50
        // gives 12 rows in each of four tables, 48 in all, while 5,000 gives 1,250 in each. One
        // short or unfinished opening keeps complete false for the rest of the run.
        complete = complete && opened.ready && opened.screen->entries().size() == count / 4 * 4;
        bench::closeScreen(opened.screen);
        return opened.ms;
    });
    const bool fast = open.report("shop log", "entry", "entries");
    std::printf("every entry listed: %s\n", complete ? "yes" : "NO");
    return fast && complete ? 0 : 1;
}

// Opening the expenses screen with 50 and with 5,000 expenses: the first page of the list and the
// period's sums read from the backend, cards built only for the rows in view, so the big list
// should open within 3x the small one.
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/shop_expenses_screen.h"

#include "bench_app.h"
#include "bench_session.h"
#include "screen_timing.h"

#include <QCoroTask>

#include <cstdio>

int main(int argc, char **argv)
{
    bench::BenchApp app(argc, argv);
    testsupport::Backend &backend = bench::freshBackend();
    const testsupport::TestUser shop = backend.createUser(QStringLiteral("shop"));
    backend.sql(
        QStringLiteral("insert into public.shop_expenses (shop_id, name, amount, expense_date, category, "
                       "description, is_archived) select $1, 'Charge ' || g, 10 + g % 900, "
                       "current_date - g % 400, (array['rent', 'water', 'Vitrine', null])[1 + g % 4], "
                       "g::text, g % 9 = 0 from generate_series(1, 5000) g"),
        {shop.id});

    const bench::BenchSession session(backend, shop);
    bench::session().shop();
    QTest::qWait(2000); // the controller's opening loads

    std::vector<double> load50, load5000;
    const bench::SmallBig open = bench::timeSmallBig(11, [&](int count) -> std::optional<double> {
        backend.sql(QStringLiteral("update public.shop_expenses set is_deleted = description::int > $1"),
                    {count});
        QElapsedTimer l;
        l.start();
        QCoro::waitFor(bench::session().shop()->loadExpenseSums(std::nullopt));
        (count == 50 ? load50 : load5000).push_back(bench::msSince(l));
        auto opened = bench::openScreen([] { return std::make_unique<ShopExpensesScreen>(bench::session()); },
                                        [](const ShopExpensesScreen &screen) { return !screen.isLoading(); });
        if (!opened.ready) {
            std::printf("the expenses did not load\n");
            return std::nullopt;
        }
        const int shown = int(opened.screen->listItems().size());
        const int active = count - count / 9; // every ninth is archived
        if (shown != std::min(active, int(kRowPageSize))) {
            std::printf("showed %d expenses, expected the first page of %d\n", shown, active);
            return std::nullopt;
        }
        bench::closeScreen(opened.screen);
        return opened.ms;
    });
    if (open.stopped)
        return 1;
    const bool fast = open.report("expenses screen", "expense", "expenses");
    // The sums request alone (gateway and the rows summed), for reading the figures above.
    std::printf("the sums request alone: %.2f ms (50) / %.2f ms (5000)\n", bench::median(load50),
                bench::median(load5000));
    return fast ? 0 : 1;
}

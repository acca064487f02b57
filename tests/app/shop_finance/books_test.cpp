// Expenses, stock losses and rankings: writes against the gateway, request shapes and reader
// failures against a scripted server.
#include "app_harness.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "shop_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <type_traits>

using namespace shoptest;

namespace {

// Walks the recorded requests in arrival order and overwrites the result on a match, so the latest
// call to a path ending in pathEnd wins. No match, or a body that is not a JSON object, gives an
// empty object, which then fails against the non-empty bodies expected below.
QJsonObject lastBody(const servicetest::ScriptedBackend &scripted, const QByteArray &pathEnd)
{
    QJsonObject body;
    for (const testsupport::RecordedRequest &r : scripted.server.requests) {
        if (r.path().endsWith(pathEnd))
            body = QJsonDocument::fromJson(r.body).object();
    }
    return body;
}

// Calls pass local times, while the request must carry whole local days with their +04:00 offset.
// The start goes out as given and the end becomes the midnight after its day.
TEST(ShopBooksRequests, RankingsSendLocalDayBoundsAndDefaultsAndKeepTheBackendsOrder)
{
    kit::ScopedClock scoped(nullptr);
    servicetest::ScriptedBackend scripted;
    scripted.start(QStringLiteral("00000000-0000-4000-8000-0000000000aa"));
    // The handler captures this variable by reference, so assigning a new text to it later in the
    // test changes what the next request receives.
    QByteArray answer = R"([{"customer_name":"Zed","total_purchases":9,"orders_count":2},
                            {"customer_name":null,"is_offline":true,"offline_customer_id":"o1"}])";
    scripted.server.handler = [&](const testsupport::RecordedRequest &) {
        return testsupport::ScriptedResponse::json(200, answer);
    };
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    const QList<TopCustomerStat> customers =
        servicetest::await(shop.topCustomers(QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
                                             QDateTime(QDate(2026, 3, 15), QTime(23, 50)), "all", "all", 5));
    // The end of 15 March 23:50 goes out as 16 March 00:00, so the last ten minutes of the 15th
    // are still covered. Comparing whole objects also fails on a missing or additional parameter.
    EXPECT_EQ(lastBody(scripted, "/rpc/top_customers_by_purchases"),
              (QJsonObject{{"p_start", "2026-03-01T00:00:00.000+04:00"},
                           {"p_end", "2026-03-16T00:00:00.000+04:00"},
                           {"p_payment", "all"},
                           {"p_kind", "all"},
                           {"p_limit", 5}}));
    ASSERT_EQ(customers.size(), 2);
    EXPECT_EQ(customers[0].customerName(), "Zed");
    // A null name from the backend must read as an empty string and leave the row in its place
    // behind Zed.
    EXPECT_EQ(customers[1].customerName(), "");
    EXPECT_TRUE(customers[1].isOffline());

    answer = "[]";
    EXPECT_TRUE(servicetest::await(shop.topProducts(QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
                                                    QDateTime(QDate(2026, 3, 2), QTime(0, 0))))
                    .isEmpty());
    // An end at 00:00 on 2 March still includes that day, so it is sent as 3 March. The call named
    // neither payment nor limit; "all" and 50 are the defaults filled in for it.
    EXPECT_EQ(lastBody(scripted, "/rpc/top_products_by_sales"),
              (QJsonObject{{"p_start", "2026-03-01T00:00:00.000+04:00"},
                           {"p_end", "2026-03-03T00:00:00.000+04:00"},
                           {"p_payment", "all"},
                           {"p_limit", 50}}));
    // The status is still 200, but the rows are wrapped in an object instead of being a plain
    // list. That must throw, as an empty ranking would look like a period without sales.
    answer = R"({"rows":[]})";
    EXPECT_THROW(
        servicetest::await(shop.topCustomers(QDateTime::currentDateTime(), QDateTime::currentDateTime())),
        std::exception);
    scripted.settle();
}

TEST(ShopBooksRequests, ArchivingALossWritesNoStampAndEveryBookReadReportsItsFailure)
{
    kit::ScopedClock scoped(nullptr);
    servicetest::ScriptedBackend scripted;
    scripted.start(QStringLiteral("00000000-0000-4000-8000-0000000000aa"));
    // Writes succeed and everything else fails with 500, so one handler serves both halves of the
    // test: the archive must go through and the four reads after it must throw.
    scripted.server.handler = [](const testsupport::RecordedRequest &request) {
        if (request.method == "PATCH")
            return testsupport::ScriptedResponse::json(200, "[]");
        return testsupport::ScriptedResponse::json(500, R"({"message":"down"})");
    };
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.archiveLoss("l1", true));
    // Equality on the whole body is what proves that no time stamp travels with the flag: one more
    // key would fail it.
    EXPECT_EQ(lastBody(scripted, "/inventory_losses"), (QJsonObject{{"is_archived", true}}));
    // A failed read is never an empty book: the page would show a history without its orders.
    EXPECT_THROW(servicetest::await(shop.getCustomerOrders("u1")), std::exception);
    EXPECT_THROW(servicetest::await(shop.getClientDebts("u1")), std::exception);
    EXPECT_THROW(servicetest::await(shop.getCustomerPayments("u1")), std::exception);
    EXPECT_THROW(servicetest::await(shop.getCustomerLogs("u1")), std::exception);
    scripted.settle();
}

// Runs two expenses through adding, archiving, restoring, changing and undoing, then reads the
// list once at the end. Rent survives with its new amount, while Tea is undone and must be gone.
TEST_F(ShopControllerTest, ExpensesKeepTheirLocalDateAndCancelledOnesLeaveEveryRead)
{
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    // 02:00 in Dubai is still the previous day in UTC; the local date is stored.
    servicetest::await(
        shop.addExpense(25_dec, "rent", QDateTime(QDate(2026, 3, 10), QTime(2, 0)), "d", "Rent"));
    const QString receipt =
        testsupport::Backend::instance().url().toString() +
        QStringLiteral("/storage/v1/object/public/payment-receipts/s/r.jpg");
    // 23:30 is the other edge of the local day. Together with the 02:00 expense it shows that
    // neither end of the day slips to a neighbouring date.
    servicetest::await(
        shop.addExpense(5_dec, "other", QDateTime(QDate(2026, 3, 10), QTime(23, 30)), "", "Tea", receipt));
    // Joining text with a null gives null in SQL, and string_agg skips nulls. Without the coalesce
    // to '~', Rent, which has no receipt, would vanish from the result instead of showing a
    // missing address.
    EXPECT_EQ(one("select string_agg(name || '/' || expense_date || '/' || coalesce(receipt_url, '~'), ',' "
                  "order by name) from shop_expenses"),
              "Rent/2026-03-10/~,Tea/2026-03-10/" + receipt);
    const QString rent = one("select id::text from shop_expenses where name = 'Rent'");
    const QString tea = one("select id::text from shop_expenses where name = 'Tea'");
    // Moves the test clock to a known instant so that updated_at can be compared exactly further
    // down.
    clock.setNow(QDateTime(QDate(2026, 3, 11), QTime(8, 0)));
    servicetest::await(shop.archiveExpense(rent, true));
    // Restoring goes through the same call with false. The check below runs after both writes, so
    // it sees the flag cleared again and the stamp taken from the test clock.
    servicetest::await(shop.archiveExpense(rent, false));
    EXPECT_EQ(
        one("select is_archived || '/' || (updated_at = '2026-03-11T08:00:00+04:00') from shop_expenses "
            "where name = 'Rent'"),
        "false/true");
    servicetest::await(shop.updateExpense(rent, ExpenseChanges{.amount = 30_dec}));
    servicetest::await(shop.undoExpense(tea));
    // Shop B's id changes nothing of A's rows.
    su("insert into shop_expenses (shop_id, name, amount, expense_date) values ('{B}', 'B', 1, "
       "'2026-03-10')");
    // The id is a real one, but its row belongs to the other shop. The call must finish without
    // throwing and still leave is_deleted at false.
    servicetest::await(shop.undoExpense(one("select id::text from shop_expenses where name = 'B'")));
    EXPECT_EQ(one("select is_deleted from shop_expenses where name = 'B'"), "false");
    const QList<ExpenseModel> expenses = servicetest::await(shop.loadExpenses(std::nullopt, false)).rows;
    // Of the three rows in the table, Tea was undone and B's belongs to another shop, which leaves
    // Rent with 30 in place of 25.
    ASSERT_EQ(expenses.size(), 1);
    EXPECT_EQ(expenses[0].amount(), 30_dec);
}

// Follows one product's stock through a loss and its undo: 8, then 5 after losing 3, then 8 again.
// The products are loaded once, before the loss, so the later values show that the controller's
// held list is brought up to date by the operations themselves.
TEST_F(ShopControllerTest, ALossAndItsUndoLeaveTheProductsWithTheBackendsStock)
{
    const QString milk = one("insert into products (shop_id, name_ar, name_fr, price, stock, capital_cost) "
                             "values ('{A}', 'm', 'Milk', 10, 8, 6) returning id::text");
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    // Held as on the losses screen.
    servicetest::await(shop.loadProducts());
    // 01:00 on the 10th in Dubai is 21:00 UTC on the 9th, so the stored loss_date checked below
    // would be a day early if the date were taken in UTC.
    servicetest::await(shop.recordLoss(milk, "expiry", QDateTime(QDate(2026, 3, 10), QTime(1, 0)), 3_dec));
    ASSERT_EQ(shop.products().size(), 1);
    EXPECT_EQ(shop.products()[0].stock(), 5_dec);
    const QList<LossModel> losses = servicetest::await(shop.loadLosses(std::nullopt, true, false)).rows;
    ASSERT_EQ(losses.size(), 1);
    EXPECT_EQ(one("select loss_date::text from inventory_losses"), "2026-03-10");
    servicetest::await(shop.archiveLoss(losses[0].id(), true));
    // The last argument picks one of two separate lists: an archived loss leaves the list read
    // with false and appears in the one read with true.
    EXPECT_TRUE(servicetest::await(shop.loadLosses(std::nullopt, true, false)).rows.isEmpty());
    EXPECT_EQ(servicetest::await(shop.loadLosses(std::nullopt, true, true)).rows.size(), 1);
    // Undoing works on an archived loss too, and it gives the 3 units back to the stock. Archiving
    // alone does not hide the row from the last read below, but undoing does.
    servicetest::await(shop.undoLoss(losses[0].id()));
    EXPECT_EQ(shop.products()[0].stock(), 8_dec);
    EXPECT_TRUE(servicetest::await(shop.loadLosses(std::nullopt, true, true)).rows.isEmpty());
}

// Every page of a list, following the cursors.
template<typename Row, typename Read> QStringList allPages(Read read)
{
    QStringList names;
    std::optional<PageCursor> after;
    // The cap ends the loop even if the cursors never run out. The names gathered by then would
    // fail the caller's comparison, where an open loop would hang the test.
    for (int pages = 0; pages < 10; ++pages) {
        const RowPage<Row> page = servicetest::await(read(after));
        for (const Row &row : page.rows) {
            // The branch not taken is discarded at compile time, so a row type needs just the
            // accessor used for it. A plain if would require both to compile for both types.
            if constexpr (std::is_same_v<Row, ExpenseModel>)
                names << row.name();
            else
                names << row.productName();
        }
        // A page without a next cursor is the last one; its rows have already been added above.
        if (!page.next)
            break;
        after = page.next;
    }
    return names;
}

// The 120 rows spread over 1 to 7 March by g % 7 and over four category values by g % 4, 30 rows
// each. Every tenth is archived, which leaves 108 in the normal list and 12 in the archived one.
TEST_F(ShopControllerTest, ExpensePagesFollowDayThenRecordingAndSumsCountArchivedOnesOfThePeriodDays)
{
    // 120 in one statement share their recording instant: the id alone orders them within a day.
    su("insert into shop_expenses (shop_id, name, amount, expense_date, category, is_archived) "
       "select '{A}', 'e' || g, 0.1, date '2026-03-01' + g % 7, "
       "(array['rent', 'water', '', null])[1 + g % 4], g % 10 = 0 from generate_series(1, 120) g");
    // Both rows are dated inside the period tested below and are worth 1000 against 0.1 for the
    // others, so a deleted or foreign row that slipped into a sum would be obvious.
    su("insert into shop_expenses (shop_id, name, amount, expense_date, is_deleted) values "
       "('{A}', 'gone', 1000, '2026-03-03', true), ('{B}', 'other shop', 1000, '2026-03-03', false)");
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    // The ids are assigned at insertion, so the order within a day cannot be written down in
    // advance. The database is asked for it with the same three sort keys.
    const QString expected = one("select string_agg(name, ',' order by expense_date desc, created_at desc, "
                                 "id desc) from shop_expenses "
                                 "where shop_id = '{A}' and not is_deleted and not is_archived");
    EXPECT_EQ(allPages<ExpenseModel>([&](std::optional<PageCursor> after) {
                  return shop.loadExpenses(std::nullopt, false, after);
              }).join(u','),
              expected)
        << "three pages, none lost or repeated at the page breaks";
    EXPECT_EQ(allPages<ExpenseModel>([&](std::optional<PageCursor> after) {
                  return shop.loadExpenses(std::nullopt, true, after);
              }).size(),
              12);

    // Days both included; a range's times do not cut a day.
    const DateRange days{QDateTime(QDate(2026, 3, 2), QTime(0, 0)),
                         QDateTime(QDate(2026, 3, 3), QTime(23, 59, 59))};
    // 2 and 3 March hold the rows with g % 7 of 1 or 2, which are 35. Four of them (30, 50, 100
    // and 120) are archived, so 31 names are expected here.
    QStringList inDays = allPages<ExpenseModel>(
        [&](std::optional<PageCursor> after) { return shop.loadExpenses(days, false, after); });
    EXPECT_EQ(inDays.join(u','),
              one("select string_agg(name, ',' order by expense_date desc, created_at desc, id desc) "
                  "from shop_expenses where shop_id = '{A}' and not is_deleted and not is_archived "
                  "and expense_date between '2026-03-02' and '2026-03-03'"));

    // 120 x 0.1 adds up exactly; empty and missing categories are "other"; the archived tenth counts.
    const ExpenseSums all = servicetest::await(shop.loadExpenseSums(std::nullopt));
    EXPECT_EQ(all.total.toString(), "12");
    ASSERT_EQ(all.categories.size(), 3);
    // The empty and the missing category have 30 rows each, and 60 x 0.1 gives 6. Rent and water
    // get 30 x 0.1 = 3 each.
    EXPECT_EQ(all.categories[0], SumLine("other", Decimal::fromInteger(6))) << "largest first";
    // Equal sums: the category met first down the list (newest day, then newest recorded) first.
    const QString firstMet = one(
        "select coalesce(nullif(category, ''), 'other') from shop_expenses where shop_id = '{A}' and not "
        "is_deleted and category in ('rent', 'water') order by expense_date desc, created_at desc, id desc "
        "limit 1");
    // The newest day, 7 March, holds both categories: row 13 is water and row 20 is rent. The
    // generated ids therefore decide which is met first, and the expected name has to be queried.
    EXPECT_EQ(all.categories[1].first, firstMet);
    EXPECT_EQ(all.categories[1].second.toString(), "3");
    EXPECT_EQ(all.categories[2].second.toString(), "3");
    const ExpenseSums twoDays = servicetest::await(shop.loadExpenseSums(days));
    // Compares whole millionths, so neither rounding nor number formatting can hide a difference.
    // All 35 rows of the two days count, archived ones included: 3.5 becomes 3500000.
    EXPECT_EQ(
        twoDays.total.millionths(),
        one("select (sum(amount) * 1000000)::bigint::text from shop_expenses where shop_id = '{A}' and not "
            "is_deleted and expense_date between '2026-03-02' and '2026-03-03'")
            .toLongLong());
    const DateRange none{QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                         QDateTime(QDate(2025, 1, 2), QTime(0, 0))};
    // A period without expenses gives the default value, with no categories and no exception.
    EXPECT_EQ(servicetest::await(shop.loadExpenseSums(none)), ExpenseSums{});
}

// Expiry losses have their own list and their own total, and are kept out of the other sums.
// Archived rows leave the normal lists but still count in the sums, and deleted rows count
// nowhere.
TEST_F(ShopControllerTest, LossPagesSplitExpiryAndSumsValueQuantityTimesCostPerReasonAndTopFive)
{
    su("insert into inventory_losses (shop_id, product_name, quantity, cost_price, reason, loss_date, "
       "is_archived) values "
       "('{A}', 'Lait', 2, 100, 'damage', '2026-03-06', false),"
       "('{A}', 'Pain', 1, 50, 'Vitrine', '2026-03-06', true),"
       "('{A}', 'Pain', 3, 100, 'damage', '2026-03-05', false),"
       "('{A}', 'Riz', 0.5, 0.3, 'theft', '2026-03-04', false),"
       "('{A}', 'Sel', 1, 1, 'theft', '2026-03-03', false),"
       "('{A}', 'Thé', 1, 1, 'loss', '2026-03-02', false),"
       "('{A}', 'Sucre', 1, 1, 'loss', '2026-03-01', false),"
       "('{A}', 'Riz', 1, 10, 'expiry', '2026-03-06', false),"
       "('{A}', 'Riz', 1, 10, 'expiry', '2026-03-01', true)");
    // With a value of 999 this deleted row would outweigh the other reasons and products if it
    // were counted.
    su("insert into inventory_losses (shop_id, product_name, quantity, cost_price, reason, loss_date, "
       "is_deleted) values ('{A}', 'Gone', 1, 999, 'damage', '2026-03-05', true)");
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    const auto names = [&](std::optional<DateRange> range, bool expiry, bool archived) {
        return allPages<LossModel>([&](std::optional<PageCursor> after) {
                   return shop.loadLosses(range, expiry, archived, after);
               })
            .join(u',');
    };
    // The six dates run from 6 down to 1 March without a tie, so the newest-first order is fully
    // fixed by the day.
    EXPECT_EQ(names(std::nullopt, false, false), "Lait,Pain,Riz,Sel,Thé,Sucre");
    EXPECT_EQ(names(std::nullopt, false, true), "Pain");
    EXPECT_EQ(names(std::nullopt, true, false), "Riz");
    EXPECT_EQ(names(std::nullopt, true, true), "Riz");

    const LossSums sums = servicetest::await(shop.loadLossSums(std::nullopt));
    // 200 + 50 + 300 + 0.15 + 1 + 1 + 1 gives 553.15, with the archived Pain of 50 included. The
    // two expiry rows of 10 are counted apart as 20.
    EXPECT_EQ(sums.total.toString(), "553.15");
    EXPECT_EQ(sums.expiryTotal.toString(), "20");
    const auto text = [](const QList<SumLine> &lines) {
        QStringList out;
        for (const SumLine &line : lines)
            out << line.first + u'=' + line.second.toString();
        return out.join(u',');
    };
    // Damage is Lait 200 plus Pain 300, and theft is 0.5 x 0.3 plus 1. Vitrine keeps its own line
    // under the text stored as its reason.
    EXPECT_EQ(text(sums.reasons), "damage=500,Vitrine=50,loss=2,theft=1.15");
    // Pain is 300 plus the archived 50. Riz would be sixth with 0.15 and is cut; if its expiry
    // rows counted here, it would stand third with 20.15.
    EXPECT_EQ(text(sums.products), "Pain=350,Lait=200,Sel=1,Thé=1,Sucre=1")
        << "five at most; equal sums in list order";
    // Both ends are the same midnight, yet the range means the whole of 6 March, not an empty
    // span.
    const DateRange day{QDateTime(QDate(2026, 3, 6), QTime(0, 0)), QDateTime(QDate(2026, 3, 6), QTime(0, 0))};
    const LossSums oneDay = servicetest::await(shop.loadLossSums(day));
    EXPECT_EQ(oneDay.total.toString(), "250");
    EXPECT_EQ(oneDay.expiryTotal.toString(), "10");
    // The sum of 250 holds Lait 200 and the archived Pain 50, while the list of the same day shows
    // Lait alone.
    EXPECT_EQ(names(day, false, false), "Lait");
}

} // namespace

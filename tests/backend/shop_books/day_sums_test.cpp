// The period sums of expenses and stock losses come from per-day rows kept as the records change:
// whatever way a record is written, edited, archived, cancelled or removed, a period's sums are
// exactly what its records add up to, in the lists' order for equal sums.
#include "world.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace rulestest;

namespace {

// The sums as the records give them, read over every record of the period (what the day rows
// replace). Amounts have at most 12 significant digits, so equal doubles are equal decimals.
const char kExpenseSumsOfRecords[] = R"(
    with e as (
        select coalesce(nullif(e.category, ''), 'other') as category, e.amount,
               row_number() over (order by e.expense_date desc, e.created_at desc, e.id desc) as n
          from shop_expenses e
         where e.shop_id = '{A}' and not e.is_deleted
           and (%1::date is null or e.expense_date >= %1::date) and (%2::date is null or e.expense_date <= %2::date)),
    c as (select category, sum(amount) as total, min(n) as first from e group by category)
    select json_build_object(
        'total', (select coalesce(sum(total), 0) from c),
        'categories', (select coalesce(json_agg(json_build_object('category', category, 'total', total)
                                                order by total desc, first), '[]'::json) from c))::text)";

// Rows are numbered newest first before expiry is split off, so the smallest number in a group
// marks its newest record and settles ties between equal totals. Expiry losses go to a total of
// their own and appear in neither the reasons nor the products, which stop at five. Cancelled rows
// are left out, but archived ones still count, as no condition looks at is_archived.
const char kLossSumsOfRecords[] = R"(
    with l as (
        select l.reason, l.product_name, l.quantity * l.cost_price as value,
               row_number() over (order by l.loss_date desc, l.created_at desc, l.id desc) as n
          from inventory_losses l
         where l.shop_id = '{A}' and not l.is_deleted
           and (%1::date is null or l.loss_date >= %1::date) and (%2::date is null or l.loss_date <= %2::date)),
    kept as (select * from l where reason <> 'expiry')
    select json_build_object(
        'total', (select coalesce(sum(value), 0) from kept),
        'expiry_total', (select coalesce(sum(value), 0) from l where reason = 'expiry'),
        'reasons', (select coalesce(json_agg(json_build_object('reason', reason, 'total', total)
                                             order by total desc, first), '[]'::json)
                      from (select reason, sum(value) as total, min(n) as first from kept group by reason) r),
        'products', (select coalesce(json_agg(json_build_object('name', product_name, 'total', total)
                                              order by total desc, first), '[]'::json)
                       from (select product_name, sum(value) as total, min(n) as first
                               from kept group by product_name order by total desc, first limit 5) p))::text)";

// Compares two routes to the same figures: the procedures called through the REST interface as a
// shop, and the reference queries above run over the records themselves. The tests change records
// and then repeat the comparison.
class DaySums : public WorldTest
{
protected:
    // The day comes from g % 30 and the category or reason from g / 30, so each day meets all of
    // them in turn; taking the category from g % 5 would tie it to the day, since 30 is a multiple
    // of 5. Record 30 falls on 1 January with the empty category, record 90 on the same day with a
    // null one, and both belong under 'other'. Record 1 has the amount 0.01 * (1 + 37) = 0.38.
    void SetUp() override
    {
        // An override replaces the base SetUp, which GoogleTest then does not run by itself, so it
        // is called here before any row is added.
        WorldTest::SetUp();
        // Shop A: hundreds of records over thirty days, in cents and grams, some archived, some
        // cancelled; shop B's records never count for A.
        su("insert into shop_expenses (shop_id, name, amount, expense_date, category, is_archived, "
           "is_deleted,"
           "                           created_at)"
           " select '{A}', 'e' || g, 0.01 * (1 + (g * 37) % 9973), date '2026-01-01' + g % 30,"
           "        (array['rent', '', 'food', null, 'transport'])[1 + (g / 30) % 5], g % 5 = 0, g % 11 = 0,"
           "        timestamptz '2026-01-01' + g * interval '1 minute'"
           "   from generate_series(1, 600) g;"
           "insert into shop_expenses (shop_id, name, amount, expense_date)"
           " select '{B}', 'b' || g, 1000 + g, date '2026-01-01' + g % 30 from generate_series(1, 50) g;"
           "insert into inventory_losses (shop_id, product_name, quantity, cost_price, reason, loss_date,"
           "                              is_archived, is_deleted, created_at)"
           " select '{A}', 'p' || g % 6, 0.001 * (1 + g % 997), 0.01 * (1 + (g * 7) % 500),"
           "        (array['expiry', 'damage', 'theft', 'other'])[1 + (g / 30) % 4], date '2026-01-01' + g % "
           "30,"
           "        g % 6 = 0, g % 13 = 0, timestamptz '2026-01-01' + g * interval '1 minute'"
           "   from generate_series(1, 600) g;"
           "insert into inventory_losses (shop_id, product_name, quantity, cost_price, reason, loss_date)"
           " select '{B}', 'q', 100, 100, 'damage', date '2026-01-01' + g % 30 from generate_series(1, 50) "
           "g");
    }

    // The body names shop {A} whoever makes the call, which is what lets the last test ask for A's
    // sums as shop B. An empty day string means that side of the period is open.
    Reply sums(const QString &who, const char *procedure, const QString &from, const QString &to)
    {
        // Writes a JSON value: the bare word null, or the day in double quotes. The placeholders
        // in the body carry no quotes of their own, as a quoted "null" would be a string.
        const auto bound = [](const QString &day) {
            return day.isEmpty() ? QStringLiteral("null") : u'"' + day + u'"';
        };
        return rest(
            who, "POST", QStringLiteral("/rest/v1/rpc/") + QLatin1String(procedure),
            QStringLiteral(R"({"p_shop_id": "{A}", "p_from": %1, "p_to": %2})").arg(bound(from), bound(to)));
    }

    // Runs a reference query for the same period that sums() would ask for. Each bound occurs
    // twice in the query text, and arg() replaces both places.
    QJsonObject ofRecords(const char *query, const QString &from, const QString &to)
    {
        // The SQL counterpart of the lambda in sums(): days need single quotes here, since double
        // quotes would make them identifiers. An open side becomes null::date, which the "is null"
        // tests let through.
        const auto bound = [](const QString &day) {
            return day.isEmpty() ? QStringLiteral("null") : u'\'' + day + u'\'';
        };
        // The query returns its JSON as text, and parsing it gives the same Qt types as the reply
        // has. Key order and number formatting then no longer matter to the comparison.
        return QJsonDocument::fromJson(one(QString::fromLatin1(query).arg(bound(from), bound(to))).toUtf8())
            .object();
    }

    // Every period's sums as the shop reads them equal its records' sums.
    void expectPeriodsMatchTheRecords()
    {
        // Covers both sides open, a span, a single day (both bounds are inclusive), each side open
        // alone, and a December period with no records, where the totals must be 0 and the lists
        // empty arrays.
        const QList<QPair<QString, QString>> periods{
            {{}, {}},           {"2026-01-03", "2026-01-17"}, {"2026-01-05", "2026-01-05"},
            {"2026-01-20", {}}, {{}, "2026-01-02"},           {"2025-12-01", "2025-12-31"}};
        for (const auto &[from, to] : periods) {
            SCOPED_TRACE((from + QStringLiteral(" → ") + to).toStdString());
            // The status is asserted before the body is compared, so an error reply is reported
            // with its own text. A failed assertion leaves this helper at once and skips the
            // remaining periods.
            const Reply expenses = sums("shopA", "shop_expense_sums", from, to);
            ASSERT_EQ(expenses.status, 200) << expenses.body.toStdString();
            // Equality of JSON arrays depends on position, so this checks the order of the
            // categories as well as their sums.
            EXPECT_EQ(expenses.json().object(), ofRecords(kExpenseSumsOfRecords, from, to));
            const Reply losses = sums("shopA", "shop_loss_sums", from, to);
            ASSERT_EQ(losses.status, 200) << losses.body.toStdString();
            EXPECT_EQ(losses.json().object(), ofRecords(kLossSumsOfRecords, from, to));
        }
    }
};

TEST_F(DaySums, APeriodsSumsAreItsRecordsSumsWhateverTheWritesWere)
{
    // Checks the bulk inserts of SetUp first, so that a later mismatch can be put down to the
    // writes in between.
    expectPeriodsMatchTheRecords();

    // The shop's own writes: three tenths on an empty day, an edit moving an amount and a category,
    // an archive, a cancellation; then direct changes of date, shop and removal.
    for (int i = 0; i < 3; ++i) {
        // Three separate calls, so the day's sum has to be built up by successive additions. The
        // seeded dates end on 30 January, which leaves 15 February to these records alone.
        const Reply added = rest("shopA", "POST", "/rest/v1/rpc/add_expense",
                                 R"({"p_shop_id": "{A}", "p_name": "tea", "p_amount": 0.1,
                                     "p_expense_date": "2026-02-15", "p_category": "food"})");
        ASSERT_EQ(added.status, 200) << added.body.toStdString();
    }
    const Reply tenths = sums("shopA", "shop_expense_sums", "2026-02-15", "2026-02-15");
    EXPECT_TRUE(tenths.body.contains("0.3")) << tenths.body.toStdString();
    // An exact comparison on purpose: adding 0.1 three times in binary doubles gives
    // 0.30000000000000004, which differs from 0.3. Only a sum kept in decimals passes.
    EXPECT_EQ(tenths.json().object().value("total").toDouble(), 0.3);

    const QString e10 = one("select id from shop_expenses where name = 'e10'");
    const QString e20 = one("select id from shop_expenses where name = 'e20'");
    const QString e30 = one("select id from shop_expenses where name = 'e30'");
    // Record e10 was 0.01 * (1 + 370) = 3.71 under rent. One edit must take that from rent and add
    // 12345.67 to water on the same day, 11 January, so two categories change at once.
    EXPECT_EQ(rest("shopA", "PATCH", "/rest/v1/shop_expenses?id=eq." + e10,
                   R"({"amount": 12345.67, "category": "water"})")
                  .status,
              204);
    EXPECT_EQ(
        rest("shopA", "PATCH", "/rest/v1/shop_expenses?id=eq." + e20, R"({"is_archived": true})").status,
        204);
    // Cancelling through the flag keeps the record but must take its 0.01 * (1 + 1110) = 11.11 out
    // of 'other' on 1 January.
    EXPECT_EQ(rest("shopA", "PATCH", "/rest/v1/shop_expenses?id=eq." + e30, R"({"is_deleted": true})").status,
              204);
    // Direct statements that change many rows at once or move a record between groups. Names like
    // 'e4%' match e4, e40 to e49 and e400 to e499, 111 records whose amounts must leave one day
    // and join another. Record e22 was seeded as cancelled (22 % 11 = 0), so its amount has to
    // come back, and e61 must leave shop A's sums altogether.
    su("update shop_expenses set expense_date = expense_date + 3 where name like 'e4%';"
       "update shop_expenses set is_deleted = false where name = 'e22';"
       "delete from shop_expenses where name like 'e5%';"
       "update shop_expenses set shop_id = '{B}' where name = 'e61';"
       "update inventory_losses set quantity = quantity + 0.125, reason = 'theft' where product_name = 'p3';"
       "update inventory_losses set is_deleted = true where product_name = 'p4';"
       "update inventory_losses set product_name = 'p0', loss_date = loss_date - 1 where product_name = 'p5';"
       "delete from inventory_losses where product_name = 'p6'");
    // Repeats the whole comparison after all the writes, so an old amount left behind on a day,
    // category or shop would show as a difference.
    expectPeriodsMatchTheRecords();

    // Read from day rows: a few per day, however many records.
    for (const auto &[days, records] :
         {std::pair{"shop_expense_days", "shop_expenses"}, std::pair{"shop_loss_days", "inventory_losses"}}) {
        const int dayRows = one(QStringLiteral("select count(*) from private.%1 where shop_id = '{A}'")
                                    .arg(QLatin1String(days)))
                                .toInt();
        // Counts cancelled records too, since it filters by shop alone.
        const int recordRows =
            one(QStringLiteral("select count(*) from %1 where shop_id = '{A}'").arg(QLatin1String(records)))
                .toInt();
        // Shop A now has 600 + 3 - 111 - 1 = 491 expenses: the seeds and three teas, less the
        // 'e5%' records and the one moved to B. At most 163 day rows pass, as 163 * 3 = 489.
        EXPECT_LT(dayRows * 3, recordRows) << days;
    }
}

TEST_F(DaySums, EqualSumsFollowTheListsOrderAndAnotherShopReadsNothing)
{
    // Clears both shops, then sets up ties in which the date and the time of recording disagree.
    // Food was recorded after rent but is dated a day earlier; gas and ink share a date and differ
    // only by the hour. Among the losses, damage and theft both come to 4, and damage has the
    // earlier date but the later recording.
    su("delete from shop_expenses; delete from inventory_losses;"
       "insert into shop_expenses (shop_id, name, amount, expense_date, category, created_at) values"
       " ('{A}', 'a', 5, '2026-01-02', 'rent', '2026-01-02T08:00:00Z'),"
       " ('{A}', 'b', 5, '2026-01-01', 'food', '2026-01-05T08:00:00Z'),"
       " ('{A}', 'c', 2.5, '2026-01-03', 'gas', '2026-01-01T08:00:00Z'),"
       " ('{A}', 'd', 2.5, '2026-01-03', 'ink', '2026-01-01T09:00:00Z');"
       "insert into inventory_losses (shop_id, product_name, quantity, cost_price, reason, loss_date, "
       "created_at)"
       " values ('{A}', 'x', 1, 4, 'damage', '2026-01-01', '2026-01-09T00:00:00Z'),"
       " ('{A}', 'y', 2, 2, 'theft', '2026-01-02', '2026-01-01T00:00:00Z'),"
       " ('{A}', 'z', 0.5, 3, 'expiry', '2026-01-02', '2026-01-01T00:00:00Z')");
    const QJsonObject expenses = sums("shopA", "shop_expense_sums", {}, {}).json().object();
    EXPECT_EQ(expenses.value("total").toDouble(), 15);
    // Collects the names in the order received, as the array order is what is being tested. Rent
    // and food at 5 each come before ink and gas at 2.5.
    QStringList order;
    for (const QJsonValue &line : expenses.value("categories").toArray())
        order.append(line.toObject().value("category").toString());
    // The newest day first, then the newest recorded.
    EXPECT_EQ(order, (QStringList{"rent", "food", "ink", "gas"}));
    expectPeriodsMatchTheRecords();

    const QJsonObject losses = sums("shopA", "shop_loss_sums", {}, {}).json().object();
    // 1 * 4 for x plus 2 * 2 for y makes 8; the expired z, worth 0.5 * 3 = 1.5, is reported apart
    // from it.
    EXPECT_EQ(losses.value("total").toDouble(), 8);
    EXPECT_EQ(losses.value("expiry_total").toDouble(), 1.5);
    // Theft wins the tie because its loss date, 2 January, is newer, although damage was recorded
    // later.
    EXPECT_EQ(losses.value("reasons").toArray().first().toObject().value("reason").toString(), "theft");

    // Shop B asking for A's sums reads none of them.
    const QJsonObject stranger = sums("shopB", "shop_expense_sums", {}, {}).json().object();
    // Shop B's own records were deleted above, so anything other than zero here could only come
    // from shop A's 15.
    EXPECT_EQ(stranger.value("total").toDouble(), 0);
    EXPECT_TRUE(stranger.value("categories").toArray().isEmpty());
    EXPECT_EQ(sums("shopB", "shop_loss_sums", {}, {}).json().object().value("total").toDouble(), 0);
}

} // namespace

// The lists' figures and bounds as the shop's screens read them.
#include "presentation/controllers/gate/app_gate_controller.h"
#include "shop_fixture.h"

#include "app_harness.h"
#include "data/repositories/memberships_repository.h"

#include <QSet>

#include <QJsonObject>
#include <QTest>

using namespace shoptest;

namespace {

// The result points into the controller's own list, so it must be looked up again after another
// loadClients(). It is null when the customer is not listed, and callers check that before reading
// from it.
const ShopCustomerModel *clientOf(const ShopController &shop, const QString &customerId)
{
    for (const ShopCustomerModel &client : shop.clients()) {
        if (client.customerId() == customerId)
            return &client;
    }
    return nullptr;
}

// The rows mix both signs, two clients, two shops and an archived order, so that a figure which
// leaves out or adds a row it should not comes out wrong.
TEST_F(ShopControllerTest, ClientFiguresComeFromEveryOrderAndDebtOfTheClient)
{
    // The 999 belongs to shop B. If the sums were not limited to shop A, the first client's
    // balance would be 1049 instead of 50.
    su("insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', 100), ('{U}', '{A}', -30),"
       " ('{U}', '{A}', -20), ('{S}', '{A}', 10), ('{S}', '{A}', -25), ('{U}', '{B}', 999)");
    order("pending");
    order("completed");
    order("cancelled", "is_archived", "true");
    su("insert into orders (shop_id, customer_id, status, total) values ('{B}', '{U}', 'pending', 1)");
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.loadClients());

    struct Expected
    {
        QString customerId;
        int orders;
        Decimal balance, settled;
        bool history;
    };
    // For the first client, 100 - 30 - 20 = 50 is the balance and 30 + 20 = 50 is settled. For the
    // second, 10 - 25 = -15, with 25 settled: paying more than was owed gives a negative balance.
    // The three orders include the cancelled, archived one, but not the one in shop B.
    const Expected cases[] = {{customer.id, 3, 50_dec, 50_dec, true},
                              {stranger.id, 0, -15_dec, 25_dec, true}};
    for (const Expected &e : cases) {
        const ShopCustomerModel *client = clientOf(shop, e.customerId);
        ASSERT_TRUE(client) << e.customerId.toStdString();
        // The fallback of -1 differs from the expected values, so an absent figure fails here
        // instead of passing for a real zero.
        EXPECT_EQ(client->orderCount().value_or(-1), e.orders);
        EXPECT_EQ(client->debtBalance().value_or(-1_dec), e.balance);
        EXPECT_EQ(client->settledAmount(), e.settled);
        EXPECT_EQ(client->hasDebtHistory(), e.history);
    }
    EXPECT_EQ(clientOf(shop, customer.id)->name().value_or(QString()), "Ali");

    su("delete from debts where customer_id = '{S}'");
    servicetest::await(shop.loadClients());
    // Looked up anew because the reload has rebuilt the list. With no debt rows left, the balance
    // must be a present zero, not an empty value, and the history flag must fall.
    const ShopCustomerModel *clean = clientOf(shop, stranger.id);
    ASSERT_TRUE(clean);
    EXPECT_EQ(clean->debtBalance().value_or(-1_dec), 0_dec);
    EXPECT_EQ(clean->settledAmount(), 0_dec);
    EXPECT_FALSE(clean->hasDebtHistory());
    EXPECT_FALSE(shop.loadingClients());
}

// The clients are read a page of members at a time: every member once, newest joined first, even
// with a page's edge among members who joined at the same instant.
TEST_F(ShopControllerTest, ClientsReadAPageAtATimeHoldEveryMemberOnceInJoiningOrder)
{
    // Fifty more than one page, so a single read cannot return everybody and the page edge falls
    // inside the bulk members.
    const int extra = MembershipsRepository::clientPageSize + 50;
    // The statements depend on their order: accounts first, then profiles for accounts that have
    // none, then memberships. The remainder by 7 gives only seven joining times: rows 1 to 6 get
    // 11:00 to 16:00, row 7 gets 10:00, row 8 gets 11:00 again. Large groups therefore tie.
    // QString::arg() leaves the doubled percent sign as it is, and LIKE matches it like a single
    // one.
    su(QStringLiteral("insert into auth.users (id, created_at) select gen_random_uuid(), now() from "
                      "generate_series(1, %1);"
                      "insert into public.users (id, username, role, name, language, terms_accepted_at, "
                      "onboarding_completed)"
                      " select a.id, 'bulk.' || row_number() over (), 'customer', 'Bulk', 'fr', now(), true"
                      "  from auth.users a where not exists (select 1 from public.users u where u.id = a.id);"
                      "insert into shop_customers (shop_id, customer_id, joined_via, joined_at)"
                      " select '{A}', u.id, 'code', timestamptz '2026-01-01 10:00+00' + (row_number() over "
                      "() % 7) * interval '1 hour'"
                      "  from public.users u where u.username like 'bulk.%%'")
           .arg(extra));
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.loadClients());
    const QList<ShopCustomerModel> &clients = shop.clients();
    // The two added here are the members the fixture has already placed in the shop.
    ASSERT_EQ(clients.size(), extra + 2);
    QSet<QString> ids;
    for (qsizetype i = 0; i < clients.size(); ++i) {
        ids.insert(clients[i].customerId());
        // "Not later than" instead of "earlier than", since many neighbours joined at the same
        // instant.
        if (i > 0)
            EXPECT_LE(clients[i].joinedAt(), clients[i - 1].joinedAt()) << i;
    }
    // A member read twice would make the set smaller than the list. Together with the exact size
    // above, this also shows that nobody was skipped in favour of a duplicate.
    EXPECT_EQ(ids.size(), clients.size());
}

TEST_F(ShopControllerTest, TheNewClientFlagRisesOnlyWhenAKnownListGrows)
{
    // Only %1 is filled in here; {A} stays in the text for su() to replace.
    const auto member = [this](const QString &username) {
        const testsupport::TestUser user = backend.createUser(QStringLiteral("customer"), username);
        su(QStringLiteral("insert into shop_customers (shop_id, customer_id) values ('{A}', '%1')")
               .arg(user.id));
        return user.id;
    };
    // Inactive memberships are left out of the clients, so this gives an empty first load without
    // deleting any rows.
    su("update shop_customers set is_active = false");
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.loadClients());
    EXPECT_TRUE(shop.clients().isEmpty());

    su("update shop_customers set is_active = true");
    member("third_one");
    member("fourth_one");
    servicetest::await(shop.loadClients());
    // The two reactivated members plus the two new ones. Growth from an empty list must not raise
    // the flag, or the first clients to appear would all be announced as new.
    EXPECT_EQ(shop.clients().size(), 4);
    EXPECT_FALSE(shop.newClientFlag()) << "0 -> 4";

    su("update shop_customers set is_active = false where customer_id = '{S}'");
    servicetest::await(shop.loadClients());
    EXPECT_FALSE(shop.newClientFlag()) << "4 -> 3";

    su("update shop_customers set is_active = true where customer_id = '{S}'");
    servicetest::await(shop.loadClients());
    EXPECT_TRUE(shop.newClientFlag()) << "3 -> 4";

    su("update shop_customers set is_active = false where customer_id = '{S}'");
    servicetest::await(shop.loadClients());
    // Loads can raise the flag but do not lower it, so a shrinking list does not hide an arrival
    // that was already signalled.
    EXPECT_TRUE(shop.newClientFlag()) << "4 -> 3 keeps it";
}

// The balance is the sum of all amounts, and the settled figure is the sum of the negative ones
// with the sign turned: 300 - 100 - 50 leaves 150, with 100 + 50 = 150 settled. "paid back" has a
// zero balance but still a history, so the history flag cannot be derived from the balance.
TEST_F(ShopControllerTest, OfflineFiguresSumTheWholeLedgerOnce)
{
    const struct
    {
        const char *name;
        QList<int> amounts;
        Decimal balance, settled;
        bool history;
    } cases[] = {{"paid back", {500, -500}, 0_dec, 500_dec, true},
                 {"part paid", {300, -100, -50}, 150_dec, 150_dec, true},
                 {"no ledger", {}, 0_dec, 0_dec, false}};
    for (const auto &c : cases) {
        const QString id =
            one(QStringLiteral("insert into offline_customers (shop_id, name) values ('{A}', '%1') "
                               "returning id::text")
                    .arg(QLatin1String(c.name)));
        // The customer without amounts gets no ledger row at all, yet must still be listed, with
        // zeros.
        for (int amount : c.amounts)
            su(QStringLiteral("insert into offline_debts (offline_customer_id, shop_id, amount) values "
                              "('%1', '{A}', %2)")
                   .arg(id)
                   .arg(amount));
    }
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.loadOfflineCustomers());
    // With exactly three entries and every name found below, a customer repeated once per ledger
    // row would be noticed.
    ASSERT_EQ(shop.offlineCustomers().size(), 3);
    for (const auto &c : cases) {
        bool found = false;
        for (const OfflineCustomerModel &offline : shop.offlineCustomers()) {
            if (offline.name() != QLatin1String(c.name))
                continue;
            found = true;
            EXPECT_EQ(offline.balance(), c.balance) << c.name;
            EXPECT_EQ(offline.settledAmount(), c.settled) << c.name;
            EXPECT_EQ(offline.hasDebtHistory(), c.history) << c.name;
        }
        EXPECT_TRUE(found) << c.name;
    }
}

TEST_F(ShopControllerTest, ConversationsKeepEachCustomersNewestMessageOfTheLastDay)
{
    // The program runs off UTC (Asia/Dubai): a bound written without its offset would be read four
    // hours late and drop the 22-hour-old message.
    const QString insert =
        QStringLiteral("insert into messages (shop_id, customer_id, sender_id, content, created_at) values "
                       "('{A}', '%1', '%1', '%2', now() - interval '%3')");
    // The messages are not inserted in order of age: the 23-hour-old one comes last, so keeping
    // the last inserted row would give "older" instead of "new".
    su(insert.arg("{U}", "old", "22 hours"));
    su(insert.arg("{U}", "new", "1 hour"));
    // 86401 seconds is one day and one second, just outside the bound. It is this customer's only
    // message, so the whole conversation drops out and a single one remains.
    su(insert.arg("{S}", "stale", "86401 seconds"));
    su(insert.arg("{U}", "older", "23 hours"));
    // The manual clock stands where the fixture started it: bring it to the database's time, so the
    // bound falls between the 24-hour-old message and the one a second older.
    clock.setNow(QDateTime::currentDateTime());
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.loadConversations());
    ASSERT_EQ(shop.conversations().size(), 1);
    EXPECT_EQ(shop.conversations().value(0).customerId(), customer.id);
    EXPECT_EQ(shop.conversations().value(0).content().value_or(QString()), "new");

    su("delete from messages where content = 'new'");
    servicetest::await(shop.loadConversations());
    ASSERT_EQ(shop.conversations().size(), 1);
    // With the newest gone, the 22-hour-old message must win over the 23-hour-old one. This also
    // shows that the conversation is picked afresh on each load.
    EXPECT_EQ(shop.conversations().value(0).content().value_or(QString()), "old");
}

TEST_F(ShopControllerTest, AnOlderLoadFinishingLastDoesNotOverwriteANewerOne)
{
    // Reads of products are held back while the flag row exists, so the older load answers last.
    su("create table public.hold_reads (x int); grant select on public.hold_reads to authenticated;"
       "insert into public.hold_reads values (1);"
       "create policy hold on public.products as restrictive for select to authenticated using ("
       " (select true from pg_sleep(case when exists (select 1 from public.hold_reads) then 1.5 else 0 "
       "end)))");
    su("insert into products (shop_id, name_ar, name_fr, price, stock) values ('{A}', 'p', 'p', 10, 5)");
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    // The policy evaluates to true after its sleep, so it delays the read without hiding rows.
    // This load starts while the flag row exists and takes about 1.5 seconds.
    QCoro::Task<> older = shop.loadProducts();
    // Gives the older read time to reach the database before the flag row is deleted; otherwise it
    // might not be held back at all. Its query then sees only the first product.
    QTest::qWait(300);
    su("delete from public.hold_reads");
    su("insert into products (shop_id, name_ar, name_fr, price, stock) values ('{A}', 'q', 'q', 10, 5)");
    QCoro::Task<> newer = shop.loadProducts();
    servicetest::await(std::move(newer));
    ASSERT_EQ(shop.products().size(), 2);
    // The older task has to be awaited before the last check, because only then has its answer
    // arrived. Had it overwritten the list, the size would fall from 2 to 1.
    servicetest::await(std::move(older));
    EXPECT_EQ(shop.products().size(), 2);
}

} // namespace

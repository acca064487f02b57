// A change that concerns known clients (or offline customers) reads those again, not the whole
// list, and the list then holds what a full read would, in the same order.
#include "shop_fixture.h"

#include "services_test_support.h"

#include "app_harness.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/controllers/shop/row_reads.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using shoptest::ShopControllerTest;

// The client and offline-customer reads sent while it lives: the member rows, their figures, the
// offline customers and their ledger rows.
class ClientRequests : public QObject
{
public:
    // Requests are recorded when their reply finishes, not when they are sent, and those finished
    // before the recorder exists are missed. A test therefore creates it after its loads, and lets
    // late replies end before it checks that something was not read.
    explicit ClientRequests(QNetworkAccessManager *network)
    {
        // Passing this as the context object ends the connection with the recorder, so a reply
        // finishing later cannot touch its freed lists.
        connect(network, &QNetworkAccessManager::finished, this, [this](QNetworkReply *reply) {
            const QString path = reply->url().path();
            // Fully decoded, so the tests can look for plain text such as customer_id=in.(…)
            // however the client escaped the URL.
            const QString query = reply->url().query(QUrl::FullyDecoded);
            // The operation is checked because the shop's writes may go to the same table path; a
            // PATCH or DELETE must not count as a read. The two figures functions are told apart
            // by the end of the path, so a call to shop_client_figures_of does not match the
            // branch above it.
            if (path.endsWith(QLatin1String("/rest/v1/shop_customers")) &&
                reply->operation() == QNetworkAccessManager::GetOperation)
                members.append(query);
            else if (path.endsWith(QLatin1String("/rpc/shop_client_figures")))
                ++allFigures;
            else if (path.endsWith(QLatin1String("/rpc/shop_client_figures_of")))
                ++someFigures;
            else if (path.endsWith(QLatin1String("/rest/v1/offline_customers")) &&
                     reply->operation() == QNetworkAccessManager::GetOperation)
                offline.append(query);
            else if (path.endsWith(QLatin1String("/rest/v1/offline_debts")) &&
                     reply->operation() == QNetworkAccessManager::GetOperation)
                offlineLedger.append(query);
        });
    }
    // One decoded query string for each finished GET, in order of arrival, so a test can check
    // both how many reads there were and which rows they asked for.
    QStringList members;
    // Calls that fetch the figures of the whole client list; the tests here expect none after a
    // change.
    int allFigures = 0;
    int someFigures = 0;
    QStringList offline;
    QStringList offlineLedger;
};

// Keeps the order of the held list, so comparing two results checks the order as well as the
// membership.
QStringList clientIds(const ShopController &shop)
{
    QStringList ids;
    for (const ShopCustomerModel &client : shop.clients())
        ids.append(client.customerId());
    return ids;
}

// The using declarations below make these fixture members public: the case tables hold plain
// lambdas outside the class, which reach them through a ClientReadsTest reference.
class ClientReadsTest : public ShopControllerTest
{
public:
    using ShopControllerTest::customer;
    using ShopControllerTest::one;
    using ShopControllerTest::order;
    using ShopControllerTest::stranger;
    using ShopControllerTest::su;

protected:
    void SetUp() override
    {
        // The base fixture goes first, since the update below needs its two memberships to exist.
        // {S} then joined a day after {U}, so with the newest first the list reads {S}, {U}.
        ShopControllerTest::SetUp();
        // Distinct join times: the list's order is then the database's alone.
        su(QStringLiteral(
            "update shop_customers set joined_at = now() - interval '2 days' where customer_id = '{U}';"
            "update shop_customers set joined_at = now() - interval '1 day' where customer_id = '{S}'"));
    }

    // The active clients' ids as a full read orders them.
    QStringList expectedClientIds()
    {
        // Asked of the database directly, not through a controller, so it is an independent answer
        // to compare the held list with.
        QStringList ids;
        for (const QJsonValue &row :
             su(QStringLiteral("select customer_id::text as id from shop_customers "
                               "where shop_id = '{A}' and is_active order by joined_at desc")))
            ids.append(row.toObject().value(QStringLiteral("id")).toString());
        return ids;
    }

    // The figures of these customers only, one read of each kind and no whole-list read.
    void expectOneReadOf(const ClientRequests &reads, const QString &customerId)
    {
        EXPECT_EQ(reads.allFigures, 0) << "every client's figures were read";
        EXPECT_EQ(reads.someFigures, 1);
        // The ASSERT protects members[0] below. It leaves this helper, not the calling test, which
        // goes on with its own checks.
        ASSERT_EQ(reads.members.size(), 1) << reads.members.join(QLatin1Char('\n')).toStdString();
        // The closing bracket right after the id matters: a read of two clients would give
        // in.(first,second) and would not match, so this proves that a single client was asked
        // for.
        EXPECT_TRUE(reads.members[0].contains(QStringLiteral("customer_id=in.(%1)").arg(customerId)))
            << reads.members[0].toStdString();
    }

    // Returns a copy, which stays valid if the controller replaces its list later; nullopt when
    // the client is not held.
    std::optional<ShopCustomerModel> held(const ShopController &shop, const QString &customerId)
    {
        for (const ShopCustomerModel &client : shop.clients()) {
            if (client.customerId() == customerId)
                return client;
        }
        return std::nullopt;
    }
};

// The shop's own decisions about one client.
struct OwnWrite
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    std::string name;
    // Rows the write needs, before the list is read.
    std::function<void(ClientReadsTest &)> arrange;
    // The lambdas capture nothing, so a suspended coroutine depends on its two references alone;
    // the test keeps both alive until the task has been awaited.
    std::function<QCoro::Task<>(ShopController &, ClientReadsTest &)> act;
    // What the client's row then holds.
    std::function<void(const ShopCustomerModel &)> check;
};

// GoogleTest finds this by argument lookup and prints the case's name in messages, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const OwnWrite &write, std::ostream *out)
{
    *out << write.name;
}

class OwnWriteTest : public ClientReadsTest, public ::testing::WithParamInterface<OwnWrite>
{
};

// Needs at least one pending proof, which the case's arrange step inserts before the controller is
// created.
QCoro::Task<> decideFirstProof(ShopController &shop, bool confirm)
{
    co_await shop.loadPendingPayments();
    // Taken as a copy, because the decision below may change the pending list while this coroutine
    // is suspended.
    const PaymentProofModel proof = shop.pendingPayments().at(0);
    if (confirm)
        co_await shop.confirmPayment(proof);
    else
        co_await shop.rejectPayment(proof);
}

// Shared by the confirming and the refusing case, so that both start from the same debt of 100 and
// differ in the decision alone.
const auto owes100WithAProofOf30 = [](ClientReadsTest &t) {
    t.su(QStringLiteral("insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', 100);"
                        "insert into payment_proofs (shop_id, customer_id, type, bank, image_url, amount) "
                        "values ('{A}', '{U}', 'debt', 'sedad', 'u', 30)"));
};

const OwnWrite ownWrites[] = {
    {"ConfirmingARepayment", owes100WithAProofOf30,
     [](ShopController &shop, ClientReadsTest &) { return decideFirstProof(shop, true); },
     [](const ShopCustomerModel &u) {
         // 100 owed less the 30 confirmed leaves 70. The fallback of -1 makes a missing balance
         // fail, where a fallback of 0 could pass for a settled book.
         EXPECT_EQ(u.debtBalance().value_or(-1_dec), 70_dec);
         EXPECT_EQ(u.settledAmount(), 30_dec);
     }},
    {"RefusingARepayment", owes100WithAProofOf30,
     [](ShopController &shop, ClientReadsTest &) { return decideFirstProof(shop, false); },
     [](const ShopCustomerModel &u) { EXPECT_EQ(u.debtBalance().value_or(-1_dec), 100_dec); }},
    {"RecordingAPaymentByHand",
     [](ClientReadsTest &t) {
         t.su("insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', 100)");
     },
     [](ShopController &shop, ClientReadsTest &t) { return shop.recordManualPayment(t.customer.id, 25_dec); },
     [](const ShopCustomerModel &u) { EXPECT_EQ(u.debtBalance().value_or(-1_dec), 75_dec); }},
    {"OpeningACreditBook",
     [](ClientReadsTest &t) {
         t.su("insert into credit_requests (shop_id, customer_id, status) values ('{A}', '{U}', 'pending')");
     },
     [](ShopController &shop, ClientReadsTest &t) -> QCoro::Task<> {
         co_await shop.loadCreditRequests();
         co_await shop.approveCreditRequest(t.customer.id, 300_dec, std::nullopt);
     },
     [](const ShopCustomerModel &u) {
         EXPECT_TRUE(u.creditEnabled());
         EXPECT_EQ(u.creditLimit(), 300_dec);
     }},
    {"ClosingACreditBook",
     [](ClientReadsTest &t) {
         t.su("update shop_customers set credit_enabled = true, credit_limit = 50 where customer_id = '{U}'");
     },
     [](ShopController &shop, ClientReadsTest &t) { return shop.disableCredit(t.customer.id); },
     [](const ShopCustomerModel &u) { EXPECT_FALSE(u.creditEnabled()); }},
    {"ChangingTheCreditTerms", [](ClientReadsTest &) {},
     [](ShopController &shop, ClientReadsTest &t) {
         return shop.updateCreditSettings(t.customer.id, 450_dec, QDate(2031, 5, 6));
     },
     [](const ShopCustomerModel &u) {
         EXPECT_TRUE(u.creditEnabled());
         EXPECT_EQ(u.creditLimit(), 450_dec);
         // Guards the dereference below; a failure leaves this lambda, not the whole test.
         ASSERT_TRUE(u.creditExpiry().has_value());
         EXPECT_EQ(u.creditExpiry()->date(), QDate(2031, 5, 6));
     }},
    // The withdrawn order gives its credit part back to its customer's book.
    {"WithdrawingAnOrder",
     [](ClientReadsTest &t) {
         // The debt of 10 matches the credit part of the order that follows, so withdrawing the
         // order brings the balance to 10 - 10 = 0 and the settled amount to 10. The order itself
         // still counts as one.
         t.su("insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', 10)");
         t.order("accepted", QStringLiteral("credit_amount"), QStringLiteral("10"));
     },
     [](ShopController &shop, ClientReadsTest &t) {
         // Finds the order without a filter, which works because the case inserts a single one.
         return shop.returnOrder(t.one("select id::text from orders"), QStringLiteral("gone"));
     },
     [](const ShopCustomerModel &u) {
         EXPECT_EQ(u.debtBalance().value_or(-1_dec), 0_dec);
         EXPECT_EQ(u.settledAmount(), 10_dec);
         EXPECT_EQ(u.orderCount().value_or(-1), 1);
     }},
    {"MovingAnOfflineBookOntoTheApp",
     [](ClientReadsTest &t) {
         // Both ledger inserts select from offline_customers with no filter, so they rely on Sid
         // being the sole row. The book then holds 40 + 15.5 = 55.5, the balance the client must
         // end with.
         t.su("insert into offline_customers (shop_id, name) values ('{A}', 'Sid');"
              "insert into offline_debts (offline_customer_id, shop_id, amount) "
              "select id, shop_id, 40 from offline_customers;"
              "insert into offline_debts (offline_customer_id, shop_id, amount) "
              "select id, shop_id, 15.5 from offline_customers");
     },
     [](ShopController &shop, ClientReadsTest &t) -> QCoro::Task<> {
         // The id is copied before the conversion, which empties the list it comes from. The test
         // has loaded the offline customers by then, so at(0) is valid.
         const QString offline = shop.offlineCustomers().at(0).id();
         co_await shop.convertOfflineToApp(offline, t.customer.id);
         // The book left the offline list without reading it again.
         EXPECT_TRUE(shop.offlineCustomers().isEmpty());
     },
     [](const ShopCustomerModel &u) {
         EXPECT_EQ(u.debtBalance().value_or(-1_dec), 55.5_dec);
         EXPECT_TRUE(u.hasDebtHistory());
     }},
};

TEST_P(OwnWriteTest, ReadsThatClientAloneAndKeepsTheListsOrder)
{
    const OwnWrite &write = GetParam();
    // Runs before any load, so the lists read below already hold the arranged rows and the write
    // is what changes them.
    write.arrange(*this);
    // No channels: every read seen is the write's own.
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.loadShop());
    servicetest::await(shop.loadClients());
    servicetest::await(shop.loadOfflineCustomers());
    const QStringList before = clientIds(shop);
    ASSERT_EQ(before, expectedClientIds());
    // With two clients the order check means something: {U} is last, so a row put back at the head
    // of the list would show.
    ASSERT_EQ(before.size(), 2);

    // Created after the loads above, whose whole-list reads would otherwise be counted against the
    // write.
    ClientRequests reads(client->network());
    servicetest::await(write.act(shop, *this));
    servicetest::settle(client.get());

    expectOneReadOf(reads, customer.id);
    // Compares the reads that name ids with all the offline reads, so it also holds when there
    // were none (0 == 0), as in the cases that touch no offline book.
    EXPECT_TRUE(reads.offline.filter(QStringLiteral("id=in.")).size() == reads.offline.size())
        << "the offline customers were read whole";
    // None of these writes changes joined_at, so the row read again must take its old place.
    EXPECT_EQ(clientIds(shop), before);
    const std::optional<ShopCustomerModel> u = held(shop, customer.id);
    ASSERT_TRUE(u.has_value());
    write.check(*u);
}

INSTANTIATE_TEST_SUITE_P(ClientReads, OwnWriteTest, ::testing::ValuesIn(ownWrites),
                         [](const ::testing::TestParamInfo<OwnWrite> &info) { return info.param.name; });

// A membership changed elsewhere, seen live.
struct LiveChange
{
    std::string name;
    // Before the controller starts.
    QString arrange;
    // {T} is a third customer who never was a member.
    QString change;
    // The customer read alone ({U} or {T}); none when nothing may be read.
    QString readOf;
    // Expected value of the controller's flag after the change: true for a client who joins or
    // comes back, false for changed terms and for departures.
    bool flagsNewClient = false;
};

void PrintTo(const LiveChange &change, std::ostream *out)
{
    *out << change.name;
}

class LiveMembershipTest : public ClientReadsTest, public ::testing::WithParamInterface<LiveChange>
{
};

// A QString left as {} is empty: nothing to arrange, or nobody to read. In the comeback case the
// list starts as {S} alone; joined_at is then set to now, so {U} must come in ahead of {S}, not at
// its former place.
const LiveChange liveChanges[] = {
    {"ACustomerJoins",
     {},
     "insert into shop_customers (shop_id, customer_id, joined_via) values ('{A}', '{T}', 'qr')",
     "{T}",
     true},
    {"AFormerClientComesBack", "update shop_customers set is_active = false where customer_id = '{U}'",
     "update shop_customers set is_active = true, joined_at = now() where customer_id = '{U}'", "{U}", true},
    {"TheShopChangesTheTerms",
     {},
     "update shop_customers set credit_limit = 75 where customer_id = '{U}'",
     "{U}"},
    {"AClientLeaves", {}, "update shop_customers set is_active = false where customer_id = '{U}'", {}},
    {"AMembershipIsDeleted", {}, "delete from shop_customers where customer_id = '{U}'", {}},
};

TEST_P(LiveMembershipTest, ReadsThatClientAloneOrDropsItWithoutARead)
{
    const LiveChange &change = GetParam();
    const QString third = backend.createUser(QStringLiteral("customer"), QStringLiteral("buyer_three")).id;
    // Takes its text by value because QString::replace changes the string in place, and the shared
    // table must stay as it is for the other cases.
    const auto filled = [&](QString text) { return text.replace(QLatin1String("{T}"), third); };
    if (!change.arrange.isEmpty())
        su(filled(change.arrange));
    startController();
    ASSERT_EQ(clientIds(*controller), expectedClientIds());
    // Reset after the start, so that a true value at the end can come from the change alone.
    controller->newClientFlag = false;

    ClientRequests reads(client->network());
    su(filled(change.change));
    // Asks the database again on each try, so the wait ends when the held list matches the rows as
    // they are now, order included.
    ASSERT_TRUE(waitFor([&] { return clientIds(*controller) == expectedClientIds(); }))
        << clientIds(*controller).join(QLatin1Char(' ')).toStdString();
    // New terms leave the ids and their order alone, so the wait above is met at once, before the
    // change has arrived; this case waits for the new limit as well. The name must match the
    // table's entry, or this wait is skipped.
    if (change.name == "TheShopChangesTheTerms") {
        ASSERT_TRUE(waitFor([&] {
            const std::optional<ShopCustomerModel> u = held(*controller, customer.id);
            return u && u->creditLimit() == 75;
        }));
    }
    // The list can be right while a needless read is still on its way, so the requests are left to
    // end before they are counted.
    servicetest::settle(client.get());

    if (change.readOf.isEmpty()) {
        EXPECT_TRUE(reads.members.isEmpty()) << reads.members.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(reads.allFigures + reads.someFigures, 0);
    } else {
        // fill replaces the fixture's own placeholders such as {U}, then filled replaces {T},
        // which exists in this test alone.
        expectOneReadOf(reads, filled(fill(change.readOf)));
    }
    EXPECT_EQ(controller->newClientFlag(), change.flagsNewClient);
}

INSTANTIATE_TEST_SUITE_P(ClientReads, LiveMembershipTest, ::testing::ValuesIn(liveChanges),
                         [](const ::testing::TestParamInfo<LiveChange> &info) { return info.param.name; });

// A client the shop removed is no longer active: it leaves the list and nothing is read back.
TEST_F(ClientReadsTest, RemovingAClientReadsNoClient)
{
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.loadShop());
    servicetest::await(shop.loadClients());
    ASSERT_EQ(shop.clients().size(), 2);
    ClientRequests reads(client->network());
    EXPECT_EQ(servicetest::await(shop.removeClient(customer.id)), std::nullopt);
    servicetest::settle(client.get());
    EXPECT_EQ(clientIds(shop), QStringList{stranger.id});
    // The database must agree too, so the client has lost its active membership there and has not
    // merely been dropped from the held list.
    EXPECT_EQ(clientIds(shop), expectedClientIds());
    EXPECT_TRUE(reads.members.isEmpty()) << reads.members.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(reads.allFigures + reads.someFigures, 0);
}

// The shop's own writes to an offline book read that customer alone.
TEST_F(ClientReadsTest, OfflineBookWritesReadThatCustomerAlone)
{
    // Dated a day back, so that the customer added later sorts first and the positions below are
    // known: New at 0, Old at 1.
    su("insert into offline_customers (shop_id, name, created_at) values ('{A}', 'Old', now() - interval '1 "
       "day')");
    const QString older = one("select id::text from offline_customers");
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.loadShop());
    servicetest::await(shop.loadOfflineCustomers());
    servicetest::await(shop.loadOrders());
    // Expects one read of the customer's row and one of its ledger, both limited to a single id.
    // Each size is asserted before index 0 is used.
    const auto onlyReadOf = [&](const ClientRequests &reads, const QString &id) {
        ASSERT_EQ(reads.offline.size(), 1);
        EXPECT_TRUE(reads.offline[0].contains(QStringLiteral("id=in.(%1)").arg(id)))
            << reads.offline[0].toStdString();
        ASSERT_EQ(reads.offlineLedger.size(), 1);
        EXPECT_TRUE(reads.offlineLedger[0].contains(QStringLiteral("offline_customer_id=in.(%1)").arg(id)))
            << reads.offlineLedger[0].toStdString();
    };
    // Joins name and balance, so one comparison checks the order, the names and the sums. It looks
    // at the shop when called and so sees each write.
    const auto names = [&] {
        QStringList list;
        for (const OfflineCustomerModel &c : shop.offlineCustomers())
            list.append(c.name() + QLatin1Char(' ') + c.balance().toString());
        return list;
    };

    {
        // Each block has its own recorder, so its counts start from zero.
        ClientRequests reads(client->network());
        servicetest::await(shop.addOfflineCustomer(QStringLiteral("New"), QString()));
        onlyReadOf(reads, one("select id::text from offline_customers where name = 'New'"));
        EXPECT_EQ(names(), (QStringList{"New 0", "Old 0"})) << "newest created first";
    }
    {
        ClientRequests reads(client->network());
        // No settle follows these writes: the check counts on the read-back being over by the time
        // the awaited task ends.
        servicetest::await(shop.addOfflineLedgerEntry(older, QStringLiteral("sugar"), 40.25_dec));
        onlyReadOf(reads, older);
        EXPECT_EQ(names(), (QStringList{"New 0", "Old 40.25"}));
        EXPECT_TRUE(shop.offlineCustomers().at(1).hasDebtHistory());
    }
    {
        ClientRequests reads(client->network());
        servicetest::await(shop.updateOfflineCustomer(older, OfflineBookChanges{.creditLimit = 90_dec}));
        onlyReadOf(reads, older);
        EXPECT_EQ(shop.offlineCustomers().at(1).creditLimit(), 90_dec);
    }
    {
        // A return of a held order on credit gives the credit back to that book only.
        su(QStringLiteral(
               "insert into offline_debts (offline_customer_id, shop_id, amount) values ('%1', '{A}', 10);"
               "insert into orders (shop_id, offline_customer_id, status, total, credit_amount) "
               "values ('{A}', '%1', 'accepted', 10, 10)")
               .arg(older));
        // The order went straight into the database, so the shop loads it before the return, and
        // before the recorder starts.
        servicetest::await(shop.loadOrders());
        ClientRequests reads(client->network());
        servicetest::await(shop.returnOfflineOrder(one("select id::text from orders")));
        onlyReadOf(reads, older);
        // In the database the ledger rose to 40.25 + 10 = 50.25 with the inserted row, and the
        // return takes the 10 off again. A return that gave nothing back would read 50.25 here.
        EXPECT_EQ(names(), (QStringList{"New 0", "Old 40.25"}));
    }
}

// Offline customers changed elsewhere, seen live: the changed one is read alone, a deleted one
// leaves without a read.
TEST_F(ClientReadsTest, LiveOfflineCustomerChangesReadThatCustomerAlone)
{
    su("insert into offline_customers (shop_id, name, created_at) values ('{A}', 'Old', now() - interval '1 "
       "day')");
    const QString older = one("select id::text from offline_customers");
    startController();
    const auto names = [&] {
        QStringList list;
        for (const OfflineCustomerModel &c : controller->offlineCustomers())
            list.append(c.name());
        return list;
    };
    ASSERT_EQ(names(), QStringList{"Old"});

    // One recorder serves all three steps, so the counts add up: one read after the insert, two
    // after the rename, still two after the deletion.
    ClientRequests reads(client->network());
    const QString added =
        one("insert into offline_customers (shop_id, name) values ('{A}', 'New') returning id::text");
    ASSERT_TRUE(waitFor([&] { return names() == QStringList{"New", "Old"}; }));
    servicetest::settle(client.get());
    ASSERT_EQ(reads.offline.size(), 1) << reads.offline.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(reads.offline[0].contains(QStringLiteral("id=in.(%1)").arg(added)));

    su(QStringLiteral("update offline_customers set name = 'Older' where id = '%1'").arg(older));
    // The renamed customer keeps its place, since the list follows the creation time and not the
    // name.
    ASSERT_TRUE(waitFor([&] { return names() == QStringList{"New", "Older"}; }));
    servicetest::settle(client.get());
    ASSERT_EQ(reads.offline.size(), 2);
    EXPECT_TRUE(reads.offline[1].contains(QStringLiteral("id=in.(%1)").arg(older)));

    su(QStringLiteral("delete from offline_customers where id = '%1'").arg(added));
    ASSERT_TRUE(waitFor([&] { return names() == QStringList{"Older"}; }));
    // The row has already left the list here; settling gives a read that should not happen the
    // time to show up before the counts are checked.
    servicetest::settle(client.get());
    EXPECT_EQ(reads.offline.size(), 2) << "a deleted customer is not read";
    EXPECT_EQ(reads.offlineLedger.size(), 2);
}

// Answers arriving out of order never bring back a row removed or read again since.
TEST(RowReads, AnOlderReadNeverHasTheLastWord)
{
    RowReads reads;
    // Each start returns a number for that read, and claim tells whether its answer may still be
    // used for a row. The second read covers b alone, so the first keeps its right to a and loses
    // b.
    const quint64 first = reads.start({"a", "b"});
    const quint64 second = reads.start({"b"});
    EXPECT_TRUE(reads.claim("a", first));
    EXPECT_FALSE(reads.claim("b", first)) << "read again since";
    EXPECT_TRUE(reads.claim("b", second));

    const quint64 third = reads.start({"c"});
    // Were the claim below granted, the late answer would put the removed row back in the list.
    reads.removed("c");
    EXPECT_FALSE(reads.claim("c", third)) << "removed while it was read";

    // Rows touched while a full read is on its way are read again once the last one has landed.
    reads.fullReadStarted();
    // Two full reads overlap, so the end of the first gives no rows back; the end of the second
    // hands over those touched meanwhile.
    reads.fullReadStarted();
    reads.start({"d"});
    // A removed row is noted as well, because a full read already on its way may still carry it.
    reads.removed("e");
    EXPECT_TRUE(reads.fullReadEnded().isEmpty());
    QStringList again = reads.fullReadEnded();
    // Sorted because the test does not depend on the order in which the ids are handed back.
    again.sort();
    EXPECT_EQ(again, (QStringList{"d", "e"}));
}

} // namespace

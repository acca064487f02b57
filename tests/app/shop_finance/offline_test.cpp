// Offline customers' books against the gateway, and the request shapes against a scripted server.
#include "app_harness.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "shop_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

using namespace shoptest;

namespace {

// Reads fail and writes succeed, which separates two rules: an accepted write must not be reported
// as failed because a refresh fails, while a read asked for directly must throw.
TEST(ShopOfflineRequests, ReadsNameTheShopAndDoneWritesOutliveAFailingReload)
{
    kit::ScopedClock scoped(nullptr);
    servicetest::ScriptedBackend scripted;
    const QString shopId = QStringLiteral("00000000-0000-4000-8000-0000000000aa");
    scripted.start(shopId);
    scripted.server.handler = [](const testsupport::RecordedRequest &request) {
        if (request.method == "GET")
            return testsupport::ScriptedResponse::json(500, R"({"message":"down"})");
        return testsupport::ScriptedResponse::json(200, "[]");
    };
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    // The plain await is the check: an exception from a failed reload would fail the test here.
    servicetest::await(shop.addOfflineLedgerEntry("oc1", "", -25_dec));
    servicetest::await(shop.updateOfflineCustomer("oc1", OfflineBookChanges{.creditLimit = 10_dec}));
    EXPECT_THROW(servicetest::await(shop.getOfflineDebts("oc1")), std::exception);
    EXPECT_THROW(servicetest::await(shop.getOfflineLogs("oc1")), std::exception);
    EXPECT_THROW(servicetest::await(shop.getOfflineCustomerOrders("oc1")), std::exception);

    QStringList reads;
    QJsonObject entry;
    for (const testsupport::RecordedRequest &r : scripted.server.requests) {
        if (r.path().endsWith("/offline_debts") && r.method == "POST")
            entry = QJsonDocument::fromJson(r.body).object();
        // The filter on the customer picks out the three direct reads from any reload of the list.
        if (r.method == "GET" && r.query().contains("offline_customer_id=eq.oc1"))
            reads << QUrl::fromPercentEncoding(r.query());
    }
    // A repayment goes out as a negative number, and the empty description is sent as an empty
    // string instead of being dropped.
    EXPECT_EQ(
        entry,
        (QJsonObject{
            {"offline_customer_id", "oc1"}, {"shop_id", shopId}, {"amount", -25}, {"description", ""}}));
    ASSERT_EQ(reads.size(), 3);
    // Each read must name the shop as well as the customer, not rely on the customer id alone.
    for (const QString &query : reads)
        EXPECT_TRUE(query.contains("shop_id=eq." + shopId)) << query.toStdString();
    scripted.settle();
}

// Follows one customer from creation through debts, a log, a credit change and deletion. No load
// is called here, so the controller's own list has to follow each write.
TEST_F(ShopControllerTest, AnOfflineCustomerStartsOpenAtZeroAndSendsNoEmptyPhone)
{
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.addOfflineCustomer("Sidi", ""));
    servicetest::await(shop.addOfflineCustomer("Mina", "22334455"));
    // The '~' marks a null, which tells a phone left out from one stored as an empty string. In
    // SQL a bare null would also turn the whole concatenation into null.
    EXPECT_EQ(one("select string_agg(name || '/' || coalesce(phone, '~') || '/' || credit_enabled || '/' || "
                  "credit_limit || '/' || coalesce(credit_expiry::text, '~'), ',' order by name) "
                  "from offline_customers"),
              "Mina/22334455/true/0/~,Sidi/~/true/0/~");
    ASSERT_EQ(shop.offlineCustomers().size(), 2);

    const QString sidi = one("select id::text from offline_customers where name = 'Sidi'");
    servicetest::await(shop.addOfflineLedgerEntry(sidi, "sugar", 40_dec));
    servicetest::await(shop.addOfflineLedgerEntry(sidi, "", -15_dec));
    servicetest::await(shop.addOfflineLog(sidi, "credit_disabled"));
    // A type the table refuses is swallowed.
    servicetest::await(shop.addOfflineLog(sidi, "bogus"));
    EXPECT_EQ(servicetest::await(shop.getOfflineDebts(sidi)).size(), 2);
    EXPECT_EQ(servicetest::await(shop.getOfflineLogs(sidi)).size(), 1);
    // 40 - 15 = 25, read from the held list and not from the database.
    for (const OfflineCustomerModel &customer : shop.offlineCustomers()) {
        if (customer.id() == sidi)
            EXPECT_EQ(customer.balance(), 25_dec);
    }
    servicetest::await(shop.updateOfflineCustomer(
        sidi, OfflineBookChanges{
                  .creditEnabled = false, .creditLimit = 50_dec, .creditExpiry = std::optional<QDate>()}));
    EXPECT_EQ(one("select credit_enabled || '/' || credit_limit from offline_customers where name = 'Sidi'"),
              "false/50");
    servicetest::await(shop.deleteOfflineCustomer(sidi));
    EXPECT_EQ(shop.offlineCustomers().size(), 1);
}

// A refused conversion comes first and an accepted one follows on the same book, so the refusal is
// also shown to leave the book whole.
TEST_F(ShopControllerTest, AConversionMovesTheBookOnlyToAMember)
{
    const QString off = one("insert into offline_customers (shop_id, name) values ('{A}', 'Sidi') "
                            "returning id::text");
    su("insert into offline_debts (offline_customer_id, shop_id, amount) values ('" + off + "', '{A}', 30)");
    // Makes the second customer a non-member, the case the first conversion must refuse.
    su("update shop_customers set is_active = false where customer_id = '{S}'");
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.loadOfflineCustomers());
    // Held as on the clients screen: the member alone, with no book.
    servicetest::await(shop.loadClients());
    ASSERT_EQ(shop.clients().size(), 1);
    EXPECT_THROW(servicetest::await(shop.convertOfflineToApp(off, stranger.id)), std::exception);
    EXPECT_EQ(shop.offlineCustomers().size(), 1);
    // A member with no book may have no balance at all, hence value_or. Zero here means the
    // refused call moved nothing.
    EXPECT_EQ(shop.clients()[0].debtBalance().value_or(Decimal()), 0_dec);

    servicetest::await(shop.convertOfflineToApp(off, customer.id));
    EXPECT_TRUE(shop.offlineCustomers().isEmpty());
    // Both held lists change without a load here: the offline customer leaves one and the 30 owed
    // appears in the other.
    ASSERT_EQ(shop.clients().size(), 1);
    EXPECT_EQ(shop.clients()[0].debtBalance().value_or(Decimal()), 30_dec);
}

} // namespace

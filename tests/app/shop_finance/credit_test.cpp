// App customers' credit books: the local request rules, each operation against the gateway, and a
// procedure that succeeded staying done when the reload after it fails.
#include "app_harness.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "shop_fixture.h"
#include "wait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace shoptest;

namespace {

// Builds a request with just the fields these tests need. An invalid QVariant becomes nullopt,
// which stands for a row whose kind is null; an empty string would still be passed on as a present
// kind.
CreditRequestModel request(const QString &id, const QString &customerId, const QVariant &kind)
{
    CreditRequestModel::Fields fields;
    fields.id = id;
    fields.customerId = customerId;
    fields.kind =
        CreditRequestModel::kindOf(kind.isValid() ? std::optional<QString>(kind.toString()) : std::nullopt);
    return CreditRequestModel(fields);
}

// Runs the task to its end and returns the text of the exception it threw, or an empty string when
// it succeeded. Comparing the result with "" is therefore the check for success.
QString errorOf(QCoro::Task<> &&task)
{
    try {
        servicetest::await(std::move(task));
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// For u1 the list holds close, missing and open in that order. The close request is passed over
// although it comes first, and n1 wins because it stands before o1.
TEST(ShopCreditRequests, AMissingKindAndAnOfferCountAsOpeningAndTheFirstInTheListWins)
{
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    shop.creditRequests = QList<CreditRequestModel>{
        request("c1", "u1", "close"), request("n1", "u1", QVariant()), request("o1", "u1", "open"),
        request("f2", "u2", "offer"), request("c3", "u3", "close")};
    EXPECT_EQ(shop.pendingCreditRequestId("u1"), std::optional<QString>("n1"));
    EXPECT_EQ(shop.pendingCreditRequestId("u2"), std::optional<QString>("f2"));
    // A customer with nothing but a closing request has no opening one pending.
    EXPECT_FALSE(shop.hasPendingCreditRequest("u3"));
    EXPECT_EQ(shop.pendingCloseRequest("u3")->id(), "c3");
    // The two kinds are looked up independently, so u1 has an opening and a closing request
    // pending at the same time.
    EXPECT_TRUE(shop.hasPendingCloseRequest("u1"));
    EXPECT_FALSE(shop.hasPendingCloseRequest("u2"));
}

// The check must happen locally: the server would answer any call with success, so a request sent
// by mistake would not show up as an error, just in the recorded list.
TEST(ShopCreditRequests, AnsweringWithoutARequestFailsBeforeSending)
{
    kit::ScopedClock scoped(nullptr);
    servicetest::ScriptedBackend scripted;
    scripted.start(QStringLiteral("00000000-0000-4000-8000-0000000000aa"));
    scripted.answerAll(200, "null");
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    // The customer does have a request, but one for closing. Approving or rejecting an opening
    // must not pick it up.
    shop.creditRequests = QList<CreditRequestModel>{request("c1", "u1", "close")};
    EXPECT_EQ(errorOf(shop.approveCreditRequest("u1", 100_dec, std::nullopt)), "no_request");
    EXPECT_EQ(errorOf(shop.rejectCreditRequest("u1")), "no_request");
    // Leaves time for a request sent in the background to arrive; checking at once could pass
    // before it did.
    QTest::qWait(50);
    EXPECT_TRUE(scripted.server.requests.isEmpty());
    EXPECT_EQ(shop.creditRequests().size(), 1);
    scripted.settle();
}

// Procedures and functions succeed while all other requests get a 500, so whatever is reloaded
// after the procedure fails. The caller must still see success, since reporting an error would
// invite a second approval.
TEST(ShopCreditRequests, AnApprovalIsDoneOnceTheProcedureSucceeded)
{
    kit::ScopedClock scoped(nullptr);
    servicetest::ScriptedBackend scripted;
    scripted.start(QStringLiteral("00000000-0000-4000-8000-0000000000aa"));
    scripted.server.handler = [](const testsupport::RecordedRequest &request) {
        if (request.path().contains("/rpc/") || request.path().contains("/functions/"))
            return testsupport::ScriptedResponse::json(200, "null");
        return testsupport::ScriptedResponse::json(500, R"({"message":"down"})");
    };
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    shop.creditRequests =
        QList<CreditRequestModel>{request("r1", "u1", "open"), request("r2", "u1", QVariant())};
    EXPECT_EQ(errorOf(shop.approveCreditRequest("u1", 100_dec, QDate(2031, 2, 3))), "");
    // The procedure was given r1 alone and no reload could succeed, so the held list itself must
    // have dropped both opening requests of u1.
    EXPECT_TRUE(shop.creditRequests().isEmpty());
    EXPECT_EQ(errorOf(shop.disableCredit("u1")), "");
    // The notices may still be on their way when the awaited calls return, so the recorded
    // requests are polled. Two are expected in all, after one approval and one disabling.
    const bool told = testsupport::waitFor(
        [&] {
            int notices = 0;
            for (const testsupport::RecordedRequest &r : scripted.server.requests)
                notices += r.path().endsWith("/functions/v1/notify") ? 1 : 0;
            return notices == 2;
        },
        5000);
    EXPECT_TRUE(told);
    QJsonObject approval;
    for (const testsupport::RecordedRequest &r : scripted.server.requests) {
        if (r.path().endsWith("/rpc/approve_credit_request"))
            approval = QJsonDocument::fromJson(r.body).object();
    }
    // r1 is named because it is the first opening request in the list. The limit travels as a
    // number and the expiry as a plain date without a time.
    EXPECT_EQ(approval, (QJsonObject{{"p_request_id", "r1"}, {"p_limit", 100}, {"p_expiry", "2031-02-03"}}));
    scripted.settle();
}

// Three requests are waiting: one with a null kind, one to open and one to close. Approving
// settles the first two together and leaves the closing one pending.
TEST_F(ShopControllerTest, ApprovingOpensTheBookDropsBothRequestsAndTellsTheCustomer)
{
    // The notification text checked at the end is the French one; the refusal test below sets no
    // language and expects Arabic.
    useLanguage("fr");
    su("insert into credit_requests (shop_id, customer_id, kind, created_at) values "
       "('{A}', '{U}', null, now() - interval '1 hour'), ('{A}', '{U}', 'open', now()), "
       "('{A}', '{U}', 'close', now())");
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.loadShop());
    servicetest::await(shop.loadCreditRequests());
    // The clients are loaded before the approval so that the check below can read the new limit
    // from the held list without loading it again.
    servicetest::await(shop.loadClients());
    ASSERT_EQ(shop.creditRequests().size(), 3);
    servicetest::await(shop.approveCreditRequest(customer.id, 1500_dec, QDate(2099, 1, 2)));
    ASSERT_EQ(shop.creditRequests().size(), 1);
    EXPECT_TRUE(shop.hasPendingCloseRequest(customer.id));
    EXPECT_EQ(one("select count(*) from credit_requests where status = 'approved'"), "2");
    ASSERT_FALSE(shop.clients().isEmpty());
    for (const ShopCustomerModel &client : shop.clients()) {
        if (client.customerId() == customer.id) {
            EXPECT_TRUE(client.creditEnabled());
            EXPECT_EQ(client.creditLimit(), 1500_dec);
        }
    }
    const QJsonObject note = waitForNotifications(customer.id, 1).at(0).toObject();
    EXPECT_EQ(note.value("type").toString(), "credit_opened");
    EXPECT_EQ(note.value("body").toString(), "Alpha a ouvert un carnet de dette pour vous");
    EXPECT_EQ(note.value("data").toObject(),
              (QJsonObject{{"route", "/customer/debts"}, {"shopId", shopA.id}}));
}

// The first call has no request behind it, in the table or in the controller, and must still
// notify the customer. The second settles a real row and must not notify.
TEST_F(ShopControllerTest, RefusingAClosingRequestWithoutARowStillTellsTheCustomer)
{
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.loadShop());
    servicetest::await(shop.resolveCloseRequest(customer.id, false));
    const QJsonObject note = waitForNotifications(customer.id, 1).at(0).toObject();
    EXPECT_EQ(note.value("type").toString(), "close_ledger_rejected");
    EXPECT_EQ(note.value("body").toString(), QString::fromUtf8("رفض Alpha إغلاق دفتر الدين"));

    su("insert into credit_requests (shop_id, customer_id, kind) values ('{A}', '{U}', 'close')");
    servicetest::await(shop.loadCreditRequests());
    servicetest::await(shop.resolveCloseRequest(customer.id, true));
    EXPECT_FALSE(shop.hasPendingCloseRequest(customer.id));
    EXPECT_EQ(one("select status || '/' || (resolved_at is not null) from credit_requests"), "approved/true");
    // An absent notification cannot be waited for, so the test pauses and then checks that the
    // refusal's notice is still the sole one.
    QTest::qWait(200);
    EXPECT_EQ(notificationsOf(customer.id).size(), 1);
}

TEST_F(ShopControllerTest, SavedSettingsWriteOneEventPerChange)
{
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    // The clients are not held: the book is read for this client alone, and it was closed.
    servicetest::await(shop.updateCreditSettings(customer.id, 1500.4_dec, std::nullopt));
    // Joins the log into one text, with '~' for a null description. Rows of the same instant are
    // ordered by type, which puts credit_enabled before credit_limit_changed. With no rows the
    // aggregate is null, which one() gives back as an empty string.
    const QString events = "select string_agg(type || ':' || coalesce(description, '~'), ',' order by "
                           "created_at, type) from customer_logs";
    EXPECT_EQ(one(events), "credit_enabled:~,credit_limit_changed:1500 UM");
    // The row keeps the exact 1500.4, while the log line above shows it as 1500.
    EXPECT_EQ(one("select credit_enabled || '/' || credit_limit || '/' || coalesce(credit_expiry::text, '~') "
                  "from shop_customers where customer_id = '{U}'"),
              "true/1500.4/~");

    // The same limit and no expiry again change nothing.
    servicetest::await(shop.updateCreditSettings(customer.id, 1500.4_dec, std::nullopt));
    su("delete from customer_logs");
    // The log was emptied just before, so an empty result shows that saving unchanged settings
    // writes no event at all.
    servicetest::await(shop.updateCreditSettings(customer.id, 1500.4_dec, std::nullopt));
    EXPECT_EQ(one(events), "");
    servicetest::await(shop.updateCreditSettings(customer.id, 1500.4_dec, QDate(2099, 5, 6)));
    EXPECT_EQ(one(events), "credit_expiry_changed:2099-05-06");
    su("delete from customer_logs");
    servicetest::await(shop.updateCreditSettings(customer.id, 1500.4_dec, QDate(2099, 5, 6)));
    servicetest::await(shop.updateCreditSettings(customer.id, 20_dec, std::nullopt));
    // The first of the two calls repeats the saved values and adds nothing; the second changes the
    // limit and clears the expiry, shown as "-". By name, credit_expiry_changed would sort first,
    // so this order also requires the limit event to carry the earlier time.
    EXPECT_EQ(one(events), "credit_limit_changed:20 UM,credit_expiry_changed:-");
}

// The customer owes 300 and pays 500, so 300 is deducted and that figure is what the message
// tells. The second payment finds nothing left to deduct and must stay silent.
TEST_F(ShopControllerTest, ARepaymentTellsTheAmountDeductedOnlyWhenAboveZero)
{
    useLanguage("fr");
    su("insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', 300)");
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.recordManualPayment(customer.id, 500_dec, std::nullopt));
    const QJsonObject note = waitForNotifications(customer.id, 1).at(0).toObject();
    EXPECT_EQ(note.value("type").toString(), "debt_deducted");
    EXPECT_EQ(note.value("body").toString(), "Le magasin a déduit 300 UM de votre dette");
    servicetest::await(shop.recordManualPayment(customer.id, 500_dec, "x"));
    QTest::qWait(200);
    EXPECT_EQ(notificationsOf(customer.id).size(), 1);
    const QList<DebtModel> debts = servicetest::await(shop.getClientDebts(customer.id));
    ASSERT_EQ(debts.size(), 2);
    // A repayment is a debt row with a negative amount, listed ahead of the older 300. The size of
    // 2 shows that the second payment added no row.
    EXPECT_EQ(debts[0].amount(), -300_dec);
}

// Asking for a debt creates a pending request and notifies the customer. The readers are then
// checked with events of one customer that must not turn up for the other.
TEST_F(ShopControllerTest, ADebtIsAskedAndTheReadersServeOnlyThisPair)
{
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.loadShop());
    servicetest::await(shop.addDebt(customer.id, 120.6_dec, std::nullopt));
    EXPECT_EQ(one("select amount || '/' || (description is null) || '/' || status from debt_requests"),
              "120.6/true/pending");
    const QJsonObject note = waitForNotifications(customer.id, 1).at(0).toObject();
    EXPECT_EQ(note.value("type").toString(), "debt_request");
    // The message rounds 120.6 to 121, while the stored request keeps the exact amount.
    EXPECT_TRUE(note.value("body").toString().contains("121 UM"));

    servicetest::await(shop.logCustomerEvent(stranger.id, "credit_limit_changed", "5 UM"));
    // The event was logged for the stranger in the same shop, so an empty list here shows that the
    // reader filters by customer and not by shop alone.
    EXPECT_EQ(servicetest::await(shop.getCustomerLogs(customer.id)).size(), 0);
    EXPECT_EQ(servicetest::await(shop.getCustomerLogs(stranger.id)).at(0).description(), "5 UM");
    order("completed");
    EXPECT_EQ(servicetest::await(shop.getCustomerOrders(customer.id)).size(), 1);
    // The order gives this customer one entry in the order history, and it must not appear as a
    // payment, as no repayment was recorded in this test.
    EXPECT_TRUE(servicetest::await(shop.getCustomerPayments(customer.id)).isEmpty());
}

} // namespace

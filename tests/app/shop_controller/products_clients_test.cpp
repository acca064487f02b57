// Products, client removal and proof decisions against the gateway; the exact request shapes
// against a scripted server.
#include "app_harness.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "shop_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace shoptest;

namespace {

// Answers an empty object when the body is not a JSON object, so a wrongly shaped request fails
// the comparison instead of stopping the test.
QJsonObject bodyOf(const testsupport::RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

TEST(ShopControllerRequests, RestockSendsTheExpiryOnlyWhenGivenAndRefusalSendsANullReason)
{
    kit::ScopedClock scoped(nullptr);
    servicetest::ScriptedBackend scripted;
    scripted.start(QStringLiteral("00000000-0000-4000-8000-0000000000aa"));
    // Each request gets 200 with an empty array: the calls can finish without data, and only what
    // they sent is examined.
    scripted.answerAll(200, "[]");
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    // Each call is awaited before the next one starts, so the recorded requests stand in call
    // order and rpcs[0] to rpcs[2] below can be matched to the three calls.
    servicetest::await(shop.restoreStock("p1", std::nullopt, 2.5_dec));
    servicetest::await(shop.restoreStock("p1", QDate(2026, 3, 5), 1_dec));
    PaymentProofModel::Fields proof;
    proof.id = QStringLiteral("pp1");
    servicetest::await(shop.rejectPayment(PaymentProofModel(proof)));

    QList<QJsonObject> rpcs;
    for (const testsupport::RecordedRequest &request : scripted.server.requests) {
        // The clients reload that a rejected proof starts is not part of what is checked here.
        if (request.path().contains("/rpc/") && !request.path().endsWith("/shop_client_figures"))
            rpcs << bodyOf(request);
    }
    // An assertion that stops the test, because the lines below index the list and would read past
    // its end if a call had sent nothing.
    ASSERT_EQ(rpcs.size(), 3);
    // The whole object is compared, so a "p_expiry" key sent as null would fail here: without a
    // date the key must be left out.
    EXPECT_EQ(rpcs[0], (QJsonObject{{"p_product_id", "p1"}, {"p_qty", 2.5}}));
    EXPECT_EQ(rpcs[1], (QJsonObject{{"p_product_id", "p1"}, {"p_qty", 1}, {"p_expiry", "2026-03-05"}}));
    // QJsonValue() is a JSON null. Here the key has to be present with a null value, the opposite
    // of the expiry above.
    EXPECT_EQ(rpcs[2], (QJsonObject{{"p_proof_id", "pp1"}, {"p_reason", QJsonValue()}}));
    scripted.settle();
}

// Loading 40 clients must cost one request for the membership rows and one for the figures. A read
// per client would show up at once as more than 40 requests.
TEST(ShopControllerRequests, ClientsTakeTwoRequestsWhateverTheirNumberOrHistory)
{
    kit::ScopedClock scoped(nullptr);
    servicetest::ScriptedBackend scripted;
    scripted.start(QStringLiteral("00000000-0000-4000-8000-0000000000aa"));
    QJsonArray members;
    for (int i = 0; i < 40; ++i) {
        // Customers are numbered c0 to c39 and keep that order in the list, which lets the checks
        // below pick them by index. A null "users" stands for a client whose account row gives no
        // name.
        members.append(QJsonObject{{"id", QString::number(i)},
                                   {"shop_id", "s"},
                                   {"customer_id", QStringLiteral("c%1").arg(i)},
                                   {"joined_via", "code"},
                                   {"joined_at", "2026-01-01T00:00:00Z"},
                                   {"users", QJsonValue()}});
    }
    // Routes by the end of the path: the membership table gets the 40 rows, and whatever else is
    // asked gets the figures, which cover c1 and c2 only.
    scripted.server.handler = [&](const testsupport::RecordedRequest &request) {
        if (request.path().endsWith("/shop_customers"))
            return testsupport::ScriptedResponse::json(200, QJsonDocument(members).toJson());
        // The figures are summed by the database.
        return testsupport::ScriptedResponse::json(
            200, R"([{"customer_id":"c1","orders":2,"owed":0,"repaid":0,"entries":0},)"
                 R"({"customer_id":"c2","orders":0,"owed":9.5,"repaid":2.5,"entries":2}])");
    };
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.loadClients());
    EXPECT_EQ(scripted.server.requests.size(), 2);
    ASSERT_EQ(shop.clients().size(), 40);
    // The fallback of -1 tells a missing count from a real zero: c1 has a figures row with 2
    // orders, while c0 has no row at all and must still read as 0.
    EXPECT_EQ(shop.clients()[1].orderCount().value_or(-1), 2);
    EXPECT_EQ(shop.clients()[0].orderCount().value_or(-1), 0);
    // What is owed less what was repaid: 9.5 - 2.5 = 7 for c2.
    EXPECT_EQ(shop.clients()[2].debtBalance().value_or(-1_dec), 7_dec);
    // Passes for a balance that is absent as well as for one of zero; c1 has a figures row, but
    // with 0 entries.
    EXPECT_FALSE(shop.clients()[1].debtBalance().value_or(Decimal()) != 0) << "no entries, nothing owed";
    EXPECT_FALSE(shop.clients()[0].name().has_value());
    scripted.settle();
}

// S is made inactive before the notice goes out and must receive it just as U does. In French the
// body takes the product's French name, and with an empty shop name it begins with a space.
TEST_F(ShopControllerTest, NewProductNoticesReachFormerMembersToo)
{
    useLanguage("fr");
    su("update shop_customers set is_active = false where customer_id = '{S}'");
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    // The shop's row is not loaded: its name is empty.
    servicetest::await(shop.notifyCustomersNewProduct(QString::fromUtf8("حليب"), "Lait", "prod-1"));
    for (const QString &recipient : {customer.id, stranger.id}) {
        const QJsonObject note = waitForNotifications(recipient, 1).at(0).toObject();
        EXPECT_EQ(note.value("type").toString(), "new_product");
        EXPECT_EQ(note.value("body").toString(), " a ajouté un nouveau produit : Lait");
    }
}

// Counterpart of the test above with the shop loaded first: the body now carries "Alpha", and in
// Arabic it uses the product's Arabic name.
TEST_F(ShopControllerTest, NewProductNoticesNameTheShop)
{
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.loadShop());
    servicetest::await(shop.notifyCustomersNewProduct(QString::fromUtf8("حليب"), "Lait", "prod-1"));
    const QJsonObject note = waitForNotifications(customer.id, 1).at(0).toObject();
    EXPECT_EQ(note.value("title").toString(), QString::fromUtf8("منتج جديد"));
    EXPECT_EQ(note.value("body").toString(), QString::fromUtf8("أضاف Alpha منتجاً جديداً: حليب"));
    EXPECT_EQ(note.value("data").toObject(),
              (QJsonObject{{"route", "/customer/catalog"}, {"shopId", shopA.id}, {"productId", "prod-1"}}));
}

// The three reasons for refusal are set up one after another, and each is cleared before the next,
// so every answer can have only one cause. Only then is the removal let through.
TEST_F(ShopControllerTest, RemovingAClientAnswersTheRefusalOrDropsAndTellsThem)
{
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.loadShop());
    servicetest::await(shop.loadClients());
    ASSERT_EQ(shop.clients().size(), 2);
    su("insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', 40)");
    EXPECT_EQ(servicetest::await(shop.removeClient(customer.id)), Failure::refused(Refusal::HasDebt));
    // Debts are a ledger of signed entries: 40 and -40 sum to 0, which lifts the first refusal
    // without deleting a row.
    su("insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', -40)");
    order("pending");
    EXPECT_EQ(servicetest::await(shop.removeClient(customer.id)),
              Failure::refused(Refusal::HasPendingOrders));
    su("update orders set status = 'completed'");
    su("insert into payment_proofs (shop_id, customer_id, type, bank, image_url, amount) "
       "values ('{A}', '{U}', 'debt', 'sedad', 'u', 5)");
    EXPECT_EQ(servicetest::await(shop.removeClient(customer.id)),
              Failure::refused(Refusal::HasPendingPayments));
    // None of the three refusals may have touched the held list or told the customer anything.
    EXPECT_EQ(shop.clients().size(), 2);
    EXPECT_TRUE(notificationsOf(customer.id).isEmpty());

    su("update payment_proofs set status = 'rejected'");
    // Success is answered by an empty optional. The list is not loaded again here, so the removal
    // itself has to drop the client from it.
    EXPECT_EQ(servicetest::await(shop.removeClient(customer.id)), std::nullopt);
    ASSERT_EQ(shop.clients().size(), 1);
    EXPECT_EQ(shop.clients()[0].customerId(), stranger.id);
    const QJsonObject note = waitForNotifications(customer.id, 1).at(0).toObject();
    EXPECT_EQ(note.value("type").toString(), "removed_from_shop");
    EXPECT_EQ(note.value("body").toString(), QString::fromUtf8("تمت إزالتك من متجر Alpha"));
}

TEST_F(ShopControllerTest, ProofDecisionsLeaveThePendingListAndTellTheCustomer)
{
    su("insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', 100)");
    // The two repayment proofs get distinct ages so that their order in the lists is fixed; with
    // equal times the checks by index below could not be relied on.
    su("insert into payment_proofs (shop_id, customer_id, type, bank, image_url, amount, created_at) values "
       "('{A}', '{U}', 'debt', 'sedad', 'u', 30, now() - interval '2 minutes'), "
       "('{A}', '{U}', 'debt', 'bankily', 'u', 20, now() - interval '1 minute')");
    const QString orderId = order("pending");
    su(QStringLiteral(
           "insert into payment_proofs (shop_id, customer_id, order_id, type, bank, image_url, amount) "
           "values ('{A}', '{U}', '%1', 'order', 'sedad', 'u', 10)")
           .arg(orderId));
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.loadPendingPayments());
    servicetest::await(shop.loadRepayments(std::nullopt));
    servicetest::await(shop.loadCounters());
    // Three proofs are pending, two for debts and one for an order. The repayment counter leaves
    // the order's proof out, hence 2.
    ASSERT_EQ(shop.pendingPayments().size(), 3);
    EXPECT_EQ(shop.awaitingRepaymentCount(), 2);

    // Copies are taken before any decision, because the pending list shrinks as its proofs are
    // decided.
    QList<PaymentProofModel> repayments;
    for (const PaymentProofModel &proof : shop.pendingPayments()) {
        if (!proof.isOrder())
            repayments << proof;
    }
    servicetest::await(shop.confirmPayment(repayments[0]));
    servicetest::await(shop.loadCounters());
    EXPECT_EQ(shop.awaitingRepaymentCount(), 1);
    // 100 - 20 = 80: the proof confirmed first is the later one, of 20, so the pending list runs
    // newest first. The earlier one, of 30, is rejected below and must not change the debt.
    EXPECT_EQ(one("select sum(amount) from debts"), "80");
    QJsonObject note = waitForNotifications(customer.id, 1).at(0).toObject();
    EXPECT_EQ(note.value("type").toString(), "payment_confirmed");
    EXPECT_EQ(note.value("title").toString(), QString::fromUtf8("تم تأكيد دفعتك ✓"));
    EXPECT_EQ(note.value("data").toObject(), (QJsonObject{{"route", "/customer/debts"}}));

    servicetest::await(shop.rejectPayment(repayments[1]));
    servicetest::await(shop.loadCounters());
    EXPECT_EQ(shop.awaitingRepaymentCount(), 0);
    // The coalesce makes a null reason read as "none"; without it null and an empty reason would
    // both come back from one() as an empty string.
    EXPECT_EQ(one(QStringLiteral("select coalesce(reject_reason, 'none') from payment_proofs where id = '%1'")
                      .arg(repayments[1].id())),
              "none");
    // Waits for two notices, since the confirmation is already stored. They come newest first, so
    // index 0 is the rejection.
    note = waitForNotifications(customer.id, 2).at(0).toObject();
    EXPECT_EQ(note.value("type").toString(), "payment_rejected");
    EXPECT_EQ(note.value("body").toString(), QString::fromUtf8("تم رفض دفعة الدين"));
    // The decided proofs are read again one by one: the lists held show them decided.
    ASSERT_EQ(shop.pendingPayments().size(), 1);
    EXPECT_TRUE(shop.pendingPayments()[0].isOrder());
    QStringList statuses;
    for (const PaymentProofModel &proof : shop.repayments())
        statuses << proof.id() + ' ' + proofStatusName(proof.proofStatus());
    // Unlike the pending list, the repayments list keeps decided proofs, in the same order and
    // with their new status.
    EXPECT_EQ(statuses, (QStringList{repayments[0].id() + " confirmed", repayments[1].id() + " rejected"}));
}

// The client is signed in as shop A and the product belongs to shop B. The answers of the two
// calls are not looked at; the stored row decides.
TEST_F(ShopControllerTest, ProductWritesNeverReachAnotherShopsProduct)
{
    const QString foreign = one("insert into products (shop_id, name_ar, name_fr, price, stock) "
                                "values ('{B}', 'p', 'p', 10, 5) returning id::text");
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    servicetest::await(shop.updateProduct(foreign, ProductChanges{.price = 1_dec}));
    servicetest::await(shop.deleteProduct(foreign));
    // One read covers both writes: a changed price would not read "10", and a deleted row would
    // give an empty string.
    EXPECT_EQ(one(QStringLiteral("select price from products where id = '%1'").arg(foreign)), "10");
}

} // namespace

// Joining by code, leaving a shop and the membership getters.
#include "customer_fixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>

namespace customertest {
namespace {

// Follows three codes through joinByCode and records the client's requests, to show how far each
// one gets before it is answered.
TEST_F(CustomerControllerTest, JoinByCodeNormalisesAndTellsEachOutcome)
{
    startController();
    // B becomes a former membership, joined by code.
    su(QStringLiteral(
        "update shop_customers set is_active = false, joined_via = 'code', "
        "joined_at = now() - interval '30 days' where shop_id = '{B}' and customer_id = '{U}'"));
    // The row was changed behind the controller's back, so its list is brought up to date before
    // joining.
    servicetest::await(controller->loadMyShops());
    // The whole row as text, so that a change to any column of Alpha's membership shows in the
    // comparison after the loop.
    const QString rowA = one(QStringLiteral(
        "select row_to_json(sc)::text from shop_customers sc where shop_id = '{A}' and customer_id = '{U}'"));

    QStringList paths;
    QObject scope; // the recording ends with the test body, before the teardown's replies
    QObject::connect(client->network(), &QNetworkAccessManager::finished, &scope, [&](QNetworkReply *reply) {
        // joinByCode's own read of the pair ("select=id, is_active"), not a shops reload.
        const QUrl url = reply->url();
        paths.append(url.path() == QLatin1String("/rest/v1/shop_customers") &&
                             url.query(QUrl::FullyDecoded).contains(QLatin1String("select=id"))
                         ? QStringLiteral("membership read")
                         : url.path());
    });
    // Each code is lower case with spaces around it, so it matches a shop only once normalised. An
    // unknown code stops before the membership is read, a current member after that read, and a
    // former member goes on to rejoin.
    const struct
    {
        QString code;
        bool fromQr;
        std::optional<Failure> error;
        int membershipReads;
    } cases[] = {
        {QStringLiteral("  kv-zzzz-9999 "), false, Failure::refused(Refusal::InvalidCode), 0},
        {QStringLiteral("  kv-aaaa-1111 "), false, Failure::refused(Refusal::AlreadyJoined), 1},
        {QStringLiteral("  kv-bbbb-2222 "), true, std::nullopt, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        // Drops what the previous case recorded, so the counts belong to this code alone.
        paths.clear();
        servicetest::await(controller->joinByCode(c.code, c.fromQr));
        // The successful case runs after two refusals, so it also shows that an earlier error is
        // cleared.
        EXPECT_EQ(controller->error(), c.error);
        // The membership channel's own reload of the shops may still be under way.
        EXPECT_TRUE(waitFor([&] { return !controller->isLoading(); }));
        EXPECT_EQ(paths.count(QStringLiteral("membership read")), c.membershipReads);
        // The joining procedure is called only for the code that succeeds; both refusals are
        // settled before it.
        EXPECT_EQ(paths.contains(QStringLiteral("/rest/v1/rpc/join_or_rejoin_shop")), !c.error.has_value());
    }
    // The active membership was not touched; the former one came back by QR, renewed.
    EXPECT_EQ(one(QStringLiteral("select row_to_json(sc)::text from shop_customers sc "
                                 "where shop_id = '{A}' and customer_id = '{U}'")),
              rowA);
    // The row was set to 'code', inactive and joined 30 days ago. Rejoining must change all three,
    // which gives qr:true:true.
    EXPECT_EQ(one(QStringLiteral(
                  "select joined_via || ':' || is_active || ':' || (joined_at > now() - interval '1 hour') "
                  "from shop_customers where shop_id = '{B}' and customer_id = '{U}'")),
              QStringLiteral("qr:true:true"));
    EXPECT_EQ(controller->myShops().size(), 2);
}

// Puts one obstacle at a time between the customer and leaving, and expects the refusal that names
// it.
TEST_F(CustomerControllerTest, LeaveShopRefusesWithEachCodeFromARealState)
{
    startController();
    // Each cleanup removes the obstacle its setup made, so the next case meets only its own. The
    // debt of 10, for instance, is brought back to 0 by an entry of -10 and not deleted.
    const struct
    {
        QString setup, cleanup;
        Refusal expected;
    } cases[] = {
        {QStringLiteral("insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', 10)"),
         QStringLiteral("insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', -10)"),
         Refusal::HasDebt},
        {QStringLiteral(
             "insert into orders (shop_id, customer_id, status, total) values ('{A}', '{U}', 'ready', 5)"),
         QStringLiteral("update orders set status = 'completed' where customer_id = '{U}'"),
         Refusal::HasPendingOrders},
        {QStringLiteral("insert into payment_proofs (shop_id, customer_id, type, bank, image_url, amount) "
                        "values ('{A}', '{U}', 'debt', 'sedad', 'u', 5)"),
         QStringLiteral("update payment_proofs set status = 'rejected'"), Refusal::HasPendingPayments},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(refusalCode(c.expected).toStdString());
        su(c.setup);
        EXPECT_EQ(servicetest::await(controller->leaveShop(shopA.id)), Failure::refused(c.expected));
        su(c.cleanup);
    }
    // After three refusals the membership must still be active in the database, and below in the
    // controller's list too.
    EXPECT_EQ(one(QStringLiteral(
                  "select is_active from shop_customers where shop_id = '{A}' and customer_id = '{U}'")),
              QStringLiteral("true"));
    EXPECT_EQ(controller->myShops().size(), 2);

    // Not a member (any more): the backend's refusal as it is.
    su(QStringLiteral(
        "update shop_customers set is_active = false where shop_id = '{B}' and customer_id = '{U}'"));
    // The row still exists with is_active false, so an inactive membership is treated as none.
    EXPECT_EQ(servicetest::await(controller->leaveShop(shopB.id)), Failure::refused(Refusal::NotMember));
}

// Leaving clears the cart the customer sees, but its stored copy waits for a return to the shop.
TEST_F(CustomerControllerTest, LeavingTheCartsShopEmptiesTheCartInMemoryButKeepsItStored)
{
    startController();
    // Finds Alpha whatever the order of the list. It is kept as a copy because the list no longer
    // holds the shop after leaving, and the same value is used again at the end.
    const ShopModel alpha = controller->myShops().at(controller->myShops().at(0).id() == shopA.id ? 0 : 1);
    servicetest::await(controller->setActiveShop(alpha));
    controller->addToCart(product(QStringLiteral("p1"), shopA.id, 10, 5), 2_dec);
    controller->setCartNote(QStringLiteral("vite"));
    // Has to be read before leaving, while the cart still belongs to a shop. It goes through
    // `started` because `controller` points at the base class, where the key is not accessible.
    const QString key = *started->_cartKey();

    EXPECT_EQ(servicetest::await(controller->leaveShop(shopA.id)), std::nullopt);
    EXPECT_TRUE(controller->cart().isEmpty());
    EXPECT_TRUE(controller->cartNote().isEmpty());
    EXPECT_FALSE(controller->activeShop());
    EXPECT_FALSE(controller->cartShopId);
    ASSERT_EQ(controller->myShops().size(), 1);
    EXPECT_EQ(controller->myShops().at(0).id(), shopB.id);
    EXPECT_TRUE(QSettings().contains(key));
    // Leaving also switches the credit off: the two flags joined as text are both false.
    EXPECT_EQ(one(QStringLiteral("select is_active::text || credit_enabled::text from shop_customers "
                                 "where shop_id = '{A}' and customer_id = '{U}'")),
              QStringLiteral("falsefalse"));

    // Back in the shop, choosing it again restores the stored cart.
    servicetest::await(controller->joinByCode(QStringLiteral("KV-AAAA-1111"), false));
    servicetest::await(controller->setActiveShop(alpha));
    // The cart was empty in memory, so the quantity of 2 and the note can only come from the
    // stored copy.
    ASSERT_EQ(controller->cart().size(), 1);
    EXPECT_EQ(controller->cart().at(0).quantity(), 2.0_dec);
    EXPECT_EQ(controller->cartNote(), QStringLiteral("vite"));
}

TEST_F(CustomerControllerTest, ASucceededProcedureIsNotTurnedIntoAFailureByItsReload)
{
    startController();
    // Without a shop in the condition this turns credit on at both shops, which the Beta check
    // further down relies on.
    su(QStringLiteral(
        "update shop_customers set credit_enabled = true, credit_limit = 100 where customer_id = '{U}'"));
    // From here to the end the client cannot read memberships, so a reload that follows a
    // procedure has nothing to read from. The checks through SQL are not affected, as they run as
    // superuser.
    su(QStringLiteral("revoke select on public.shop_customers from authenticated"));
    EXPECT_EQ(servicetest::await(controller->closeCreditBook(shopA.id)), std::nullopt);
    // Exactly one close request proves that the procedure ran, and that success was not merely
    // reported.
    EXPECT_EQ(one(QStringLiteral(
                  "select count(*) from credit_requests where kind = 'close' and customer_id = '{U}'")),
              QStringLiteral("1"));
    EXPECT_TRUE(servicetest::await(controller->requestCreditBook(shopB.id)) == false); // credit already on
    su(QStringLiteral("update shop_customers set credit_enabled = false where shop_id = '{B}'"));
    // A request that did not reach the shop is a failure, not one "still waiting".
    su(QStringLiteral("revoke execute on function public.request_credit_book(uuid) from authenticated"));
    // The procedure may not be executed now. Returning either true or false would hide that, so
    // the call has to throw.
    EXPECT_THROW(servicetest::await(controller->requestCreditBook(shopB.id)), std::exception);
    su(QStringLiteral("grant execute on function public.request_credit_book(uuid) to authenticated"));
    // With the permission back and the credit off, the same call answers true.
    EXPECT_TRUE(servicetest::await(controller->requestCreditBook(shopB.id)));
}

TEST_F(CustomerControllerTest, MembershipGettersReadTheLoadedLists)
{
    startController();
    // Alpha owes 250. Beta comes to 60 - 100 = -40, a balance in the customer's favour.
    su(QStringLiteral("insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', 250);"
                      "insert into debts (customer_id, shop_id, amount) values ('{U}', '{B}', 60);"
                      "insert into debts (customer_id, shop_id, amount) values ('{U}', '{B}', -100)"));
    servicetest::await(controller->loadAllDebts());
    // 250 and not 210: Beta's -40 does not reduce what is owed to Alpha.
    EXPECT_EQ(controller->totalDebtAllShops(), 250.0_dec);
    // An id that belongs to no loaded membership gives zero.
    EXPECT_EQ(controller->creditRemainingFor(QStringLiteral("00000000-0000-4000-8000-000000000000")), 0_dec);
    EXPECT_EQ(controller->storesFollowedCount(), 2);
}

} // namespace
} // namespace customertest

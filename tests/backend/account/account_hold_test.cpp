// Accounts against a hostile customer, shop or dismissed staff member: a scheduled deletion never
// wipes a debt nor is withdrawn by anyone but its owner, and clearing or changing the staff PIN
// ends every staff session of the shop.
#include "account_world.h"

#include "gateway/gateway.h"

using namespace accounttest;

namespace {

int purge()
{
    int purged = -2;
    testsupport::Backend::instance().onGateway([&](backend::Gateway &gw) { purged = gw.purgeDeletedAccounts(); });
    return purged;
}

QString refreshOf(const Reply &login)
{
    return login.json().object().value(QLatin1String("refresh_token")).toString();
}

int refreshStatus(const QString &refreshToken)
{
    return call("POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
                QJsonDocument(QJsonObject{{"refresh_token", refreshToken}}).toJson())
        .status;
}

} // namespace

// The customer schedules the deletion owing nothing, then buys on credit: the purchase withdraws
// the deletion, and the account and its debt stay.
TEST_F(AccountWorld, ACreditPurchaseWithdrawsAScheduledDeletion)
{
    su("update shops set is_open = true where id = '{SHOP}';"
       "update shop_customers set credit_enabled = true, credit_limit = 5000 where customer_id = '{CUST}';"
       "insert into products (id, shop_id, name_ar, name_fr, price, stock) values "
       " ('00000000-0000-4000-8000-0000000000d1', '{SHOP}', 'p', 'p', 4000, 5)");
    ASSERT_EQ(rpc("cust", "request_account_deletion", R"({"p_pin":"111111"})").body.trimmed(), R"("ok")");
    const Reply placed = rpc("cust", "place_order",
                             R"({"p_shop_id": "{SHOP}", "p_note": null, "p_payment_kind": "debt", "p_items": )"
                             R"([{"product_id": "00000000-0000-4000-8000-0000000000d1", "quantity": 1}]})");
    ASSERT_EQ(placed.status, 200) << placed.body.constData();
    EXPECT_EQ(one("select count(*) from private.account_deletions"), "0");
    // Even were the order settled, nothing is due any more.
    su("update orders set status = 'completed'");
    EXPECT_EQ(purge(), 0);
    EXPECT_EQ(one("select sum(amount)::text from debts where customer_id = '{CUST}'"), "4000");
}

// Only the owner withdraws its deletion: a debt the shop writes on the customer (a sale on credit
// at the counter, an offline book moved onto the account, each then paid back) leaves the
// schedule, and once the account owes nothing again the purge takes it when due.
TEST_F(AccountWorld, ADebtTheShopWritesLeavesTheScheduledDeletion)
{
    struct Case
    {
        const char *name;
        const char *procedure, *args;
    };
    const Case cases[] = {
        {"a sale on credit at the counter", "pos_sale",
         R"({"p_shop_id": "{SHOP}", "p_customer_id": "{CUST}", "p_payment_kind": "debt", "p_debt_amount": 100,)"
         R"( "p_items": [{"product_id": "00000000-0000-4000-8000-0000000000d1", "quantity": 1}]})"},
        {"an offline book moved onto the account", "convert_offline_to_app",
         R"({"p_offline_customer_id": "00000000-0000-4000-8000-0000000000e1", "p_customer_id": "{CUST}"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        su("update shop_customers set credit_enabled = true, credit_limit = 5000 where customer_id = "
           "'{CUST}';"
           "insert into products (id, shop_id, name_ar, name_fr, price, stock) values "
           " ('00000000-0000-4000-8000-0000000000d1', '{SHOP}', 'p', 'p', 100, 5);"
           "insert into offline_customers (id, shop_id, name) values "
           " ('00000000-0000-4000-8000-0000000000e1', '{SHOP}', 'o');"
           "insert into offline_debts (offline_customer_id, shop_id, amount) values "
           " ('00000000-0000-4000-8000-0000000000e1', '{SHOP}', 100)");
        ASSERT_EQ(rpc("cust", "request_account_deletion", R"({"p_pin":"111111"})").body.trimmed(), R"("ok")");
        const Reply written = rpc("shop", QLatin1String(c.procedure), QLatin1String(c.args));
        ASSERT_LT(written.status, 300) << written.body.constData();
        ASSERT_EQ(one("select sum(amount)::float8 from debts where customer_id = '{CUST}'"), "100");
        EXPECT_EQ(one("select count(*) from private.account_deletions where user_id = '{CUST}'"), "1")
            << "still scheduled";
        su("update private.account_deletions set delete_after = now() - interval '1 day'");
        EXPECT_EQ(purge(), 0) << "not while it owes";

        const Reply paid = rpc("shop", "settle_debt", R"({"p_customer_id": "{CUST}", "p_amount": 100})");
        ASSERT_EQ(paid.status, 200) << paid.body.constData();
        EXPECT_EQ(one("select count(*) from private.account_deletions where user_id = '{CUST}'"), "1");
        EXPECT_EQ(purge(), 1);
        EXPECT_EQ(one("select count(*) from users where id = '{CUST}'"), "0");
    }
}

// Whatever let a schedule stand beside a debt or an order under way (written before these rules,
// or in a race), the purge checks again and skips the account, so its debt rows stay.
TEST_F(AccountWorld, ThePurgeSkipsAccountsThatOweOrHaveOrdersUnderWay)
{
    struct Case
    {
        const char *name;
        const char *setup;
        int purged;
    };
    const Case cases[] = {
        {"owes a shop", "insert into debts (shop_id, customer_id, amount) values ('{SHOP}', '{CUST}', 4000)", 0},
        {"an order under way",
         "insert into orders (shop_id, customer_id, status, total) values ('{SHOP}', '{CUST}', 'ready', 10)", 0},
        {"a settled book", "insert into debts (shop_id, customer_id, amount) values ('{SHOP}', '{CUST}', 50), "
                           "('{SHOP}', '{CUST}', -50)",
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        su(QLatin1String(c.setup));
        su("insert into private.account_deletions (user_id, requested_at, delete_after) "
           "values ('{CUST}', now() - interval '31 days', now() - interval '1 day')");
        EXPECT_EQ(purge(), c.purged);
        EXPECT_EQ(one("select count(*) from users where id = '{CUST}'"), c.purged ? "0" : "1");
        if (!c.purged)
            EXPECT_EQ(one("select count(*) from private.account_deletions"), "1") << "still scheduled";
    }
}

// Clearing or changing the staff PIN dismisses the staff: its refresh tokens no longer refresh,
// while the owner's sessions go on.
TEST_F(AccountWorld, ChangingOrClearingTheStaffPinEndsEveryStaffSession)
{
    struct Case
    {
        const char *name;
        const char *procedure;
        const char *args;
    };
    const Case cases[] = {
        {"cleared", "clear_staff_pin", R"({"p_owner_pin": "123456"})"},
        {"changed", "set_staff_pin", R"({"p_owner_pin": "123456", "p_staff_pin": "246810"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const QString staff1 = refreshOf(fn("anon", "login", R"({"username":"shop_a","pin":"654321"})"));
        const QString staff2 = refreshOf(fn("anon", "login", R"({"username":"shop_a","pin":"654321"})"));
        const QString owner = refreshOf(fn("anon", "login", R"({"username":"shop_a","pin":"123456"})"));
        ASSERT_FALSE(staff1.isEmpty() || staff2.isEmpty() || owner.isEmpty());
        ASSERT_EQ(claimsOf(accessTokenOf(staff1)).value("app_metadata").toObject().value("mode").toString(), "staff");
        const Reply r = rpc("shop", QLatin1String(c.procedure), QLatin1String(c.args));
        ASSERT_LT(r.status, 300) << r.body.constData();
        EXPECT_GE(refreshStatus(staff2), 400);
        EXPECT_EQ(refreshStatus(owner), 200);
        EXPECT_EQ(rpc("shop", "get_my_profile").status, 200) << "the owner's own session goes on";
    }
}

// A staff session may not set, verify or change the shop's e-mail, whatever its state: the
// address would let the staff reset the owner's PIN.
TEST_F(AccountWorld, AStaffSessionCannotSetOrVerifyTheEmail)
{
    struct Case
    {
        const char *name;
        const char *setup;
    };
    const Case cases[] = {
        {"no address yet", "update users set email = null, email_verified = false where id = '{SHOP}'"},
        {"an address not verified", "update users set email_verified = false where id = '{SHOP}'"},
        {"a verified address", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        if (qstrlen(c.setup) > 0)
            su(QLatin1String(c.setup));
        const QString before = one("select coalesce(email, '-') || '/' || email_verified from users where id = '{SHOP}'");
        const Reply sent = fn("staff", "send-email-otp", R"({"mode":"verify","email":"staff@example.com"})");
        EXPECT_EQ(sent.status, 403) << sent.body.constData();
        EXPECT_EQ(errorOf(sent), "unauthorized");
        EXPECT_EQ(fn("staff", "send-email-otp", R"({"mode":"verify"})").status, 403);
        // A code the owner asked for cannot be used by the staff either.
        ASSERT_EQ(fn("shop", "send-email-otp", R"({"mode":"verify","email":"owner@example.com","pin":"123456"})")
                      .status,
                  200);
        const Reply verified =
            fn("staff", "verify-email-otp",
               QStringLiteral(R"({"mode":"verify","code":"%1"})").arg(newestCode(QStringLiteral("shop_a"))));
        EXPECT_EQ(errorOf(verified), "unauthorized") << verified.body.constData();
        EXPECT_EQ(one("select coalesce(email, '-') || '/' || email_verified from users where id = '{SHOP}'"), before);
    }
}

// The customer's own procedures: the caller is always the customer of the session; shops,
// banned accounts and strangers are refused.
#include "world.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace rulestest;

namespace {

class CustomerProcedures : public WorldTest
{
protected:
    Reply rpc(const QString &who, const QString &name, const QString &args = QStringLiteral("{}"))
    {
        return rest(who, "POST", QStringLiteral("/rest/v1/rpc/") + name, args);
    }
    // The refusal's code, or "ok" for a success.
    QString outcome(const QString &who, const QString &name, const QString &args)
    {
        const Reply r = rpc(who, name, args);
        if (r.status < 300)
            return QStringLiteral("ok");
        return r.json().object().value(QLatin1String("message")).toString();
    }
    void ban(const QString &who)
    {
        su(QStringLiteral("update users set is_banned = true, banned_at = now() where id = '%1'")
               .arg(idOf(who)));
    }
};

TEST_F(CustomerProcedures, PreviewFindsAShopByItsNormalisedCode)
{
    su("update shops set invite_code = 'KV-AAAA-1111', is_open = true where id = '{A}';"
       "insert into private.ratings (rater_id, kind, target_id, stars) values ('{CUST}', 'shop', '{A}', 4), "
       "('{STR}', 'shop', '{A}', 5)");
    for (const char *who : {"stranger", "shopB", "customer"}) {
        SCOPED_TRACE(who);
        const Reply r = rpc(who, "get_shop_preview", R"({"p_code": "  kv-aaaa-1111 "})");
        ASSERT_EQ(r.status, 200) << r.body.constData();
        const QJsonObject p = r.json().object();
        EXPECT_EQ(p["id"].toString(), idOf("shopA"));
        EXPECT_EQ(p["shop_name"].toString(), "A");
        EXPECT_EQ(p["phone"].toString(), "+22200000001");
        EXPECT_TRUE(p["is_open"].toBool());
        EXPECT_EQ(p["customer_count"].toInt(-1), 1);
        EXPECT_EQ(p["rating"].toDouble(), 4.5);
        EXPECT_EQ(p["rating_count"].toInt(-1), 2);
        EXPECT_TRUE(p.contains("photo_url"));
    }
    EXPECT_EQ(rpc("stranger", "get_shop_preview", R"({"p_code": "KV-ZZZZ-0000"})").body.trimmed(), "null");
    EXPECT_GE(rpc("anon", "get_shop_preview", R"({"p_code": "KV-AAAA-1111"})").status, 400);

    // A code longer than any invitation is answered without counting an attempt.
    const QString counted = one("select coalesce(sum(hits), 0) from private.rate_counters");
    EXPECT_EQ(rpc("stranger", "get_shop_preview", QStringLiteral(R"({"p_code": "%1"})").arg(QString(33, 'A')))
                  .body.trimmed(),
              "null");
    EXPECT_EQ(one("select coalesce(sum(hits), 0) from private.rate_counters"), counted);
}

TEST_F(CustomerProcedures, PreviewGuessingIsThrottledPerCaller)
{
    int allowed = 0;
    QString last;
    for (int i = 0; i < 40 && last.isEmpty(); ++i) {
        const Reply r = rpc("stranger", "get_shop_preview", R"({"p_code": "KV-ZZZZ-0000"})");
        if (r.status < 300)
            ++allowed;
        else
            last = r.json().object().value("message").toString();
    }
    EXPECT_EQ(allowed, 30);
    EXPECT_EQ(last, "rate_limited");
    // Another caller has its own count.
    EXPECT_EQ(rpc("customer", "get_shop_preview", R"({"p_code": "KV-ZZZZ-0000"})").status, 200);
}

TEST_F(CustomerProcedures, JoiningMakesReactivatesOrKeepsOneMembership)
{
    const QString pair = "from shop_customers where shop_id = '{A}' and customer_id = '{STR}'";
    su("update shops set invite_code = 'KV-AAAA-1111' where id = '{A}'");
    EXPECT_EQ(outcome("stranger", "join_or_rejoin_shop", R"({"p_shop_id": "{A}", "p_via": "qr", "p_code": "KV-AAAA-1111"})"), "ok");
    EXPECT_EQ(outcome("stranger", "join_or_rejoin_shop", R"({"p_shop_id": "{A}", "p_via": "code", "p_code": "kv-aaaa-1111"})"), "ok");
    EXPECT_EQ(one("select count(*)::text || joined_via || is_active::text " + pair +
                  " group by joined_via, is_active"),
              "1qrtrue");

    su("update shop_customers set is_active = false, joined_at = now() - interval '9 days' where shop_id = "
       "'{A}' "
       "and customer_id = '{STR}'");
    EXPECT_EQ(outcome("stranger", "join_or_rejoin_shop", R"({"p_shop_id": "{A}", "p_via": "code", "p_code": "kv-aaaa-1111"})"), "ok");
    EXPECT_EQ(one("select joined_via || is_active::text || (joined_at > now() - interval '1 minute')::text " +
                  pair),
              "codetruetrue");

    const struct
    {
        const char *who, *args, *code;
    } refusals[] = {
        {"stranger", R"({"p_shop_id": "{NEW}", "p_via": "qr"})", "shop_unavailable"},
        {"stranger", R"({"p_shop_id": "{A}", "p_via": "link"})", "invalid_data"},
        {"shopB", R"({"p_shop_id": "{A}", "p_via": "qr"})", "unauthorized"},
        {"staffA", R"({"p_shop_id": "{B}", "p_via": "qr"})", "unauthorized"},
    };
    const QString before = fingerprint("shop_customers");
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.who);
        EXPECT_EQ(outcome(r.who, "join_or_rejoin_shop", r.args), r.code);
    }
    ban("stranger");
    EXPECT_EQ(outcome("stranger", "join_or_rejoin_shop", R"({"p_shop_id": "{B}", "p_via": "qr"})"),
              "account_banned");
    EXPECT_EQ(fingerprint("shop_customers"), before);
}

TEST_F(CustomerProcedures, LeavingWaitsUntilNothingIsOpenBetweenThePair)
{
    su("update shop_customers set credit_enabled = true, credit_limit = 50 where customer_id = '{CUST}'");
    const struct
    {
        const char *expected, *settle;
    } steps[] = {
        {"has_debt", "insert into debts (customer_id, shop_id, amount) values ('{CUST}', '{A}', -10)"},
        {"has_pending_orders", "update orders set status = 'completed'"},
        {"has_pending_payments", "update payment_proofs set status = 'rejected'"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.expected);
        EXPECT_EQ(outcome("customer", "leave_shop_now", R"({"p_shop_id": "{A}"})"), s.expected);
        su(s.settle);
    }
    EXPECT_EQ(outcome("stranger", "leave_shop_now", R"({"p_shop_id": "{A}"})"), "not_member");
    EXPECT_EQ(outcome("shopB", "leave_shop_now", R"({"p_shop_id": "{A}"})"), "unauthorized");

    const Reply left = rpc("customer", "leave_shop_now", R"({"p_shop_id": "{A}"})");
    EXPECT_EQ(left.body.trimmed(), "true");
    EXPECT_EQ(one("select is_active::text || credit_enabled::text from shop_customers where customer_id = "
                  "'{CUST}'"),
              "falsefalse");
    EXPECT_EQ(outcome("customer", "leave_shop_now", R"({"p_shop_id": "{A}"})"), "not_member");
}

TEST_F(CustomerProcedures, AskingForACreditBookOnceWhileItIsOff)
{
    EXPECT_EQ(outcome("customer", "request_credit_book", R"({"p_shop_id": "{A}"})"), "ok");
    EXPECT_EQ(
        one("select kind || status from credit_requests where customer_id = '{CUST}' and kind = 'open'"),
        "openpending");
    EXPECT_EQ(outcome("customer", "request_credit_book", R"({"p_shop_id": "{A}"})"), "already_resolved");
    su("delete from credit_requests where kind = 'open';"
       "update shop_customers set credit_enabled = true where customer_id = '{CUST}'");
    EXPECT_EQ(outcome("customer", "request_credit_book", R"({"p_shop_id": "{A}"})"), "already_resolved");
    EXPECT_EQ(outcome("stranger", "request_credit_book", R"({"p_shop_id": "{A}"})"), "not_member");
    EXPECT_EQ(outcome("shopA", "request_credit_book", R"({"p_shop_id": "{A}"})"), "unauthorized");
    EXPECT_EQ(one("select count(*) from credit_requests where kind = 'open'"), "0");
}

TEST_F(CustomerProcedures, ClosingACreditBookNeedsItSettled)
{
    const QString args = R"({"p_shop_id": "{A}"})";
    su("delete from credit_requests");
    EXPECT_EQ(outcome("customer", "close_credit_book", args), "credit_not_allowed");
    su("update shop_customers set credit_enabled = true, credit_limit = 100 where customer_id = '{CUST}'");
    EXPECT_EQ(outcome("customer", "close_credit_book", args), "has_debt");
    su("insert into debts (customer_id, shop_id, amount) values ('{CUST}', '{A}', -10);"
       "update orders set credit_amount = 5 where id = '{O1}'");
    EXPECT_EQ(outcome("customer", "close_credit_book", args), "pending_credit_orders");
    su("update orders set status = 'completed' where id = '{O1}'");
    EXPECT_EQ(outcome("customer", "close_credit_book", args), "ok");
    EXPECT_EQ(outcome("customer", "close_credit_book", args), "ok");
    EXPECT_EQ(one("select count(*) from credit_requests where kind = 'close' and status = 'pending'"), "1");
    EXPECT_EQ(outcome("stranger", "close_credit_book", args), "credit_not_allowed");
    EXPECT_EQ(outcome("shopA", "close_credit_book", args), "unauthorized");
}

TEST_F(CustomerProcedures, AnsweringACreditOfferSetsTheBookFromTheOffer)
{
    su("insert into credit_requests (id, shop_id, customer_id, kind, offer_limit, offer_expiry) values "
       "('{NEW}', '{A}', '{CUST}', 'offer', 300, '2027-03-01')");
    const QString args = R"({"p_request_id": "{NEW}", "p_approve": true})";
    EXPECT_EQ(outcome("stranger", "respond_credit_offer", args), "already_resolved");
    EXPECT_EQ(outcome("shopA", "respond_credit_offer", args), "unauthorized");
    EXPECT_EQ(outcome("customer", "respond_credit_offer", args), "ok");
    EXPECT_EQ(one("select credit_enabled::text || credit_limit || credit_expiry from shop_customers "
                  "where customer_id = '{CUST}'"),
              "true3002027-03-01");
    EXPECT_EQ(one("select status || (resolved_at is not null)::text from credit_requests where id = '{NEW}'"),
              "approvedtrue");
    EXPECT_EQ(outcome("customer", "respond_credit_offer", args), "already_resolved");

    // Refused: only the offer is answered. Approving after leaving: not a member.
    su("update credit_requests set status = 'pending' where id = '{NEW}';"
       "update shop_customers set credit_enabled = false, credit_limit = 0 where customer_id = '{CUST}'");
    EXPECT_EQ(outcome("customer", "respond_credit_offer", R"({"p_request_id": "{NEW}", "p_approve": false})"),
              "ok");
    EXPECT_EQ(one("select status from credit_requests where id = '{NEW}'"), "rejected");
    EXPECT_EQ(one("select credit_enabled::text from shop_customers where customer_id = '{CUST}'"), "false");
    su("update credit_requests set status = 'pending' where id = '{NEW}';"
       "update shop_customers set is_active = false where customer_id = '{CUST}'");
    EXPECT_EQ(outcome("customer", "respond_credit_offer", args), "not_member");
    // A request that is not an offer cannot be answered this way.
    EXPECT_EQ(outcome("customer", "respond_credit_offer", R"({"p_request_id": "{CR}", "p_approve": true})"),
              "already_resolved");
}

TEST_F(CustomerProcedures, AnsweringADebtRequestWritesTheEntryOnce)
{
    const QString request = one("select id from debt_requests");
    su("update shop_customers set credit_enabled = true where customer_id = '{CUST}'");
    su(QStringLiteral("insert into debt_requests (id, shop_id, customer_id, amount, description) values "
                      "('{NEW}', '{A}', '{CUST}', 7, 'sucre')"));
    const QString approve = QStringLiteral(R"({"p_request_id": "%1", "p_approve": true})").arg(request);
    EXPECT_EQ(outcome("stranger", "respond_debt_request", approve), "already_resolved");
    EXPECT_EQ(outcome("shopA", "respond_debt_request", approve), "unauthorized");
    const Reply answered = rpc("customer", "respond_debt_request", approve);
    ASSERT_EQ(answered.status, 200) << answered.body.constData();
    EXPECT_EQ(QString::fromUtf8(answered.body.trimmed()), QStringLiteral("\"%1\"").arg(idOf("shopA")));
    EXPECT_EQ(outcome("customer", "respond_debt_request", approve), "already_resolved");
    EXPECT_EQ(one("select string_agg(amount || ':' || description, ',' order by created_at) from debts"),
              "10:manual_debt,3:manual_debt");

    EXPECT_EQ(outcome("customer", "respond_debt_request", R"({"p_request_id": "{NEW}", "p_approve": false})"),
              "ok");
    EXPECT_EQ(one("select status from debt_requests where id = '{NEW}'"), "rejected");
    EXPECT_EQ(one("select count(*) from debts"), "2");

    // A lapsed request stays pending but can no longer be answered.
    su("update debt_requests set status = 'pending', expires_at = now() - interval '1 minute' where id = "
       "'{NEW}'");
    EXPECT_EQ(outcome("customer", "respond_debt_request", R"({"p_request_id": "{NEW}", "p_approve": true})"),
              "already_resolved");
    su("update debt_requests set expires_at = now() + interval '1 hour' where id = '{NEW}';"
       "update shop_customers set is_active = false where customer_id = '{CUST}'");
    EXPECT_EQ(outcome("customer", "respond_debt_request", R"({"p_request_id": "{NEW}", "p_approve": true})"),
              "not_member");
    su("update shop_customers set is_active = true where customer_id = '{CUST}'");
    EXPECT_EQ(outcome("customer", "respond_debt_request", R"({"p_request_id": "{NEW}", "p_approve": true})"),
              "ok");
    EXPECT_EQ(one("select description from debts where amount = 7"), "sucre");
    ban("customer");
    su("insert into debt_requests (id, shop_id, customer_id, amount) values ('{OB}', '{A}', '{CUST}', 2)");
    EXPECT_EQ(outcome("customer", "respond_debt_request", R"({"p_request_id": "{OB}", "p_approve": true})"),
              "account_banned");
}

} // namespace

// Joining needs the shop's current invitation code: a customer the shop removed cannot rejoin
// with the shop's id alone.
#include "world.h"

#include <QJsonObject>

using namespace rulestest;

namespace {

// Each case starts from a fresh world in which shop A has changed its code and removed the
// customer, who then tries to join. The result must agree in two places: the outcome of the call,
// and the membership row's is_active, which a refusal has to leave false.
TEST_F(WorldTest, JoiningNeedsTheShopsCurrentCode)
{
    struct Case
    {
        const char *name;
        const char *args;
        const char *expected;
    };
    // A code is compared without regard to case or surrounding blanks: " kv-aaaa-1111 " in the
    // last case has to match the stored KV-AAAA-1111.
    const Case cases[] = {
        {"the bare shop id by code", R"({"p_shop_id": "{A}", "p_via": "code"})", "invalid_code"},
        {"the bare shop id by scan", R"({"p_shop_id": "{A}", "p_via": "qr"})", "invalid_code"},
        {"an empty code", R"({"p_shop_id": "{A}", "p_via": "code", "p_code": ""})", "invalid_code"},
        {"the shop's former code", R"({"p_shop_id": "{A}", "p_via": "code", "p_code": "KV-OLD0-0000"})",
         "invalid_code"},
        {"another shop's code", R"({"p_shop_id": "{A}", "p_via": "qr", "p_code": "KV-BBBB-2222"})", "invalid_code"},
        {"the current code as typed", R"({"p_shop_id": "{A}", "p_via": "code", "p_code": " kv-aaaa-1111 "})", "ok"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // The shop removed its customer, then changed its code.
        su("update shops set invite_code = 'KV-AAAA-1111' where id = '{A}';"
           "update shops set invite_code = 'KV-BBBB-2222' where id = '{B}';"
           "delete from debts; delete from orders; delete from payment_proofs");
        // An ASSERT, because without the removal the membership would still be active and the
        // is_active check below would say nothing about joining.
        ASSERT_EQ(outcomeOf(rest("shopA", "POST", "/rest/v1/rpc/remove_customer", R"({"p_customer_id": "{CUST}"})")),
                  "ok");
        const Reply r = rest("customer", "POST", "/rest/v1/rpc/join_or_rejoin_shop", QLatin1String(c.args));
        EXPECT_EQ(outcomeOf(r), c.expected) << r.body.constData();
        EXPECT_EQ(one("select is_active::text from shop_customers where customer_id = '{CUST}'"),
                  QLatin1String(c.expected) == "ok" ? "true" : "false");
    }
}

} // namespace

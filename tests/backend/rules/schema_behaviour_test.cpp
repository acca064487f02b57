// What the schema does by itself: order endings reverse credit and stock, product availability
// follows stock, invitation codes, the notify allow-list, rate counters, change publishing and
// the foreign keys the embeds resolve through.
#include "world.h"

using namespace rulestest;

TEST_F(WorldTest, AnEndedOrderGivesBackItsCreditAndTakenStockOnce)
{
    // The customer's own cancel of a credit order reverses the credit part.
    su("update orders set is_credit = true, credit_amount = 20 where id = '{O1}'");
    ASSERT_EQ(as("customer", "update orders set status = 'cancelled' where id = '{O1}'").affected, 1);
    Outcome entry = su("select amount, description from debts where description like 'order_%'");
    ASSERT_EQ(entry.rows.size(), 1);
    EXPECT_EQ(entry.value(0, 0).toDouble(), -20.0);
    EXPECT_EQ(entry.value(0, 1), "order_cancelled");
    EXPECT_EQ(su("select stock from products where id = '{PA}'").value().toDouble(), 5.0) << "no stock was taken";

    // A return after stock was taken puts the lines back; a second ending changes nothing more.
    fresh();
    su("update orders set status = 'completed', credit_amount = 8 where id = '{O1}';"
       "update products set stock = 3 where id = '{PA}';"
       "insert into private.order_stock (order_id) values ('{O1}')");
    su("update orders set status = 'withdrawn' where id = '{O1}'");
    EXPECT_EQ(su("select stock from products where id = '{PA}'").value().toDouble(), 5.0);
    EXPECT_EQ(su("select count(*) from private.order_stock").value(), "0");
    EXPECT_EQ(su("select sum(amount) from debts where description = 'order_withdrawn'").value().toDouble(), -8.0);
    su("update orders set status = 'cancelled' where id = '{O1}'");
    EXPECT_EQ(su("select stock from products where id = '{PA}'").value().toDouble(), 5.0);
    EXPECT_EQ(su("select count(*) from debts where description like 'order_%'").value(), "1");

    // An offline sale's credit goes back to the offline book.
    fresh();
    su("update orders set customer_id = null, offline_customer_id = '{OA}', credit_amount = 4 where id = '{O2}'");
    su("update orders set status = 'cancelled' where id = '{O2}'");
    EXPECT_EQ(su("select sum(amount) from offline_debts where description = 'order_cancelled'").value().toDouble(), -4.0);
}

TEST_F(WorldTest, EveryOrderUpdateStampsUpdatedAt)
{
    su("update orders set updated_at = '2020-01-01' where id = '{O2}'");
    EXPECT_EQ(su("select updated_at > now() - interval '1 minute' from orders where id = '{O2}'").value(), "t");
    ASSERT_EQ(as("shopA", "update orders set status = 'ready' where id = '{O2}'").affected, 1);
    EXPECT_EQ(su("select updated_at > now() - interval '1 minute' from orders where id = '{O2}'").value(), "t");
}

TEST_F(WorldTest, ProductAvailabilityFollowsStock)
{
    struct Step { const char *stock; const char *available; bool outOfStockSet; };
    const Step steps[] = {{"0", "f", true}, {"-1", "f", true}, {"2.5", "t", false}, {"0", "f", true}};
    QString previousMark;
    for (const Step &s : steps) {
        ASSERT_EQ(as("shopA", QStringLiteral("update products set stock = %1 where id = '{PA}'").arg(s.stock)).affected, 1);
        const Outcome row = su("select is_available, out_of_stock_at, created_stock from products where id = '{PA}'");
        SCOPED_TRACE(s.stock);
        EXPECT_EQ(row.value(0, 0), s.available);
        EXPECT_EQ(!row.value(0, 1).isEmpty(), s.outOfStockSet);
        EXPECT_EQ(row.value(0, 2).toDouble(), 5.0) << "the first stock stays the offered quantity";
        if (QByteArray(s.stock) == "-1") {
            EXPECT_EQ(row.value(0, 1), previousMark) << "still out of stock keeps the first moment";
        }
        previousMark = row.value(0, 1);
    }
}

TEST_F(WorldTest, NewShopsGetDistinctWellFormedInvitationCodes)
{
    QString values;
    for (int i = 0; i < 200; ++i) {
        const QString id = uuidOf(0x5, i + 1);
        values += QStringLiteral("insert into auth.users (id) values ('%1');"
                                 "insert into users (id, username, role, name) values ('%1', 'shop%2', 'shop', 'S');"
                                 "insert into shops (id, shop_name) values ('%1', 'S');").arg(id).arg(i);
    }
    ASSERT_TRUE(su(values).ok);
    const Outcome codes = su("select count(*), count(distinct invite_code), "
                             "bool_and(invite_code ~ '^KV-[A-Z0-9]{4}-[A-Z0-9]{4}$') from shops");
    EXPECT_EQ(codes.value(0, 0), "202");
    EXPECT_EQ(codes.value(0, 1), "202");
    EXPECT_EQ(codes.value(0, 2), "t");
    EXPECT_FALSE(su("update shops set invite_code = 'kv-1234-abcd' where id = '{A}'").ok);
}

TEST_F(WorldTest, NotifyAllowListDecidesWhoMayNotifyWhom)
{
    struct Case { const char *from, *to, *type, *data; const char *refusal; };
    const Case cases[] = {
        {"{A}", "{CUST}", "order_ready", R"({"route":"/customer/orders","order_id":"x"})", nullptr},
        {"{A}", "{CUST}", "new_product", R"({"route":"/customer/catalog","shopId":"a","productId":"p"})", nullptr},
        {"{A}", "{CUST}", "new_product", R"({"route":"/customer/catalog","shopId":"a","productId":"p"})", "rate_limited"},
        {"{CUST}", "{A}", "new_order", R"({"route":"/shop/orders","order_id":"o","highlightOrderId":"o"})", nullptr},
        {"{CUST}", "{A}", "payment_proof", R"({"route":"/shop/debts","tab":"pending"})", nullptr},
        {"{A}", "{STR}", "order_ready", R"({"route":"/customer/orders"})", "not_member"},
        {"{STR}", "{A}", "new_message", R"({"route":"/shop/messages"})", "not_member"},
        {"{CUST}", "{A}", "security", R"({"route":"/shop/orders","action":"session_check"})", "unauthorized"},
        {"{A}", "{CUST}", "weekly_report", R"({"route":"/customer/orders"})", "unauthorized"},
        {"{CUST}", "{A}", "order_ready", R"({"route":"/shop/orders"})", "unauthorized"},
        {"{A}", "{B}", "order_ready", R"({"route":"/customer/orders"})", "unauthorized"},
        {"{CUST}", "{A}", "new_order", R"({"route":"/customer/orders"})", "invalid_data"},
        {"{CUST}", "{A}", "new_order", R"({"route":"/shop/stats"})", "invalid_data"},
        {"{CUST}", "{A}", "new_order", R"({"route":"/shop/orders","extra":"x"})", "invalid_data"},
        {"{CUST}", "{A}", "new_order", R"({"route":"/shop/orders","order_id":5})", "invalid_data"},
        {"{CUST}", "{A}", "new_order", R"({"order_id":"o"})", "invalid_data"},
        {"{CUST}", "{A}", "new_order", R"(["/shop/orders"])", "invalid_data"},
        {"{CUST}", "00000000-0000-4000-8000-000000000999", "new_order", R"({"route":"/shop/orders"})", "user_not_found"},
    };
    for (const Case &c : cases) {
        const Outcome out = db().exec(withIds(QStringLiteral("select private.notify_refusal('%1', '%2', $1, 't', 'b', $2::jsonb)")
                                                  .arg(QLatin1String(c.from), QLatin1String(c.to))),
                                      {QLatin1String(c.type), QLatin1String(c.data)});
        SCOPED_TRACE(std::string(c.type) + " " + c.data);
        ASSERT_TRUE(out.ok) << out.error.toStdString();
        if (c.refusal)
            EXPECT_TRUE(out.value().startsWith(QLatin1String(c.refusal))) << out.value().toStdString();
        else
            EXPECT_TRUE(out.value().isEmpty()) << out.value().toStdString();
    }
    // A removed customer still gets shop notices but can no longer write to the shop.
    su("update shop_customers set is_active = false where customer_id = '{CUST}'");
    EXPECT_EQ(su("select private.notify_refusal('{A}', '{CUST}', 'removed_from_shop', 't', 'b', "
                 "'{\"route\":\"/customer/shops\"}') is null").value(), "t");
    EXPECT_EQ(su("select private.notify_refusal('{CUST}', '{A}', 'new_message', 't', 'b', "
                 "'{\"route\":\"/shop/messages\"}')").value(), "not_member");
    // Callers cannot reach the allow-list or the check themselves.
    EXPECT_FALSE(as("customer", "select private.notify_refusal('{CUST}', '{A}', 'new_order', 't', 'b', '{}')").ok);
    EXPECT_FALSE(as("customer", "select count(*) from private.notify_types").ok);
}

TEST_F(WorldTest, RateCountersAllowUpToTheLimitThenAnswerTheWait)
{
    QStringList waits;
    for (int i = 0; i < 4; ++i)
        waits << su("select private.rate_hit('login', 'cust', interval '15 minutes', 3)").value();
    EXPECT_EQ(waits.mid(0, 3), QStringList({"0", "0", "0"}));
    EXPECT_GT(waits.at(3).toInt(), 0);
    EXPECT_LE(waits.at(3).toInt(), 15 * 60);
    EXPECT_EQ(su("select private.rate_hit('login', 'other', interval '15 minutes', 3)").value(), "0");
}

TEST_F(WorldTest, FollowedTablesPublishFullRowsOfEveryChange)
{
    const QString followed = "'app_settings','users','notifications','conversation_blocks','orders','products',"
                             "'shops','payment_proofs','messages','credit_requests','shop_customers',"
                             "'offline_customers','debts','debt_requests'";
    const Outcome tables = su("select count(*) from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                              "where n.nspname = 'public' and c.relname in (" + followed + ") and c.relreplident = 'f' "
                              "and exists (select 1 from pg_trigger t where t.tgrelid = c.oid and not t.tgisinternal "
                              "and t.tgfoid = 'realtime.publish_change'::regproc)");
    EXPECT_EQ(tables.value(), "14");

    // A filtered delete still names its shop in the old row.
    ASSERT_EQ(as("shopA", "delete from products where id = '{PA}'").affected, 1);
    const Outcome change = su("select op, old_record ->> 'shop_id' from realtime.changes "
                              "where table_name = 'products' order by id desc limit 1");
    EXPECT_EQ(change.value(0, 0), "DELETE");
    EXPECT_EQ(change.value(0, 1), Ids::shopA);
    // Ledger tables without a channel publish nothing.
    su("insert into offline_logs (offline_customer_id, shop_id, type) values ('{OA}', '{A}', 'credit_disabled')");
    EXPECT_EQ(su("select count(*) from realtime.changes where table_name = 'offline_logs'").value(), "0");
}

TEST_F(WorldTest, EmbedsResolveThroughSingleForeignKeys)
{
    // Each embed the app asks for without a hint needs exactly one key between the two tables,
    // and no composite key may turn a membership table into a junction.
    struct Link { const char *from, *to; int keys; };
    const Link links[] = {{"shops", "users", 1}, {"orders", "shops", 1}, {"order_items", "orders", 1},
                          {"order_items", "products", 1}, {"shop_customers", "shops", 1},
                          {"messages", "users", 2}, {"orders", "users", 1}};
    for (const Link &l : links) {
        const Outcome n = su(QStringLiteral("select count(*) from pg_constraint where contype = 'f' "
                                            "and conrelid = 'public.%1'::regclass and confrelid = 'public.%2'::regclass")
                                 .arg(QLatin1String(l.from), QLatin1String(l.to)));
        EXPECT_EQ(n.value().toInt(), l.keys) << l.from << " -> " << l.to;
    }
    EXPECT_EQ(su("select count(*) from pg_constraint where contype in ('p', 'u') and array_length(conkey, 1) > 1 "
                 "and conrelid in ('public.shop_customers'::regclass, 'public.conversation_blocks'::regclass)").value(), "0");
    EXPECT_FALSE(su("insert into shop_customers (shop_id, customer_id) values ('{A}', '{CUST}')").ok)
        << "the pair stays unique";
}

TEST_F(WorldTest, TheFourPublicImageBucketsExist)
{
    const Outcome buckets = su("select id, public, file_size_limit, array_to_string(allowed_mime_types, ',') "
                               "from storage.buckets order by id");
    ASSERT_EQ(buckets.rows.size(), 4);
    const QStringList names{"message-images", "payment-receipts", "product-images", "profile-photos"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(buckets.value(i, 0), names.at(i));
        EXPECT_EQ(buckets.value(i, 1), "t");
        EXPECT_EQ(buckets.value(i, 2), "5242880");
        EXPECT_EQ(buckets.value(i, 3), "image/jpeg,image/png,image/webp");
    }
}

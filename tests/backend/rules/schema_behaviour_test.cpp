// What the schema does by itself: order endings reverse credit and stock, product availability
// follows stock, invitation codes, the notify allow-list, rate counters, change publishing, the
// foreign keys the embeds resolve through, and the image buckets.
#include "world.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace rulestest;

TEST_F(WorldTest, AnEndedOrderGivesBackItsCreditAndTakenStockOnce)
{
    // The customer's own cancel of a credit order reverses the credit part.
    su("update orders set is_credit = true, credit_amount = 20 where id = '{O1}'");
    ASSERT_EQ(write("customer", "PATCH", "/rest/v1/orders?id=eq.{O1}", R"({"status":"cancelled"})").rows, 1);
    const QJsonArray entry =
        su("select amount::float8 as amount, description from debts where description like 'order_%'");
    ASSERT_EQ(entry.size(), 1);
    EXPECT_EQ(entry.at(0)["amount"].toDouble(), -20.0);
    EXPECT_EQ(entry.at(0)["description"].toString(), "order_cancelled");
    EXPECT_EQ(one("select stock::float8 as s from products where id = '{PA}'").toDouble(), 5.0)
        << "no stock was taken";
    // The customer reads the reversal in his own book.
    EXPECT_EQ(count("customer", "/rest/v1/debts?select=id&description=eq.order_cancelled"), 1);

    // A return after stock was taken puts the lines back; a second ending changes nothing more.
    fresh();
    su("update orders set status = 'completed', credit_amount = 8 where id = '{O1}'");
    su("update products set stock = 3 where id = '{PA}'");
    su("insert into private.order_stock (order_id) values ('{O1}')");
    su("update orders set status = 'withdrawn' where id = '{O1}'");
    EXPECT_EQ(one("select stock::float8 as s from products where id = '{PA}'").toDouble(), 5.0);
    EXPECT_EQ(one("select count(*) as n from private.order_stock"), "0");
    EXPECT_EQ(
        one("select sum(amount)::float8 as s from debts where description = 'order_withdrawn'").toDouble(),
        -8.0);
    su("update orders set status = 'cancelled' where id = '{O1}'");
    EXPECT_EQ(one("select stock::float8 as s from products where id = '{PA}'").toDouble(), 5.0);
    EXPECT_EQ(one("select count(*) as n from debts where description like 'order_%'"), "1");

    // An offline sale's credit goes back to the offline book.
    fresh();
    su("update orders set customer_id = null, offline_customer_id = '{OA}', credit_amount = 4 where id = "
       "'{O2}'");
    su("update orders set status = 'cancelled' where id = '{O2}'");
    EXPECT_EQ(one("select sum(amount)::float8 as s from offline_debts where description = 'order_cancelled'")
                  .toDouble(),
              -4.0);
}

TEST_F(WorldTest, EveryOrderUpdateStampsUpdatedAt)
{
    const QString recent =
        "select updated_at > now() - interval '1 minute' as recent from orders where id = '{O2}'";
    su("update orders set updated_at = '2020-01-01' where id = '{O2}'");
    EXPECT_EQ(one(recent), "true");
    su("alter table orders disable trigger user");
    su("update orders set updated_at = '2020-01-01' where id = '{O2}'");
    su("alter table orders enable trigger user");
    ASSERT_EQ(write("shopA", "PATCH", "/rest/v1/orders?id=eq.{O2}", R"({"status":"ready"})").rows, 1);
    EXPECT_EQ(one(recent), "true");
}

TEST_F(WorldTest, ProductAvailabilityFollowsStock)
{
    struct Step
    {
        double stock;
        bool available, outOfStockSet;
    };
    // The stock changes through the product form's procedure; 0 again keeps the first moment.
    const Step steps[] = {{0, false, true}, {0, false, true}, {2.5, true, false}, {0, false, true}};
    QString previousMark;
    double seen = 5;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.stock);
        const Reply set = rest(
            "shopA", "POST", "/rest/v1/rpc/set_product_stock",
            QStringLiteral(R"({"p_product_id":"{PA}","p_expected":%1,"p_stock":%2})").arg(seen).arg(s.stock));
        ASSERT_EQ(set.status, 204) << set.body.constData();
        const bool again = seen == s.stock;
        seen = s.stock;
        const Reply r = rest(
            "shopA", "GET", "/rest/v1/products?select=is_available,out_of_stock_at,created_stock&id=eq.{PA}");
        ASSERT_EQ(r.json().array().size(), 1) << r.body.constData();
        const QJsonObject row = r.json().array().at(0).toObject();
        EXPECT_EQ(row["is_available"].toBool(), s.available);
        EXPECT_EQ(!row["out_of_stock_at"].isNull(), s.outOfStockSet);
        EXPECT_EQ(row["created_stock"].toDouble(), 5.0) << "the first stock stays the offered quantity";
        const QString mark = row["out_of_stock_at"].toString();
        if (again) {
            EXPECT_EQ(mark, previousMark) << "still out of stock keeps the first moment";
        }
        previousMark = mark;
    }
}

TEST_F(WorldTest, NewShopsGetDistinctWellFormedInvitationCodes)
{
    QString script;
    for (int i = 0; i < 200; ++i)
        script += QStringLiteral(
                      "insert into auth.users (id) values ('%1');"
                      "insert into users (id, username, role, name) values ('%1', 'shop%2', 'shop', 'S');"
                      "insert into shops (id, shop_name) values ('%1', 'S');")
                      .arg(uuidOf(0x5, i + 1))
                      .arg(i);
    su(script);
    const QJsonArray codes =
        su("select count(*) as n, count(distinct invite_code) as distinct_codes, "
           "bool_and(invite_code ~ '^KV-[A-Z0-9]{4}-[A-Z0-9]{4}$') as well_formed from shops");
    EXPECT_EQ(codes.at(0)["n"].toInt(), 202);
    EXPECT_EQ(codes.at(0)["distinct_codes"].toInt(), 202);
    EXPECT_TRUE(codes.at(0)["well_formed"].toBool());
    EXPECT_FALSE(refusal("update shops set invite_code = 'kv-1234-abcd' where id = '{A}'").isEmpty());
    // A customer finds a shop by its code.
    const QString code = one("select invite_code from shops where id = '{A}'");
    const Reply r =
        rest("stranger", "GET", QStringLiteral("/rest/v1/shops?select=id&invite_code=eq.%1").arg(code));
    EXPECT_EQ(r.status, 200) << r.body.constData();
}

TEST_F(WorldTest, NotifyAllowListDecidesWhoMayNotifyWhom)
{
    struct Case
    {
        const char *from, *to, *type, *data, *refusal;
    };
    const Case cases[] = {
        {"{A}", "{CUST}", "order_ready", R"({"route":"/customer/orders","order_id":"x"})", nullptr},
        {"{A}", "{CUST}", "new_product", R"({"route":"/customer/catalog","shopId":"a","productId":"p"})",
         nullptr},
        {"{A}", "{CUST}", "new_product", R"({"route":"/customer/catalog","shopId":"a","productId":"p"})",
         "rate_limited"},
        {"{CUST}", "{A}", "new_order", R"({"route":"/shop/orders","order_id":"o","highlightOrderId":"o"})",
         nullptr},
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
        {"{CUST}", "00000000-0000-4000-8000-000000000999", "new_order", R"({"route":"/shop/orders"})",
         "user_not_found"},
    };
    const QString check =
        "select private.notify_refusal($1::uuid, $2::uuid, $3, 't', 'b', $4::jsonb) as refusal";
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.data);
        const QString out = one(check, {fill(QLatin1String(c.from)), fill(QLatin1String(c.to)),
                                        QLatin1String(c.type), QLatin1String(c.data)});
        if (c.refusal)
            EXPECT_TRUE(out.startsWith(QLatin1String(c.refusal))) << out.toStdString();
        else
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    }
    // A removed customer still gets shop notices but can no longer write to the shop.
    su("update shop_customers set is_active = false where customer_id = '{CUST}'");
    EXPECT_EQ(
        one(check, {fill("{A}"), fill("{CUST}"), "removed_from_shop", R"({"route":"/customer/shops"})"}), "");
    EXPECT_EQ(one(check, {fill("{CUST}"), fill("{A}"), "new_message", R"({"route":"/shop/messages"})"}),
              "not_member");
    // Callers cannot reach the check themselves, neither through the gateway nor in SQL.
    EXPECT_EQ(rest("customer", "POST", "/rest/v1/rpc/notify_refusal", "{}").status, 404);
    EXPECT_FALSE(refusal("set local role authenticated; select private.notify_refusal('{CUST}', '{A}', "
                         "'new_order', 't', 'b', '{\"route\":\"/shop/orders\"}')")
                     .isEmpty());
}

TEST_F(WorldTest, TheApiRolesMayRunOnlyTheHelpersTheRowRulesNeed)
{
    // Row rules run with the caller's rights, so their helpers must be callable; nothing else in
    // the private schema is (trigger functions only run as triggers).
    const QString granted =
        "'is_staff_session','caller_banned','caller_role','caller_member_of','caller_has_member',"
        "'caller_related_to','caller_sees_shop','try_uuid','is_api_caller','reports_prepare',"
        "'user_feedback_prepare','caller_may_write_object','repayment_fits','order_receipt_open',"
        // The storage and receipt rules' helpers; the address reader also runs in indexes.
        "'caller_may_replace_object','object_kept','addressed_object','order_waits_for_receipt',"
        // Whether a picture address a client writes names this storage (its trigger runs as the caller).
        "'is_own_storage_address',"
        // The request keys of procedures that insert with the caller's rights; both act on the
        // caller's own keys only.
        "'request_replay','request_result'";
    for (const char *role : {"anon", "authenticated"}) {
        SCOPED_TRACE(role);
        EXPECT_EQ(
            one("select coalesce(string_agg(p.proname, ',' order by p.proname), '') as callable from pg_proc "
                "p "
                "join pg_namespace n on n.oid = p.pronamespace where n.nspname = 'private' "
                "and p.prorettype <> 'trigger'::regtype and has_function_privilege($1, p.oid, 'execute') "
                "and p.proname not in (" +
                    granted + ")",
                {QLatin1String(role)}),
            "");
    }
    for (const char *call : {"select private.rate_hit('login', 'victim', interval '15 minutes', 1)",
                             "select private.new_invite_code()", "select private.rate_prune()"}) {
        SCOPED_TRACE(call);
        EXPECT_FALSE(
            refusal(QStringLiteral("set local role authenticated; %1").arg(QLatin1String(call))).isEmpty());
    }
    EXPECT_EQ(one("select count(*) as n from private.rate_counters"), "0");
}

// Signed out, the app asks for PIN recovery, and its profile and export answer null there
// rather than an error; every other procedure needs a session, whatever the platform's
// default privileges hand the anonymous role.
TEST_F(WorldTest, TheAnonymousRoleMayRunOnlyWhatASignedOutCallerAsks)
{
    EXPECT_EQ(one("select coalesce(string_agg(p.proname, ',' order by p.proname), '') as callable from pg_proc p "
                  "join pg_namespace n on n.oid = p.pronamespace where n.nspname in ('public', 'functions') "
                  "and p.prorettype <> 'trigger'::regtype and has_function_privilege('anon', p.oid, 'execute')"),
              "create_support_request,export_my_data,get_my_profile,has_open_support_request");
}

TEST_F(WorldTest, RateCountersAllowUpToTheLimitThenAnswerTheWait)
{
    const QString hit = "select private.rate_hit('login', $1, interval '15 minutes', 3) as wait";
    QList<int> waits;
    for (int i = 0; i < 4; ++i)
        waits << one(hit, {"cust"}).toInt();
    EXPECT_EQ(waits.mid(0, 3), QList<int>({0, 0, 0}));
    EXPECT_GT(waits.at(3), 0);
    EXPECT_LE(waits.at(3), 15 * 60);
    EXPECT_EQ(one(hit, {"other"}), "0");
}

TEST_F(WorldTest, FollowedTablesPublishFullRowsOfEveryChange)
{
    const QString followed =
        "'app_settings','users','notifications','conversation_blocks','orders','products',"
        "'shops','payment_proofs','messages','credit_requests','shop_customers',"
        "'offline_customers','debts','debt_requests'";
    EXPECT_EQ(one("select count(*) as n from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                  "where n.nspname = 'public' and c.relname in (" +
                  followed +
                  ") and c.relreplident = 'f' "
                  "and exists (select 1 from pg_trigger t where t.tgrelid = c.oid and not t.tgisinternal "
                  "and t.tgfoid = 'realtime.publish_change'::regproc)"),
              "14");

    // The gateway drains the change log as it goes, so a copy of each change is kept aside to be
    // read here whenever the feed takes it.
    su("create table public.kept_changes (id bigint, table_name text, op text, old_record jsonb)");
    su("create function public.keep_change() returns trigger language plpgsql as "
       "$$ begin insert into public.kept_changes values (new.id, new.table_name, new.op, new.old_record);"
       " return new; end $$");
    su("create trigger keep_change after insert on realtime.changes for each row "
       "execute function public.keep_change()");

    // A filtered delete through the gateway still names its shop in the old row.
    ASSERT_EQ(write("shopA", "DELETE", "/rest/v1/products?id=eq.{PA}").rows, 1);
    const QJsonArray change = su("select op, old_record ->> 'shop_id' as shop from public.kept_changes "
                                 "where table_name = 'products' order by id desc limit 1");
    ASSERT_EQ(change.size(), 1);
    EXPECT_EQ(change.at(0)["op"].toString(), "DELETE");
    EXPECT_EQ(change.at(0)["shop"].toString(), idOf("shopA"));
    // Ledger tables without a channel publish nothing.
    ASSERT_EQ(write("shopA", "POST", "/rest/v1/offline_logs",
                    R"({"offline_customer_id":"{OA}","shop_id":"{A}","type":"credit_disabled"})")
                  .rows,
              1);
    EXPECT_EQ(one("select count(*) as n from public.kept_changes where table_name = 'offline_logs'"), "0");
}

TEST_F(WorldTest, EmbedsResolveThroughSingleForeignKeys)
{
    // What the app asks for: a shop with its owner's public columns, and the shop's orders with
    // the customer and the lines.
    const Reply shops = rest("customer", "GET", "/rest/v1/shops?select=*,users(name,phone)");
    ASSERT_EQ(shops.status, 200) << shops.body.constData();
    ASSERT_EQ(shops.json().array().size(), 1);
    EXPECT_EQ(compact(QJsonDocument(shops.json().array().at(0)["users"].toObject()).toJson()),
              R"({"name":"Shop A","phone":"+22200000001"})");
    const Reply orders = rest("shopA", "GET",
                              "/rest/v1/orders?select=id,status,users!customer_id(name),"
                              "order_items(product_name_ar,quantity)&order=status");
    ASSERT_EQ(orders.status, 200) << orders.body.constData();
    EXPECT_EQ(
        compact(orders.body).toStdString(),
        compact(fill(R"([{"id":"{O1}","status":"pending","users":{"name":"Customer"},)"
                     R"("order_items":[{"product_name_ar":"p","quantity":2}]},)"
                     R"({"id":"{O2}","status":"preparing","users":{"name":"Customer"},"order_items":[]}])")
                    .toUtf8())
            .toStdString());
    // A stranger's embed shows nothing of A's orders.
    EXPECT_EQ(compact(rest("stranger", "GET", "/rest/v1/orders?select=id,order_items(id)").body), "[]");

    // Each embed the app asks for without a hint needs exactly one key between the two tables,
    // and no composite key may turn a membership table into a junction.
    struct Link
    {
        const char *from, *to;
        int keys;
    };
    const Link links[] = {{"shops", "users", 1},          {"orders", "shops", 1},
                          {"order_items", "orders", 1},   {"order_items", "products", 1},
                          {"shop_customers", "shops", 1}, {"messages", "users", 2},
                          {"orders", "users", 1}};
    for (const Link &l : links) {
        EXPECT_EQ(
            one(QStringLiteral("select count(*) as n from pg_constraint where contype = 'f' "
                               "and conrelid = 'public.%1'::regclass and confrelid = 'public.%2'::regclass")
                    .arg(QLatin1String(l.from), QLatin1String(l.to)))
                .toInt(),
            l.keys)
            << l.from << " -> " << l.to;
    }
    EXPECT_EQ(
        one("select count(*) as n from pg_constraint where contype in ('p', 'u') and array_length(conkey, 1) "
            "> 1 "
            "and conrelid in ('public.shop_customers'::regclass, 'public.conversation_blocks'::regclass)"),
        "0");
    EXPECT_FALSE(
        refusal("insert into shop_customers (shop_id, customer_id) values ('{A}', '{CUST}')").isEmpty())
        << "the pair stays unique";
}

TEST_F(WorldTest, TheFourPublicImageBucketsExist)
{
    const QJsonArray buckets =
        su("select id, public, file_size_limit, array_to_string(allowed_mime_types, ',') as mimes "
           "from storage.buckets order by id");
    ASSERT_EQ(buckets.size(), 4);
    const QStringList names{"message-images", "payment-receipts", "product-images", "profile-photos"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(buckets.at(i)["id"].toString(), names.at(i));
        EXPECT_TRUE(buckets.at(i)["public"].toBool());
        EXPECT_EQ(buckets.at(i)["file_size_limit"].toInteger(), 5242880);
        EXPECT_EQ(buckets.at(i)["mimes"].toString(), "image/jpeg,image/png,image/webp");
    }
    // What the gateway enforces from them: size and type, and public reads without a session.
    const QString path = "/storage/v1/object/profile-photos/users/{CUST}/p.jpg";
    EXPECT_NE(rest("customer", "POST", path, "gif", {{"Content-Type", "image/gif"}}).status, 200);
    EXPECT_NE(rest("customer", "POST", path, QString(5 * 1024 * 1024 + 1, QLatin1Char('x')),
                   {{"Content-Type", "image/jpeg"}})
                  .status,
              200);
    EXPECT_EQ(one("select count(*) as n from storage.objects"), "0");
    ASSERT_EQ(rest("customer", "POST", path, "RIFF0000WEBP", {{"Content-Type", "image/webp"}}).status, 200);
    const Reply pub =
        call("GET", fill("/storage/v1/object/public/profile-photos/users/{CUST}/p.jpg"), {}, {}, {}, false);
    EXPECT_EQ(pub.status, 200);
    EXPECT_EQ(pub.body, "RIFF0000WEBP");
}

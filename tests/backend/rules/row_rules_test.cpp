// Who may read and change which rows, checked as each signed-in role against the seeded world:
// shop A and its customer share one row of every table; shop B and its customer are strangers.
#include "world.h"

using namespace rulestest;

namespace {

constexpr int kDenied = -1; // the role has no right to read the table at all

struct Visibility {
    const char *table;
    const char *where;
    int shopA, customer, stranger, shopB;
};

const Visibility kVisibility[] = {
    {"users", "id = '{CUST}'", 1, 1, 0, 0},
    {"users", "id = '{A}'", 1, 1, 0, 0},
    {"users", "id = '{STR}'", 0, 0, 1, 1},
    {"shops", "id = '{A}'", 1, 1, 0, 0},
    {"shop_customers", "shop_id = '{A}'", 1, 1, 0, 0},
    {"offline_customers", "shop_id = '{A}'", 1, 0, 0, 0},
    {"offline_debts", "true", 1, 0, 0, 0},
    {"offline_logs", "true", 1, 0, 0, 0},
    {"products", "shop_id = '{A}'", 1, 1, 0, 0},
    {"orders", "true", 2, 2, 0, 0},
    {"order_items", "true", 1, 1, 0, 0},
    {"payment_proofs", "true", 1, 1, 0, 0},
    {"debts", "true", 1, 1, 0, 0},
    {"debt_requests", "true", 1, 1, 0, 0},
    {"credit_requests", "true", 1, 1, 0, 0},
    {"messages", "true", 1, 1, 0, 0},
    {"notifications", "true", 0, 1, 0, 0},
    {"shop_expenses", "true", 1, 0, 0, 0},
    {"inventory_losses", "true", 1, 0, 0, 0},
    {"reports", "true", kDenied, kDenied, kDenied, kDenied},
    {"user_feedback", "true", 0, 1, 0, 0},
    {"ban_history", "true", 0, 1, 0, 0},
    {"conversation_blocks", "true", 1, 1, 0, 0},
    {"app_settings", "true", 1, 1, 1, 1},
    {"customer_logs", "true", 1, 1, 0, 0},
    {"shop_bank_accounts", "true", 1, 1, 0, 0},
    {"private.user_secrets", "true", kDenied, kDenied, kDenied, kDenied},
    {"private.email_codes", "true", kDenied, kDenied, kDenied, kDenied},
    {"private.rate_counters", "true", kDenied, kDenied, kDenied, kDenied},
    {"private.ratings", "true", kDenied, kDenied, kDenied, kDenied},
    {"private.support_requests", "true", kDenied, kDenied, kDenied, kDenied},
    {"private.account_deletions", "true", kDenied, kDenied, kDenied, kDenied},
};

// What a write must do: touch `rows` rows, or fail with an error containing `error`.
struct Write {
    const char *name;
    const char *who;
    const char *sql;
    int rows;
    const char *error;
};

const Write kWrites[] = {
    // memberships and credit
    {"customer raises own credit limit", "customer", "update shop_customers set credit_limit = 100000", 0, nullptr},
    {"customer opens own credit", "customer", "update shop_customers set credit_enabled = true", 0, nullptr},
    {"shop sets its customer's credit", "shopA",
     "update shop_customers set credit_enabled = true, credit_limit = 500, credit_expiry = '2030-01-01' "
     "where customer_id = '{CUST}'", 1, nullptr},
    {"shop sets a negative limit", "shopA", "update shop_customers set credit_limit = -1", 0, "check constraint"},
    {"stranger shop edits A's customer", "shopB", "update shop_customers set credit_limit = 9 where shop_id = '{A}'", 0, nullptr},
    {"shop reactivates a membership", "shopA", "update shop_customers set is_active = true", 0, "permission denied"},
    {"customer joins by insert", "customer",
     "insert into shop_customers (shop_id, customer_id, joined_via) values ('{B}', '{CUST}', 'qr')", 0, "permission denied"},
    // messages
    {"customer writes as the shop", "customer",
     "insert into messages (shop_id, customer_id, sender_id, content) values ('{A}', '{CUST}', '{A}', 'x')", 0, "row-level security"},
    {"stranger writes into another pair", "stranger",
     "insert into messages (shop_id, customer_id, sender_id, content) values ('{A}', '{CUST}', '{STR}', 'x')", 0, "row-level security"},
    {"stranger writes to a shop he is not member of", "stranger",
     "insert into messages (shop_id, customer_id, sender_id, content) values ('{A}', '{STR}', '{STR}', 'x')", 0, "row-level security"},
    {"customer writes to his shop", "customer",
     "insert into messages (shop_id, customer_id, sender_id, content) values ('{A}', '{CUST}', '{CUST}', 'x')", 1, nullptr},
    {"shop answers its customer", "shopA",
     "insert into messages (shop_id, customer_id, sender_id, image_url) values ('{A}', '{CUST}', '{A}', 'http://i')", 1, nullptr},
    {"empty message", "customer",
     "insert into messages (shop_id, customer_id, sender_id, content) values ('{A}', '{CUST}', '{CUST}', '')", 0, "messages_not_empty"},
    {"sender marks own message read", "customer", "update messages set read_at = now()", 0, nullptr},
    {"recipient marks message read", "shopA", "update messages set read_at = now() where read_at is null", 1, nullptr},
    {"recipient edits the text", "shopA", "update messages set content = 'y'", 0, "permission denied"},
    // payment proofs
    {"customer files a proof for another", "customer",
     "insert into payment_proofs (shop_id, customer_id, type, bank, image_url, amount) "
     "values ('{A}', '{STR}', 'debt', 'sedad', 'u', 5)", 0, "row-level security"},
    {"customer files a proof at a foreign shop", "customer",
     "insert into payment_proofs (shop_id, customer_id, type, bank, image_url, amount) "
     "values ('{B}', '{CUST}', 'debt', 'sedad', 'u', 5)", 0, "row-level security"},
    {"customer files a proof for a foreign order", "stranger",
     "insert into payment_proofs (shop_id, customer_id, order_id, type, bank, image_url, amount) "
     "values ('{B}', '{STR}', '{O1}', 'order', 'sedad', 'u', 5)", 0, "row-level security"},
    {"customer files a confirmed proof", "customer",
     "insert into payment_proofs (shop_id, customer_id, type, bank, image_url, amount, status) "
     "values ('{A}', '{CUST}', 'debt', 'sedad', 'u', 5, 'confirmed')", 0, "permission denied"},
    {"customer files a proof", "customer",
     "insert into payment_proofs (shop_id, customer_id, order_id, type, bank, image_url, amount) "
     "values ('{A}', '{CUST}', '{O1}', 'order', 'bankily', 'u', 20)", 1, nullptr},
    {"unknown bank", "customer",
     "insert into payment_proofs (shop_id, customer_id, type, bank, image_url, amount) "
     "values ('{A}', '{CUST}', 'debt', 'mybank', 'u', 5)", 0, "check constraint"},
    {"customer confirms own proof", "customer", "update payment_proofs set status = 'confirmed'", 0, "permission denied"},
    {"customer edits own pending proof", "customer", "update payment_proofs set amount = 7", 1, nullptr},
    {"shop edits a proof's amount", "shopA", "update payment_proofs set amount = 1", 0, nullptr},
    {"stranger deletes a proof", "stranger", "delete from payment_proofs", 0, nullptr},
    // orders
    {"customer cancels a pending order", "customer", "update orders set status = 'cancelled' where id = '{O1}'", 1, nullptr},
    {"customer cancels a preparing order", "customer", "update orders set status = 'cancelled' where id = '{O2}'", 0, nullptr},
    {"customer completes an order", "customer", "update orders set status = 'completed' where id = '{O1}'", 0, "order_finalized"},
    {"customer lowers the total", "customer", "update orders set total = 0", 0, "permission denied"},
    {"shop marks a preparing order ready", "shopA", "update orders set status = 'ready' where id = '{O2}'", 1, nullptr},
    {"shop marks a pending order ready", "shopA", "update orders set status = 'ready' where id = '{O1}'", 0, nullptr},
    {"shop cancels by update", "shopA", "update orders set status = 'cancelled' where id = '{O2}'", 0, "order_finalized"},
    {"stranger shop readies A's order", "shopB", "update orders set status = 'ready'", 0, nullptr},
    {"customer inserts an order", "customer",
     "insert into orders (shop_id, customer_id) values ('{A}', '{CUST}')", 0, "permission denied"},
    // accounts
    {"customer changes own role", "customer", "update users set role = 'shop' where id = '{CUST}'", 0, "permission denied"},
    {"customer lifts own ban", "customer", "update users set is_banned = false where id = '{CUST}'", 0, "permission denied"},
    {"customer renames the shop owner", "customer", "update users set name = 'x' where id = '{A}'", 0, nullptr},
    {"customer renames himself", "customer", "update users set name = 'New', phone = '' where id = '{CUST}'", 1, nullptr},
    {"phone taken by another account", "customer", "update users set phone = '+22200000001' where id = '{CUST}'", 0, "users_phone_key"},
    {"customer reads whole profiles", "customer", "select * from users", 0, "permission denied"},
    // shops and products
    {"shop renames itself", "shopA", "update shops set shop_name = 'A2', is_open = true", 1, nullptr},
    {"shop changes its invitation code", "shopA", "update shops set invite_code = 'KV-AAAA-AAAA'", 0, "permission denied"},
    {"customer renames the shop", "customer", "update shops set shop_name = 'x'", 0, nullptr},
    {"shop adds a product to another shop", "shopA",
     "insert into products (id, shop_id, name_ar, name_fr, price, stock) values (gen_random_uuid(), '{B}', 'z', 'z', 1, 1)",
     0, "row-level security"},
    {"shop forces availability", "shopA",
     "insert into products (id, shop_id, name_ar, name_fr, price, stock, is_available) "
     "values (gen_random_uuid(), '{A}', 'z', 'z', 1, 0, true)", 0, "permission denied"},
    {"shop adds a product", "shopA",
     "insert into products (id, shop_id, name_ar, name_fr, price, stock) values (gen_random_uuid(), '{A}', 'z', 'z', 1, 1)", 1, nullptr},
    {"stranger shop edits a product", "shopB", "update products set price = 0 where shop_id = '{A}'", 0, nullptr},
    {"stranger shop deletes a product", "shopB", "delete from products where shop_id = '{A}'", 0, nullptr},
    {"customer edits a product", "customer", "update products set price = 0", 0, nullptr},
    // backend-only tables
    {"customer writes a notification", "customer",
     "insert into notifications (user_id, type) values ('{A}', 'security')", 0, "permission denied"},
    {"customer writes off a debt", "customer",
     "insert into debts (customer_id, shop_id, amount) values ('{CUST}', '{A}', -10)", 0, "permission denied"},
    {"shop writes a debt directly", "shopA",
     "insert into debts (customer_id, shop_id, amount) values ('{CUST}', '{A}', 10)", 0, "permission denied"},
    {"shop records a loss directly", "shopA",
     "insert into inventory_losses (shop_id, product_name, quantity, reason) values ('{A}', 'p', 1, 'x')", 0, "permission denied"},
    {"shop archives a loss", "shopA", "update inventory_losses set is_archived = true", 1, nullptr},
    {"shop changes a loss quantity", "shopA", "update inventory_losses set quantity = 9", 0, "permission denied"},
    {"customer reads a private store", "customer", "select count(*) from private.ratings", 0, "permission denied"},
    // offline book
    {"shop writes into a foreign offline book", "shopA",
     "insert into offline_debts (offline_customer_id, shop_id, amount) values ('{OB}', '{A}', 5)", 0, "row-level security"},
    {"shop writes in a foreign shop's name", "shopA",
     "insert into offline_debts (offline_customer_id, shop_id, amount) values ('{OB}', '{B}', 5)", 0, "row-level security"},
    {"shop writes into its offline book", "shopA",
     "insert into offline_debts (offline_customer_id, shop_id, amount, description) values ('{OA}', '{A}', -5, '')", 1, nullptr},
    {"shop edits a ledger entry", "shopA", "update offline_debts set amount = 1", 0, "permission denied"},
    {"stranger shop deletes an offline customer", "shopB", "delete from offline_customers where shop_id = '{A}'", 0, nullptr},
    {"shop adds an offline customer elsewhere", "shopA",
     "insert into offline_customers (shop_id, name) values ('{B}', 'x')", 0, "row-level security"},
    // logs, requests
    {"shop logs a backend-only entry", "shopA",
     "insert into customer_logs (shop_id, customer_id, type) values ('{A}', '{CUST}', 'credit_disabled')", 0, "row-level security"},
    {"shop logs for a stranger", "shopA",
     "insert into customer_logs (shop_id, customer_id, type) values ('{A}', '{STR}', 'credit_enabled')", 0, "row-level security"},
    {"shop logs a limit change", "shopA",
     "insert into customer_logs (shop_id, customer_id, type, description) values ('{A}', '{CUST}', 'credit_limit_changed', '500 UM')",
     1, nullptr},
    {"shop asks a stranger for a debt", "shopA",
     "insert into debt_requests (shop_id, customer_id, amount) values ('{A}', '{STR}', 5)", 0, "row-level security"},
    {"shop asks in another shop's name", "shopB",
     "insert into debt_requests (shop_id, customer_id, amount) values ('{A}', '{CUST}', 5)", 0, "row-level security"},
    {"shop asks its customer", "shopA",
     "insert into debt_requests (shop_id, customer_id, amount, description) values ('{A}', '{CUST}', 5, null)", 1, nullptr},
    {"shop pre-approves its request", "shopA",
     "insert into debt_requests (shop_id, customer_id, amount, status) values ('{A}', '{CUST}', 5, 'approved')", 0, "permission denied"},
    {"customer answers a closing request", "customer", "update credit_requests set status = 'approved'", 0, nullptr},
    {"shop approves a closing request", "shopA",
     "update credit_requests set status = 'approved', resolved_at = now() where kind = 'close' and status = 'pending'", 1, nullptr},
    {"shop turns a request into an offer", "shopA", "update credit_requests set kind = 'offer'", 0, "permission denied"},
    // notifications
    {"customer reads his notification", "customer", "update notifications set is_read = true", 1, nullptr},
    {"shop deletes the customer's notification", "shopA", "delete from notifications", 0, nullptr},
    {"customer deletes his notification", "customer", "delete from notifications where id = '{NOTE}'", 1, nullptr},
    // expenses
    {"stranger shop edits an expense", "shopB", "update shop_expenses set amount = 1", 0, nullptr},
    {"shop deletes an expense for good", "shopA", "delete from shop_expenses", 0, "permission denied"},
    {"shop deletes an expense softly", "shopA", "update shop_expenses set is_deleted = true, updated_at = now()", 1, nullptr},
    // reports and feedback
    {"customer reports as someone else", "customer",
     "insert into reports (reporter_id, context, reason) values ('{STR}', 'report_shop', 'other')", 0, "row-level security"},
    {"customer leaves a note as someone else", "customer",
     "insert into user_feedback (user_id, message) values ('{STR}', 'x')", 0, "row-level security"},
    {"appeal against a ban already lifted", "customer",
     "insert into user_feedback (user_id, message, kind, ban_history_id) values ('{CUST}', 'x', 'ban_appeal', '{BAN}')",
     0, "unauthorized"},
    // app settings
    {"anon reads the gate settings", "anon", "select * from app_settings", 0, nullptr},
    {"anon reads products", "anon", "select * from products", 0, "permission denied"},
    {"customer changes the gate settings", "customer", "update app_settings set value = '{}'", 0, "permission denied"},
    // storage objects
    {"own profile photo", "customer",
     "insert into storage.objects (bucket_id, name) values ('profile-photos', 'users/{CUST}/profile_1.jpg')", 1, nullptr},
    {"someone else's profile photo", "customer",
     "insert into storage.objects (bucket_id, name) values ('profile-photos', 'users/{STR}/profile_1.jpg')", 0, "row-level security"},
    {"climbing out of the own folder", "customer",
     "insert into storage.objects (bucket_id, name) values ('profile-photos', 'users/{CUST}/../{STR}/x.jpg')", 0, "row-level security"},
    {"own receipt", "customer",
     "insert into storage.objects (bucket_id, name) values ('payment-receipts', 'customers/{CUST}/receipts/1.jpg')", 1, nullptr},
    {"shop expense receipt", "shopA",
     "insert into storage.objects (bucket_id, name) values ('payment-receipts', 'shops/{A}/expenses/1.jpg')", 1, nullptr},
    {"product image of another shop", "shopA",
     "insert into storage.objects (bucket_id, name) values ('product-images', 'shops/{B}/products/x_1.jpg')", 0, "row-level security"},
    {"own product image", "shopA",
     "insert into storage.objects (bucket_id, name) values ('product-images', 'shops/{A}/products/x_1.jpg')", 1, nullptr},
    {"chat image in the own conversation", "customer",
     "insert into storage.objects (bucket_id, name) values ('message-images', '{A}/{CUST}/1.jpg')", 1, nullptr},
    {"chat image in a foreign conversation", "stranger",
     "insert into storage.objects (bucket_id, name) values ('message-images', '{A}/{STR}/1.jpg')", 0, "row-level security"},
    {"chat image path that is not ids", "customer",
     "insert into storage.objects (bucket_id, name) values ('message-images', 'x/{CUST}/1.jpg')", 0, "row-level security"},
    {"unknown bucket", "customer",
     "insert into storage.objects (bucket_id, name) values ('profile-photos2', 'users/{CUST}/1.jpg')", 0, "row-level security"},
};

} // namespace

TEST_F(WorldTest, EachRoleSeesOnlyItsOwnAndRelatedRows)
{
    const char *people[] = {"shopA", "customer", "stranger", "shopB"};
    for (const Visibility &v : kVisibility) {
        const int expected[] = {v.shopA, v.customer, v.stranger, v.shopB};
        for (int i = 0; i < 4; ++i) {
            const Outcome out = as(people[i], QStringLiteral("select count(*) from %1 where %2")
                                                  .arg(QLatin1String(v.table), QLatin1String(v.where)));
            SCOPED_TRACE(std::string(v.table) + " where " + v.where + " as " + people[i]);
            if (expected[i] == kDenied) {
                EXPECT_FALSE(out.ok);
                EXPECT_TRUE(out.error.contains("permission denied")) << out.error.toStdString();
            } else {
                ASSERT_TRUE(out.ok) << out.error.toStdString();
                EXPECT_EQ(out.value().toInt(), expected[i]);
            }
        }
    }
    // Before sign-in only the gate settings are readable.
    EXPECT_EQ(as("anon", "select count(*) from app_settings").value(), "1");
}

TEST_F(WorldTest, WritesAreLimitedToTheCallersRowsAndColumns)
{
    for (const Write &w : kWrites) {
        fresh();
        const Outcome out = as(QLatin1String(w.who), QLatin1String(w.sql));
        SCOPED_TRACE(w.name);
        if (w.error) {
            EXPECT_FALSE(out.ok) << "touched " << out.affected << " rows";
            EXPECT_TRUE(out.error.contains(QLatin1String(w.error))) << out.error.toStdString();
        } else {
            ASSERT_TRUE(out.ok) << out.error.toStdString();
            if (!QByteArray(w.sql).startsWith("select")) {
                EXPECT_EQ(out.affected, w.rows);
            }
        }
    }
}

TEST_F(WorldTest, ACustomerWhoLeftNoLongerSeesTheCatalogueButKeepsHistory)
{
    su("update shop_customers set is_active = false where customer_id = '{CUST}'");
    EXPECT_EQ(as("customer", "select count(*) from products").value(), "0");
    EXPECT_EQ(as("customer", "select count(*) from shop_bank_accounts").value(), "0");
    EXPECT_EQ(as("customer", "select count(*) from shops").value(), "1");
    EXPECT_EQ(as("customer", "select count(*) from orders").value(), "2");
    const Outcome msg = as("customer", "insert into messages (shop_id, customer_id, sender_id, content) "
                                       "values ('{A}', '{CUST}', '{CUST}', 'x')");
    EXPECT_FALSE(msg.ok);
    const Outcome proof = as("customer", "insert into payment_proofs (shop_id, customer_id, type, bank, image_url, amount) "
                                         "values ('{A}', '{CUST}', 'debt', 'sedad', 'u', 5)");
    EXPECT_FALSE(proof.ok);
    // The shop still sees the former customer's public columns.
    EXPECT_EQ(as("shopA", "select name from users where id = '{CUST}'").value(), "Customer");
}

TEST_F(WorldTest, ABannedUserReadsAndAppealsButWritesNothingElse)
{
    su("update users set is_banned = true, banned_at = now() where id = '{CUST}';"
       "insert into ban_history (id, user_id) values ('" + uuidOf(0xb, 8) + "', '{CUST}')");
    const Outcome msg = as("customer", "insert into messages (shop_id, customer_id, sender_id, content) "
                                       "values ('{A}', '{CUST}', '{CUST}', 'x')");
    EXPECT_TRUE(msg.error.contains("account_banned")) << msg.error.toStdString();
    EXPECT_TRUE(as("customer", "update orders set status = 'cancelled' where id = '{O1}'").error.contains("account_banned"));
    EXPECT_TRUE(as("customer", "update users set name = 'x' where id = '{CUST}'").error.contains("account_banned"));
    EXPECT_TRUE(as("customer", "insert into user_feedback (user_id, message) values ('{CUST}', 'x')")
                    .error.contains("account_banned"));

    EXPECT_EQ(as("customer", "update users set last_seen = now(), fcm_token = null where id = '{CUST}'").affected, 1);
    EXPECT_EQ(as("customer", "update notifications set is_read = true").affected, 1);
    EXPECT_EQ(as("customer", "select count(*) from orders").value(), "2");

    const QString appeal = "insert into user_feedback (user_id, message, kind, ban_history_id) "
                           "values ('{CUST}', 'please', 'ban_appeal', '" + uuidOf(0xb, 8) + "')";
    const Outcome first = as("customer", appeal);
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_FALSE(as("customer", appeal).ok) << "one appeal per ban";

    // A ban whose end has passed no longer holds.
    su("update users set banned_until = now() - interval '1 minute' where id = '{CUST}'");
    EXPECT_EQ(as("customer", "update users set name = 'Back' where id = '{CUST}'").affected, 1);
}

TEST_F(WorldTest, AStaffSessionRunsTheShopButCannotChangeItsIdentity)
{
    const QJsonObject staff{{"mode", "staff"}};
    EXPECT_TRUE(as("shopA", "update shops set shop_name = 'X'", staff).error.contains("unauthorized"));
    EXPECT_TRUE(as("shopA", "update shops set photo_url = 'http://x'", staff).error.contains("unauthorized"));
    EXPECT_TRUE(as("shopA", "update users set phone = '+2221' where id = '{A}'", staff).error.contains("unauthorized"));
    EXPECT_EQ(as("shopA", "update shops set is_open = true", staff).affected, 1);
    EXPECT_EQ(as("shopA", "update users set last_seen = now() where id = '{A}'", staff).affected, 1);
    EXPECT_EQ(as("shopA", "update orders set status = 'ready' where id = '{O2}'", staff).affected, 1);
}

TEST_F(WorldTest, FeedbackAndReportsCarryServerSideRolesAndLimits)
{
    ASSERT_TRUE(as("customer", "insert into reports (reporter_id, context, reason, reporter_role, target_role, target_user_id) "
                               "values ('{CUST}', 'report_chat', 'spam', 'shop', 'unknown', '{A}')").ok);
    const Outcome roles = su("select reporter_role, target_role from reports where context = 'report_chat'");
    EXPECT_EQ(roles.value(0, 0), "customer");
    EXPECT_EQ(roles.value(0, 1), "shop");
    const Outcome again = as("customer", "insert into reports (reporter_id, context, reason, target_user_id) "
                                         "values ('{CUST}', 'report_chat', 'spam', '{A}')");
    EXPECT_TRUE(again.error.contains("duplicate_report")) << again.error.toStdString();

    // One note is seeded; two more fit in the day, the fourth does not.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(as("customer", "insert into user_feedback (user_id, user_type, message) values ('{CUST}', 'shop', 'n')").ok);
    EXPECT_EQ(su("select count(*) from user_feedback where user_type = 'customer'").value(), "2");
    EXPECT_TRUE(as("customer", "insert into user_feedback (user_id, message) values ('{CUST}', 'n')")
                    .error.contains("rate_limited"));
}

TEST_F(WorldTest, ABlockedConversationRefusesNewMessages)
{
    su("update conversation_blocks set blocked_until = now() + interval '1 day'");
    const Outcome out = as("customer", "insert into messages (shop_id, customer_id, sender_id, content) "
                                       "values ('{A}', '{CUST}', '{CUST}', 'x')");
    EXPECT_TRUE(out.error.contains("conversation_blocked")) << out.error.toStdString();
    // The block concerns only its own pair: the stranger cannot even see it.
    EXPECT_EQ(as("stranger", "select count(*) from conversation_blocks").value(), "0");
}

TEST_F(WorldTest, TenChatImagesADayPerSenderAndConversation)
{
    su("insert into messages (shop_id, customer_id, sender_id, image_url) "
       "select '{A}', '{CUST}', '{CUST}', 'http://i/' || n from generate_series(1, 10) n");
    const QString image = "insert into messages (shop_id, customer_id, sender_id, image_url) "
                          "values ('{A}', '{CUST}', '%1', 'http://i/x')";
    EXPECT_TRUE(as("customer", image.arg("{CUST}")).error.contains("rate_limited"));
    EXPECT_EQ(as("customer", "insert into messages (shop_id, customer_id, sender_id, content) "
                             "values ('{A}', '{CUST}', '{CUST}', 'text still goes')").affected, 1);
    EXPECT_EQ(as("shopA", image.arg("{A}")).affected, 1) << "the other side has its own count";
    su("update messages set created_at = now() - interval '25 hours' where image_url like 'http://i/%'");
    EXPECT_EQ(as("customer", image.arg("{CUST}")).affected, 1);
}

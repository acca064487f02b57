// Who may read and change which rows, asked through the gateway with each user's session:
// shop A and its customer share one row of every table; shop B and its customer are strangers.
#include "world.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace rulestest;

namespace {

// Negative so that it can never equal a row count: 0 means an answer of 200 with an empty array,
// kDenied a refusal with 403.
constexpr int kDenied = -1; // the role has no right to read the table at all

// One query and the number of rows it returns to each of the four users. The numbers are counts
// over the seeded rows, so a change to the seed can change them.
struct Visibility
{
    const char *query; // table?select=...&filters
    int shopA, customer, stranger, shopB;
};

// A query without a filter returns whatever the policies leave: orders gives 2 to shop A and its
// customer and 0 to the strangers. The users entries show that a tie between the accounts counts,
// not the role: shop A and its customer see each other, the stranger and shop B share a view of
// the stranger, and neither pair sees into the other.
const Visibility kVisibility[] = {
    {"users?select=id&id=eq.{CUST}", 1, 1, 0, 0},
    {"users?select=id,name,phone&id=eq.{A}", 1, 1, 0, 0},
    {"users?select=id&id=eq.{STR}", 0, 0, 1, 1},
    {"shops?select=id&id=eq.{A}", 1, 1, 0, 0},
    {"shop_customers?select=id&shop_id=eq.{A}", 1, 1, 0, 0},
    {"offline_customers?select=id&shop_id=eq.{A}", 1, 0, 0, 0},
    {"offline_debts?select=id", 1, 0, 0, 0},
    {"offline_logs?select=id", 1, 0, 0, 0},
    {"products?select=id&shop_id=eq.{A}", 1, 1, 0, 0},
    {"orders?select=id", 2, 2, 0, 0},
    {"order_items?select=id", 1, 1, 0, 0},
    {"payment_proofs?select=id", 1, 1, 0, 0},
    {"debts?select=id", 1, 1, 0, 0},
    {"debt_requests?select=id", 1, 1, 0, 0},
    {"credit_requests?select=id", 1, 1, 0, 0},
    {"messages?select=id", 1, 1, 0, 0},
    {"notifications?select=id", 0, 1, 0, 0},
    {"shop_expenses?select=id", 1, 0, 0, 0},
    {"inventory_losses?select=id", 1, 0, 0, 0},
    {"reports?select=id", kDenied, kDenied, kDenied, kDenied},
    {"user_feedback?select=id", 0, 1, 0, 0},
    {"ban_history?select=id", 0, 1, 0, 0},
    {"conversation_blocks?select=id", 1, 1, 0, 0},
    {"app_settings?select=key", 1, 1, 1, 1},
    {"customer_logs?select=id", 1, 1, 0, 0},
    {"shop_bank_accounts?select=bank", 1, 1, 0, 0},
};

// A call and what the caller must see: the status, the rows it touched (writes) or returned
// (reads), or the words of its refusal.
struct Call
{
    const char *name;
    // The session the call is made with: shopA, shopB, customer, stranger, or anon for a call
    // without sign-in.
    const char *who;
    const char *method;
    // Without a filter the call aims at the whole table, so the policies alone decide which rows
    // are touched.
    const char *path; // under /rest/v1/
    // Left out of the request for a GET, and empty for a DELETE.
    const char *body;
    int status;
    // Compared when the status is below 300. On a write, a number above 0 also demands that the
    // table has changed.
    int rows;
    // A part of the refusal's message, looked for with contains(); nullptr leaves the message
    // unchecked.
    const char *error;
};

// PostgREST's answer to PostgreSQL error 42501 for a signed-in role, be it a missing grant or a
// failed row-level security check. The same error for anon comes out as 401.
constexpr int kRefused = 403;
// An exception raised in the database, such as order_finalized. Failed check constraints carry the
// same status and stand in the table as a plain 400.
constexpr int kRaised = 400;

// A call can be stopped in three ways, and its entry says which. A missing grant on a table or
// column gives "permission denied". A policy's check on the new row gives "row-level security". A
// policy that hides the old row gives no error at all: a customer's PATCH of credit_limit ends
// with 204 and 0 rows. The status alone would not tell that last case from a write that was done,
// hence the row count.
const Call kCalls[] = {
    // memberships and credit
    {"customer raises own credit limit", "customer", "PATCH", "shop_customers", R"({"credit_limit":100000})",
     204, 0, nullptr},
    {"customer opens own credit", "customer", "PATCH", "shop_customers", R"({"credit_enabled":true})", 204, 0,
     nullptr},
    {"shop sets its customer's credit", "shopA", "PATCH", "shop_customers?customer_id=eq.{CUST}",
     R"({"credit_enabled":true,"credit_limit":500,"credit_expiry":"2030-01-01T00:00:00Z"})", 204, 1, nullptr},
    {"shop sets a negative limit", "shopA", "PATCH", "shop_customers", R"({"credit_limit":-1})", 400, 0,
     "check constraint"},
    {"stranger shop edits A's customer", "shopB", "PATCH", "shop_customers?shop_id=eq.{A}",
     R"({"credit_limit":9})", 204, 0, nullptr},
    {"shop reactivates a membership", "shopA", "PATCH", "shop_customers", R"({"is_active":true})", kRefused,
     0, "permission denied"},
    {"customer joins by insert", "customer", "POST", "shop_customers",
     R"({"shop_id":"{B}","customer_id":"{CUST}","joined_via":"qr"})", kRefused, 0, "permission denied"},
    // messages
    {"customer writes as the shop", "customer", "POST", "messages",
     R"({"shop_id":"{A}","customer_id":"{CUST}","sender_id":"{A}","content":"x"})", kRefused, 0,
     "row-level security"},
    {"stranger writes into another pair", "stranger", "POST", "messages",
     R"({"shop_id":"{A}","customer_id":"{CUST}","sender_id":"{STR}","content":"x"})", kRefused, 0,
     "row-level security"},
    {"stranger writes to a shop he is not member of", "stranger", "POST", "messages",
     R"({"shop_id":"{A}","customer_id":"{STR}","sender_id":"{STR}","content":"x"})", kRefused, 0,
     "row-level security"},
    {"customer writes to his shop", "customer", "POST", "messages",
     R"({"shop_id":"{A}","customer_id":"{CUST}","sender_id":"{CUST}","content":"x"})", 201, 1, nullptr},
    {"shop answers its customer", "shopA", "POST", "messages",
     R"({"shop_id":"{A}","customer_id":"{CUST}","sender_id":"{A}","image_url":"{STORAGE}message-images/{A}/{CUST}/1.jpg"})",
     201, 1, nullptr},
    {"empty message", "customer", "POST", "messages",
     R"({"shop_id":"{A}","customer_id":"{CUST}","sender_id":"{CUST}","content":""})", 400, 0,
     "messages_not_empty"},
    {"sender marks own message read", "customer", "PATCH", "messages",
     R"({"read_at":"2026-01-02T00:00:00Z"})", 204, 0, nullptr},
    {"recipient marks message read", "shopA", "PATCH", "messages?read_at=is.null",
     R"({"read_at":"2026-01-02T00:00:00Z"})", 204, 1, nullptr},
    // payment proofs
    {"customer files a proof for another shop", "customer", "POST", "payment_proofs",
     R"({"shop_id":"{B}","customer_id":"{CUST}","type":"debt","bank":"sedad","image_url":"{STORAGE}payment-receipts/customers/x/r.jpg","amount":5})",
     kRefused, 0, "row-level security"},
    {"customer files a proof for a foreign order", "stranger", "POST", "payment_proofs",
     R"({"shop_id":"{B}","customer_id":"{STR}","order_id":"{O1}","type":"order","bank":"sedad","image_url":"{STORAGE}payment-receipts/customers/x/r.jpg","amount":5})",
     kRefused, 0, "row-level security"},
    {"customer files a confirmed proof", "customer", "POST", "payment_proofs",
     R"({"shop_id":"{A}","customer_id":"{CUST}","type":"debt","bank":"sedad","image_url":"{STORAGE}payment-receipts/customers/x/r.jpg","amount":5,"status":"confirmed"})",
     kRefused, 0, "permission denied"},
    {"customer files a proof", "customer", "POST", "payment_proofs",
     R"({"shop_id":"{A}","customer_id":"{CUST}","order_id":"{O1}","type":"order","bank":"bankily","image_url":"{STORAGE}payment-receipts/customers/x/r.jpg","amount":20})",
     201, 1, nullptr},
    {"unknown bank", "customer", "POST", "payment_proofs",
     R"({"shop_id":"{A}","customer_id":"{CUST}","type":"debt","bank":"mybank","image_url":"{STORAGE}payment-receipts/customers/x/r.jpg","amount":5})",
     400, 0, "check constraint"},
    {"customer confirms own proof", "customer", "PATCH", "payment_proofs", R"({"status":"confirmed"})",
     kRefused, 0, "permission denied"},
    {"customer edits own pending proof", "customer", "PATCH", "payment_proofs", R"({"amount":7})", 204, 1,
     nullptr},
    {"shop edits a proof's amount", "shopA", "PATCH", "payment_proofs", R"({"amount":1})", 204, 0, nullptr},
    {"stranger deletes a proof", "stranger", "DELETE", "payment_proofs?id=eq.{PP}", "", 204, 0, nullptr},
    // orders
    {"customer cancels a pending order", "customer", "PATCH", "orders?id=eq.{O1}",
     R"({"status":"cancelled"})", 204, 1, nullptr},
    {"customer cancels a preparing order", "customer", "PATCH", "orders?id=eq.{O2}",
     R"({"status":"cancelled"})", 204, 0, nullptr},
    {"customer completes an order", "customer", "PATCH", "orders?id=eq.{O1}", R"({"status":"completed"})",
     kRaised, 0, "order_finalized"},
    {"customer lowers the total", "customer", "PATCH", "orders", R"({"total":0})", kRefused, 0,
     "permission denied"},
    {"shop marks a preparing order ready", "shopA", "PATCH", "orders?id=eq.{O2}", R"({"status":"ready"})",
     204, 1, nullptr},
    {"shop marks a pending order ready", "shopA", "PATCH", "orders?id=eq.{O1}", R"({"status":"ready"})", 204,
     0, nullptr},
    {"shop cancels by update", "shopA", "PATCH", "orders?id=eq.{O2}", R"({"status":"cancelled"})", kRaised, 0,
     "order_finalized"},
    {"stranger shop readies A's order", "shopB", "PATCH", "orders", R"({"status":"ready"})", 204, 0, nullptr},
    {"customer inserts an order", "customer", "POST", "orders", R"({"shop_id":"{A}","customer_id":"{CUST}"})",
     kRefused, 0, "permission denied"},
    // accounts
    {"customer changes own role", "customer", "PATCH", "users?id=eq.{CUST}", R"({"role":"shop"})", kRefused,
     0, "permission denied"},
    {"customer lifts own ban", "customer", "PATCH", "users?id=eq.{CUST}", R"({"is_banned":false})", kRefused,
     0, "permission denied"},
    {"customer renames the shop owner", "customer", "PATCH", "users?id=eq.{A}", R"({"name":"x"})", 204, 0,
     nullptr},
    {"customer renames himself", "customer", "PATCH", "users?id=eq.{CUST}", R"({"name":"New","phone":""})",
     204, 1, nullptr},
    {"phone taken by another account", "customer", "PATCH", "users?id=eq.{CUST}",
     R"({"phone":"+22200000001"})", 409, 0, "users_phone_key"},
    {"customer reads whole profiles", "customer", "GET", "users?select=*", "", kRefused, 0,
     "permission denied"},
    {"customer reads A's profile columns", "customer", "GET", "users?select=name,phone&id=eq.{A}", "", 200, 1,
     nullptr},
    // shops and products
    {"shop renames itself", "shopA", "PATCH", "shops", R"({"shop_name":"A2","is_open":true})", 204, 1,
     nullptr},
    {"shop changes its invitation code", "shopA", "PATCH", "shops", R"({"invite_code":"KV-AAAA-AAAA"})",
     kRefused, 0, "permission denied"},
    {"customer renames the shop", "customer", "PATCH", "shops", R"({"shop_name":"x"})", 204, 0, nullptr},
    {"shop adds a product to another shop", "shopA", "POST", "products",
     R"({"id":"{NEW}","shop_id":"{B}","name_ar":"z","name_fr":"z","price":1,"stock":1})", kRefused, 0,
     "row-level security"},
    {"shop forces availability", "shopA", "POST", "products",
     R"({"id":"{NEW}","shop_id":"{A}","name_ar":"z","name_fr":"z","price":1,"stock":0,"is_available":true})",
     kRefused, 0, "permission denied"},
    {"shop adds a product", "shopA", "POST", "products",
     R"({"id":"{NEW}","shop_id":"{A}","name_ar":"z","name_fr":"z","price":1,"stock":1})", 201, 1, nullptr},
    {"stranger shop edits a product", "shopB", "PATCH", "products?shop_id=eq.{A}", R"({"price":0})", 204, 0,
     nullptr},
    {"stranger shop deletes a product", "shopB", "DELETE", "products?shop_id=eq.{A}", "", 204, 0, nullptr},
    {"customer edits a product", "customer", "PATCH", "products", R"({"price":0})", 204, 0, nullptr},
    // backend-only tables
    {"customer writes a notification", "customer", "POST", "notifications",
     R"({"user_id":"{A}","type":"security"})", kRefused, 0, "permission denied"},
    {"customer writes off a debt", "customer", "POST", "debts",
     R"({"customer_id":"{CUST}","shop_id":"{A}","amount":-10})", kRefused, 0, "permission denied"},
    {"shop writes a debt directly", "shopA", "POST", "debts",
     R"({"customer_id":"{CUST}","shop_id":"{A}","amount":10})", kRefused, 0, "permission denied"},
    {"shop records a loss directly", "shopA", "POST", "inventory_losses",
     R"({"shop_id":"{A}","product_name":"p","quantity":1,"reason":"x"})", kRefused, 0, "permission denied"},
    {"shop archives a loss", "shopA", "PATCH", "inventory_losses", R"({"is_archived":true})", 204, 1,
     nullptr},
    {"shop changes a loss quantity", "shopA", "PATCH", "inventory_losses", R"({"quantity":9})", kRefused, 0,
     "permission denied"},
    // offline book
    {"shop writes into a foreign offline book", "shopA", "POST", "offline_debts",
     R"({"offline_customer_id":"{OB}","shop_id":"{A}","amount":5})", kRefused, 0, "row-level security"},
    {"shop writes in a foreign shop's name", "shopA", "POST", "offline_debts",
     R"({"offline_customer_id":"{OB}","shop_id":"{B}","amount":5})", kRefused, 0, "row-level security"},
    {"shop writes into its offline book", "shopA", "POST", "offline_debts",
     R"({"offline_customer_id":"{OA}","shop_id":"{A}","amount":-5,"description":""})", 201, 1, nullptr},
    {"shop edits a ledger entry", "shopA", "PATCH", "offline_debts", R"({"amount":1})", kRefused, 0,
     "permission denied"},
    {"stranger shop deletes an offline customer", "shopB", "DELETE", "offline_customers?shop_id=eq.{A}", "",
     204, 0, nullptr},
    {"shop adds an offline customer elsewhere", "shopA", "POST", "offline_customers",
     R"({"shop_id":"{B}","name":"x"})", kRefused, 0, "row-level security"},
    // logs, requests
    {"shop logs a backend-only entry", "shopA", "POST", "customer_logs",
     R"({"shop_id":"{A}","customer_id":"{CUST}","type":"credit_disabled"})", kRefused, 0,
     "row-level security"},
    {"shop logs for a stranger", "shopA", "POST", "customer_logs",
     R"({"shop_id":"{A}","customer_id":"{STR}","type":"credit_enabled"})", kRefused, 0, "row-level security"},
    {"shop logs a limit change", "shopA", "POST", "customer_logs",
     R"({"shop_id":"{A}","customer_id":"{CUST}","type":"credit_limit_changed","description":"500 UM"})", 201,
     1, nullptr},
    {"shop asks a stranger for a debt", "shopA", "POST", "debt_requests",
     R"({"shop_id":"{A}","customer_id":"{STR}","amount":5})", kRefused, 0, "row-level security"},
    {"shop asks in another shop's name", "shopB", "POST", "debt_requests",
     R"({"shop_id":"{A}","customer_id":"{CUST}","amount":5})", kRefused, 0, "row-level security"},
    {"shop asks its customer", "shopA", "POST", "debt_requests",
     R"({"shop_id":"{A}","customer_id":"{CUST}","amount":5,"description":null})", 201, 1, nullptr},
    {"shop pre-approves its request", "shopA", "POST", "debt_requests",
     R"({"shop_id":"{A}","customer_id":"{CUST}","amount":5,"status":"approved"})", kRefused, 0,
     "permission denied"},
    {"customer answers a closing request", "customer", "PATCH", "credit_requests", R"({"status":"approved"})",
     204, 0, nullptr},
    {"shop approves a closing request", "shopA", "PATCH", "credit_requests?kind=eq.close&status=eq.pending",
     R"({"status":"approved","resolved_at":"2026-01-02T00:00:00Z"})", 204, 1, nullptr},
    {"shop turns a request into an offer", "shopA", "PATCH", "credit_requests", R"({"kind":"offer"})",
     kRefused, 0, "permission denied"},
    // notifications
    {"customer reads his notification", "customer", "PATCH", "notifications", R"({"is_read":true})", 204, 1,
     nullptr},
    {"shop deletes the customer's notification", "shopA", "DELETE", "notifications?id=eq.{NOTE}", "", 204, 0,
     nullptr},
    {"customer deletes his notification", "customer", "DELETE", "notifications?id=eq.{NOTE}", "", 204, 1,
     nullptr},
    // expenses
    {"stranger shop edits an expense", "shopB", "PATCH", "shop_expenses", R"({"amount":1})", 204, 0, nullptr},
    {"shop deletes an expense for good", "shopA", "DELETE", "shop_expenses?id=eq.{EXP}", "", kRefused, 0,
     "permission denied"},
    {"shop deletes an expense softly", "shopA", "PATCH", "shop_expenses",
     R"({"is_deleted":true,"updated_at":"2026-01-02T00:00:00Z"})", 204, 1, nullptr},
    // reports and feedback
    {"customer reports as someone else", "customer", "POST", "reports",
     R"({"reporter_id":"{STR}","context":"report_shop","reason":"other"})", kRefused, 0,
     "row-level security"},
    {"customer leaves a note as someone else", "customer", "POST", "user_feedback",
     R"({"user_id":"{STR}","message":"x"})", kRefused, 0, "row-level security"},
    {"appeal against a ban already lifted", "customer", "POST", "user_feedback",
     R"({"user_id":"{CUST}","message":"x","kind":"ban_appeal","ban_history_id":"{BAN}"})", kRaised, 0,
     "unauthorized"},
    // app settings: the gate settings are the one thing readable before sign-in
    {"anon reads the gate settings", "anon", "GET", "app_settings?select=key,value", "", 200, 1, nullptr},
    {"anon reads products", "anon", "GET", "products?select=id", "", 401, 0, "permission denied"},
    {"anon writes a message", "anon", "POST", "messages",
     R"({"shop_id":"{A}","customer_id":"{CUST}","sender_id":"{CUST}","content":"x"})", 401, 0, nullptr},
    {"customer changes the gate settings", "customer", "PATCH", "app_settings", R"({"value":{}})", kRefused,
     0, "permission denied"},
};

// Cuts the query string off: "orders?id=eq.{O1}" gives "orders", and a path without '?' comes back
// whole. It expects the path without the /rest/v1/ prefix, as kCalls holds it.
QString tableOf(const char *path)
{
    return QString::fromLatin1(path).section(QLatin1Char('?'), 0, 0);
}

} // namespace

// Asks each query of kVisibility as each of the four users. These are reads, so they all run on
// one seeded world with no reset in between.
TEST_F(WorldTest, EachRoleSeesOnlyItsOwnAndRelatedRows)
{
    // Keep this order in step with expected[] below: the index picks the user here and his count
    // there.
    const char *people[] = {"shopA", "customer", "stranger", "shopB"};
    for (const Visibility &v : kVisibility) {
        const int expected[] = {v.shopA, v.customer, v.stranger, v.shopB};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(std::string(v.query) + " as " + people[i]);
            const Reply r =
                rest(QLatin1String(people[i]), "GET", QStringLiteral("/rest/v1/") + QLatin1String(v.query));
            // A table without a grant must fail with 42501 and not come back empty: an empty list
            // would mean that the role may read the table and a policy hid the rows.
            if (expected[i] == kDenied) {
                EXPECT_EQ(r.status, 403) << r.body.constData();
                EXPECT_EQ(r.json()["code"].toString(), "42501");
            } else {
                // ASSERT ends the test at the first wrong status. The body of an error is an
                // object, and the size of 0 it gives as an array would pass for an expected 0.
                ASSERT_EQ(r.status, 200) << r.body.constData();
                EXPECT_EQ(r.json().array().size(), expected[i]) << r.body.constData();
            }
        }
    }
}

// Checks each entry of kCalls twice: by what the gateway answered, and by the fingerprint of the
// target table before and after the call.
TEST_F(WorldTest, CallsAreLimitedToTheCallersRowsAndColumns)
{
    for (const Call &c : kCalls) {
        SCOPED_TRACE(c.name);
        // Entries share rows and ids: {O1} is cancelled in one and completed in the next but one,
        // and {NEW} is inserted by several. The expected counts hold for the seeded state, so no
        // entry may see what an earlier one wrote.
        fresh();
        const QString table = tableOf(c.path);
        const QString before = fingerprint(table);
        const QString path = QStringLiteral("/rest/v1/") + QLatin1String(c.path);
        const bool read = QByteArray(c.method) == "GET";
        // A read goes through rest() with -1 as a filler for the touched rows, and its count is
        // taken from the returned array below. A write brings its count from write().
        const Written w = read ? Written{rest(QLatin1String(c.who), "GET", path), -1}
                               : write(QLatin1String(c.who), c.method, path, QString::fromUtf8(c.body));
        EXPECT_EQ(w.reply.status, c.status) << w.reply.body.constData();
        if (c.error) {
            EXPECT_TRUE(w.message().contains(QLatin1String(c.error))) << w.reply.body.constData();
        }
        // For a refused call the count is not compared; there the unchanged fingerprint below is
        // the proof.
        if (w.reply.status < 300) {
            EXPECT_EQ(read ? int(w.reply.json().array().size()) : w.rows, c.rows) << w.reply.body.constData();
        }
        // What the database holds afterwards: changed exactly when the call touched rows.
        if (c.rows > 0 && !read) {
            // An accepted write has to send a value that differs from the stored one. An entry
            // that sets a column to what it already holds would touch a row, leave the fingerprint
            // as it was and fail here.
            EXPECT_NE(fingerprint(table), before);
        } else {
            // Covers reads, refusals and the silent case, a 204 that touched 0 rows, where the
            // unchanged table backs up the count.
            EXPECT_EQ(fingerprint(table), before);
        }
    }
}

// Follows two refusals of kCalls into the database and then shows the permitted way: the column
// the customer could not change is written by the shop and read back by the customer.
TEST_F(WorldTest, ACustomerCannotRaiseHisCreditOrWriteAsAnotherSender)
{
    // Whatever the body says, the limit and the sender stay what the shop and the session make them.
    write("customer", "PATCH", "/rest/v1/shop_customers?customer_id=eq.{CUST}", R"({"credit_limit":100000})");
    // The answer to the PATCH above is not looked at, since a policy that hides the row lets it
    // end without an error. What counts is the stored limit, still 0.
    EXPECT_EQ(
        one("select credit_limit::float8 as l from shop_customers where customer_id = '{CUST}'").toDouble(),
        0.0);
    const Written asShop =
        write("customer", "POST", "/rest/v1/messages",
              R"({"shop_id":"{A}","customer_id":"{CUST}","sender_id":"{A}","content":"from the shop"})");
    EXPECT_EQ(asShop.reply.status, 403);
    // Searched by content, because the seed already holds a message of this conversation.
    EXPECT_EQ(one("select count(*) as n from messages where content = 'from the shop'"), "0");
    // The shop's own change goes through and is what both sides then read.
    ASSERT_EQ(
        write("shopA", "PATCH", "/rest/v1/shop_customers?customer_id=eq.{CUST}", R"({"credit_limit":500})")
            .rows,
        1);
    // No filter: the customer's own membership is the single row that reaches him, now with the
    // shop's 500 and not the 100000 he sent.
    const Reply mine = rest("customer", "GET", "/rest/v1/shop_customers?select=credit_limit");
    ASSERT_EQ(mine.json().array().size(), 1);
    EXPECT_EQ(mine.json().array().at(0)["credit_limit"].toDouble(), 500.0);
}

// Checks the private schema from three sides: asked for by name, asked for as if its tables were
// public, and in the grants themselves.
TEST_F(WorldTest, PrivateStoresAreOutOfTheApiRolesReach)
{
    for (const char *store : {"user_secrets", "email_codes", "rate_counters", "ratings", "support_requests",
                              "account_deletions", "notify_types"}) {
        SCOPED_TRACE(store);
        // Accept-Profile picks the schema PostgREST reads from; one that it is not set up to
        // expose is answered with 406.
        const Reply r = rest("customer", "GET", QStringLiteral("/rest/v1/%1").arg(QLatin1String(store)), {},
                             {{"Accept-Profile", "private"}});
        EXPECT_EQ(r.status, 406) << r.body.constData();
        // Without the header the default schema is searched, and no table of that name is found
        // there.
        EXPECT_EQ(rest("customer", "GET", QStringLiteral("/rest/v1/%1").arg(QLatin1String(store))).status,
                  404);
    }
    // The grants are a second barrier: even if the schema were exposed, anon and authenticated
    // would hold no table right of their own in it.
    EXPECT_EQ(one("select count(*) as n from information_schema.table_privileges "
                  "where table_schema = 'private' and grantee in ('anon', 'authenticated')"),
              "0");
}

// Leaving is a flag on the membership, not a deletion: the row stays with is_active false, and
// what the customer may read splits along it.
TEST_F(WorldTest, ACustomerWhoLeftNoLongerSeesTheCatalogueButKeepsHistory)
{
    su("update shop_customers set is_active = false where customer_id = '{CUST}'");
    // An active member sees one product and one bank account, as kVisibility has it.
    EXPECT_EQ(count("customer", "/rest/v1/products?select=id"), 0);
    EXPECT_EQ(count("customer", "/rest/v1/shop_bank_accounts?select=bank"), 0);
    // The shop and both orders stay readable, in the same numbers as for an active member.
    EXPECT_EQ(count("customer", "/rest/v1/shops?select=id"), 1);
    EXPECT_EQ(count("customer", "/rest/v1/orders?select=id"), 2);
    // The message is the very body that kCalls expects to be stored for an active member, so the
    // ended membership is what refuses it here.
    const struct
    {
        const char *table, *body;
    } writes[] = {
        {"messages", R"({"shop_id":"{A}","customer_id":"{CUST}","sender_id":"{CUST}","content":"x"})"},
        {"payment_proofs",
         R"({"shop_id":"{A}","customer_id":"{CUST}","type":"debt","bank":"sedad","image_url":"{STORAGE}payment-receipts/customers/x/r.jpg","amount":5})"},
    };
    for (const auto &w : writes) {
        SCOPED_TRACE(w.table);
        const QString before = fingerprint(QLatin1String(w.table));
        // 403 and not a 204 with 0 rows: an INSERT has no old row that a policy could hide, so a
        // failed check on the new one is reported as an error.
        EXPECT_EQ(write("customer", "POST", QStringLiteral("/rest/v1/") + QLatin1String(w.table),
                        QLatin1String(w.body))
                      .reply.status,
                  403);
        EXPECT_EQ(fingerprint(QLatin1String(w.table)), before);
    }
    // The shop still sees the former customer's public columns.
    const Reply r = rest("shopA", "GET", "/rest/v1/users?select=name&id=eq.{CUST}");
    // The exact body is compared, so an extra column or a second row would fail as well.
    EXPECT_EQ(compact(r.body), R"([{"name":"Customer"}])");
}

// Walks one ban from start to end in a single world: ordinary writes fail, reading and a few small
// writes pass, one appeal is taken, and once the ban's end has passed a rename works again.
TEST_F(WorldTest, ABannedUserReadsAndAppealsButWritesNothingElse)
{
    // Chosen here and not by the database, so that the appeal further down can name this ban.
    const QString banId = uuidOf(0xb, 8);
    su("update users set is_banned = true, banned_at = now() where id = '{CUST}'");
    // The appeal needs a ban that still runs: kCalls has one against the seeded {BAN}, already
    // lifted, refused as unauthorized.
    su("insert into ban_history (id, user_id) values ($1, '{CUST}')", {banId});
    // Calls like the first three are accepted from the same customer in kCalls, so the ban is what
    // stops them here.
    const struct
    {
        const char *method, *path, *body;
    } refused[] = {
        {"POST", "messages",
         R"({"shop_id":"{A}","customer_id":"{CUST}","sender_id":"{CUST}","content":"x"})"},
        {"PATCH", "orders?id=eq.{O1}", R"({"status":"cancelled"})"},
        {"PATCH", "users?id=eq.{CUST}", R"({"name":"x"})"},
        {"POST", "user_feedback", R"({"user_id":"{CUST}","message":"x"})"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.path);
        const QString table = tableOf(c.path);
        const QString before = fingerprint(table);
        const Written w = write("customer", c.method, QStringLiteral("/rest/v1/") + QLatin1String(c.path),
                                QLatin1String(c.body));
        // The ban is raised as an exception with a word of its own, which tells it from the 403 of
        // a missing right or a failed policy.
        EXPECT_EQ(w.reply.status, 400);
        EXPECT_EQ(w.message(), "account_banned") << w.reply.body.constData();
        EXPECT_EQ(fingerprint(table), before);
    }

    // This is the same users row whose name was refused above: the columns that change decide, and
    // last_seen and fcm_token may still be written during a ban.
    EXPECT_EQ(write("customer", "PATCH", "/rest/v1/users?id=eq.{CUST}",
                    R"({"last_seen":"2026-01-02T00:00:00Z","fcm_token":null})")
                  .rows,
              1);
    EXPECT_EQ(write("customer", "PATCH", "/rest/v1/notifications", R"({"is_read":true})").rows, 1);
    EXPECT_EQ(count("customer", "/rest/v1/orders?select=id"), 2);

    const QString appeal =
        QStringLiteral(R"({"user_id":"{CUST}","message":"please","kind":"ban_appeal","ban_history_id":"%1"})")
            .arg(banId);
    // ASSERT, because the refusal of a second appeal proves nothing unless the first was stored.
    const Written first = write("customer", "POST", "/rest/v1/user_feedback", appeal);
    ASSERT_EQ(first.reply.status, 201) << first.reply.body.constData();
    // The exact status of the second appeal is left open; the count after it proves that a single
    // one is stored.
    EXPECT_GE(write("customer", "POST", "/rest/v1/user_feedback", appeal).reply.status, 400)
        << "one appeal per ban";
    EXPECT_EQ(one("select count(*) as n from user_feedback where kind = 'ban_appeal'"), "1");

    // A ban whose end has passed no longer holds.
    su("update users set banned_until = now() - interval '1 minute' where id = '{CUST}'");
    // is_banned is still true at this point: the end time, one minute in the past, is what lets
    // the rename through.
    EXPECT_EQ(write("customer", "PATCH", "/rest/v1/users?id=eq.{CUST}", R"({"name":"Back"})").rows, 1);
    EXPECT_EQ(one("select name from users where id = '{CUST}'"), "Back");
}

// Separates refused from allowed by column and not by row: shop_name and photo_url are closed
// while is_open is open on the same shops row, and so it goes for phone and last_seen on the
// owner's users row.
TEST_F(WorldTest, AStaffSessionRunsTheShopButCannotChangeItsIdentity)
{
    const struct
    {
        const char *path, *body;
        // True expects 204, one row and a changed table; false expects 400, "unauthorized" and an
        // unchanged one.
        bool allowed;
    } cases[] = {
        {"shops", R"({"shop_name":"X"})", false},
        {"shops", R"({"photo_url":"{STORAGE}profile-photos/shops/{A}/x.jpg"})", false},
        {"users?id=eq.{A}", R"({"phone":"+2221"})", false},
        {"shops", R"({"is_open":true})", true},
        {"users?id=eq.{A}", R"({"last_seen":"2026-01-02T00:00:00Z"})", true},
        {"orders?id=eq.{O2}", R"({"status":"ready"})", true},
    };
    for (const auto &c : cases) {
        // Paths repeat among the cases, so the body is part of the trace.
        SCOPED_TRACE(std::string(c.path) + " " + c.body);
        const QString table = tableOf(c.path);
        // There is no reset between cases: the allowed writes pile up, and each is measured
        // against the state just before it.
        const QString before = fingerprint(table);
        const Written w = write("staffA", "PATCH", QStringLiteral("/rest/v1/") + QLatin1String(c.path),
                                QLatin1String(c.body));
        if (c.allowed) {
            EXPECT_EQ(w.reply.status, 204) << w.reply.body.constData();
            EXPECT_EQ(w.rows, 1);
            EXPECT_NE(fingerprint(table), before);
        } else {
            // An error and not a 204 with 0 rows: staff can reach the row, as the allowed cases
            // show, and it is the change that is turned down.
            EXPECT_EQ(w.reply.status, 400);
            EXPECT_EQ(w.message(), "unauthorized") << w.reply.body.constData();
            EXPECT_EQ(fingerprint(table), before);
        }
    }
    // The owner's own session may rename the shop.
    EXPECT_EQ(write("shopA", "PATCH", "/rest/v1/shops", R"({"shop_name":"Owner's"})").rows, 1);
}

// Sends made-up roles and checks what was stored, then runs into two limits: a repeated report on
// the same target, and the number of notes in a day. Both parts share one world.
TEST_F(WorldTest, FeedbackAndReportsCarryServerSideRolesAndLimits)
{
    // The body claims that the customer is a shop and that the role of {A} is unknown. Both differ
    // from the truth, so a stored copy of either claim would show.
    const Written report = write("customer", "POST", "/rest/v1/reports",
                                 R"({"reporter_id":"{CUST}","context":"report_chat","reason":"spam",)"
                                 R"("reporter_role":"shop","target_role":"unknown","target_user_id":"{A}"})");
    ASSERT_EQ(report.reply.status, 201) << report.reply.body.constData();
    // Read through su(), since no user in kVisibility may read reports.
    const QJsonArray roles =
        su("select reporter_role, target_role from reports where context = 'report_chat'");
    ASSERT_EQ(roles.size(), 1);
    EXPECT_EQ(roles.at(0)["reporter_role"].toString(), "customer");
    EXPECT_EQ(roles.at(0)["target_role"].toString(), "shop");
    // Same reporter, context, reason and target, this time without the roles: the duplicate is
    // recognised without them.
    const Written again =
        write("customer", "POST", "/rest/v1/reports",
              R"({"reporter_id":"{CUST}","context":"report_chat","reason":"spam","target_user_id":"{A}"})");
    EXPECT_EQ(again.reply.status, 400);
    EXPECT_EQ(again.message(), "duplicate_report") << again.reply.body.constData();
    EXPECT_EQ(one("select count(*) as n from reports where context = 'report_chat'"), "1");

    // One note is seeded; two more fit in the day, the fourth does not.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(write("customer", "POST", "/rest/v1/user_feedback",
                        R"({"user_id":"{CUST}","user_type":"shop","message":"n"})")
                      .reply.status,
                  201);
    // Both notes were sent with user_type "shop" and are stored as "customer", the sender's real
    // role.
    EXPECT_EQ(one("select count(*) as n from user_feedback where user_type = 'customer'"), "2");
    // 1 seeded and 2 accepted make 3 in the day; this one would be the fourth, and the total below
    // stays at 3.
    const Written fourth =
        write("customer", "POST", "/rest/v1/user_feedback", R"({"user_id":"{CUST}","message":"n"})");
    EXPECT_EQ(fourth.reply.status, 400);
    EXPECT_EQ(fourth.message(), "rate_limited") << fourth.reply.body.constData();
    EXPECT_EQ(one("select count(*) as n from user_feedback"), "3");
}

TEST_F(WorldTest, ABlockedConversationRefusesNewMessages)
{
    // The seeded block does not hold, since the same message passes in kCalls; moving its end into
    // the future is all it takes to close the conversation.
    su("update conversation_blocks set blocked_until = now() + interval '1 day'");
    const Written w = write("customer", "POST", "/rest/v1/messages",
                            R"({"shop_id":"{A}","customer_id":"{CUST}","sender_id":"{CUST}","content":"x"})");
    EXPECT_EQ(w.reply.status, 400);
    EXPECT_EQ(w.message(), "conversation_blocked") << w.reply.body.constData();
    // The one left is the seeded message.
    EXPECT_EQ(one("select count(*) as n from messages"), "1");
    // The block concerns only its own pair: the stranger cannot even see it.
    EXPECT_EQ(count("stranger", "/rest/v1/conversation_blocks?select=id"), 0);
}

// Takes the sender to the limit with rows written straight into the table, then tries each way on:
// another image, a text, an image from the other side, and an image once the ten are more than a
// day old.
TEST_F(WorldTest, TenChatImagesADayPerSenderAndConversation)
{
    su("insert into messages (shop_id, customer_id, sender_id, image_url) "
       "select '{A}', '{CUST}', '{CUST}', 'http://i/' || n from generate_series(1, 10) n");
    const QString image = QStringLiteral(
        R"({"shop_id":"{A}","customer_id":"{CUST}","sender_id":"%1","image_url":"{STORAGE}message-images/x.jpg"})");
    const Written eleventh = write("customer", "POST", "/rest/v1/messages", image.arg("{CUST}"));
    EXPECT_EQ(eleventh.reply.status, 400);
    EXPECT_EQ(eleventh.message(), "rate_limited") << eleventh.reply.body.constData();
    // The full image count does not hold back a message without an image.
    EXPECT_EQ(
        write("customer", "POST", "/rest/v1/messages",
              R"({"shop_id":"{A}","customer_id":"{CUST}","sender_id":"{CUST}","content":"text still goes"})")
            .rows,
        1);
    // Were the count kept per conversation and not per sender, the customer's ten would refuse
    // this one.
    EXPECT_EQ(write("shopA", "POST", "/rest/v1/messages", image.arg("{A}")).rows, 1)
        << "the other side has its own count";
    // The pattern ages the ten marked rows and leaves the shop's image where it is. At 25 hours
    // they lie outside the day, so the customer may send an image again.
    su("update messages set created_at = now() - interval '25 hours' where image_url like 'http://i/%'");
    EXPECT_EQ(write("customer", "POST", "/rest/v1/messages", image.arg("{CUST}")).rows, 1);
    // One from the shop and one from the customer; the refused eleventh carried the same address
    // and would have made it three.
    EXPECT_EQ(one("select count(*) as n from messages where image_url = '{STORAGE}message-images/x.jpg'"), "2");
}

// Checks both the answer and the stored object of each upload. What decides is the folder: the
// caller's own id under users/, customers/ or shops/, and for chat images the two ids of a
// conversation he belongs to.
TEST_F(WorldTest, UploadsGoOnlyUnderTheCallersOwnFolders)
{
    const struct
    {
        // In the climbing case %2E%2E is ".." percent-encoded: resolved, the path would leave
        // users/{CUST} and end in the folder of {STR}.
        const char *name, *who, *bucket, *path;
        bool stored;
    } cases[] = {
        {"own profile photo", "customer", "profile-photos", "users/{CUST}/profile_1.jpg", true},
        {"someone else's profile photo", "customer", "profile-photos", "users/{STR}/profile_1.jpg", false},
        {"climbing out of the own folder", "customer", "profile-photos", "users/{CUST}/%2E%2E/{STR}/x.jpg",
         false},
        {"own receipt", "customer", "payment-receipts", "customers/{CUST}/receipts/1.jpg", true},
        {"shop expense receipt", "shopA", "payment-receipts", "shops/{A}/expenses/1.jpg", true},
        {"product image of another shop", "shopA", "product-images", "shops/{B}/products/x_1.jpg", false},
        {"own product image", "shopA", "product-images", "shops/{A}/products/x_1.jpg", true},
        {"chat image in the own conversation", "customer", "message-images", "{A}/{CUST}/1.jpg", true},
        {"chat image in a foreign conversation", "stranger", "message-images", "{A}/{STR}/1.jpg", false},
        {"chat image path that is not ids", "customer", "message-images", "x/{CUST}/1.jpg", false},
        {"unknown bucket", "customer", "profile-photos2", "users/{CUST}/1.jpg", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The number of stored objects must come out as exactly 0 or 1, so an object left by the
        // case before would spoil the count.
        fresh();
        // The body only starts like a WebP file, with RIFF, four bytes and WEBP, and the header
        // names the matching type. It is the same in all cases, so bucket, path and caller make
        // the difference.
        const Reply r = rest(
            QLatin1String(c.who), "POST",
            QStringLiteral("/storage/v1/object/%1/%2").arg(QLatin1String(c.bucket), QLatin1String(c.path)),
            QStringLiteral("RIFF0000WEBP not much of a picture"), {{"Content-Type", "image/webp"}});
        // Both sides are booleans: an accepted upload must answer exactly 200, while a refused one
        // may have any other status, which is printed on failure.
        EXPECT_EQ(r.status == 200, c.stored) << r.status << " " << r.body.constData();
        EXPECT_EQ(one("select count(*) as n from storage.objects"), c.stored ? "1" : "0");
        if (c.stored) {
            // The object is named by its path without the bucket, with the placeholders filled in.
            EXPECT_EQ(one("select name from storage.objects"), fill(QLatin1String(c.path)));
            // The request names no owner; the stored one is the user whose session sent it.
            EXPECT_EQ(one("select owner::text from storage.objects"), idOf(QLatin1String(c.who)));
        }
    }
}

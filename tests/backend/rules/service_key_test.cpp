// The service key (server-side code and administration) writes every table it is granted: a row
// inserted, changed and deleted in each, through the real gateway, with the key alone. The list of
// tables is checked against the catalogue, so a table the key may write cannot go untested.
#include "world.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

using namespace rulestest;

namespace {

// One table's round trip: row is posted, change is patched onto what filter names, check must then
// read after, and filter deletes it. The texts hold placeholders that ServiceKey::fill() replaces
// at the time of use. The order of entries matters, since rows are made from first to last and
// removed from last to first; a row that depends on another belongs below it.
struct TableWrite
{
    const char *table;
    const char *row;    // inserted
    // Must match exactly one row, as the test expects a count of 1. It is also rewritten into an
    // SQL condition after the delete, so keep to column=eq.value terms joined by &, with no quotes
    // or further & in the values.
    const char *filter; // names the inserted row
    const char *change; // a PATCH of it
    // Pick a column that change alters, so that the inserted value cannot pass for the changed
    // one: the debts row goes in with amount 4, is patched to 4.5 and must read "4.5".
    const char *check;  // a query reading the changed row back, as text
    const char *after;  // what it reads
};

// {SVC}: the id of each inserted row; {SVCUSER}: an account the key creates.
const TableWrite kWrites[] = {
    {"users", R"({"id":"{SVCUSER}","username":"svc_shop","role":"shop","name":"Svc"})", "id=eq.{SVCUSER}",
     R"({"name":"Service"})", "select name from users where id = '{SVCUSER}'", "Service"},
    {"shops", R"({"id":"{SVCUSER}","shop_name":"Svc"})", "id=eq.{SVCUSER}", R"({"is_open":true})",
     "select is_open::text || ' ' || (invite_code ~ '^KV-') from shops where id = '{SVCUSER}'", "true true"},
    {"app_settings", R"({"key":"svc","value":{"a":1}})", "key=eq.svc", R"({"value":{"a":2}})",
     "select value::text from app_settings where key = 'svc'", R"({"a": 2})"},
    {"ban_history", R"({"id":"{SVC}","user_id":"{CUST}","reason":"r"})", "id=eq.{SVC}",
     R"({"lifted_at":"2026-01-02T00:00:00Z"})",
     "select lifted_at is not null from ban_history where id = '{SVC}'", "true"},
    {"conversation_blocks", R"({"id":"{SVC}","shop_id":"{B}","customer_id":"{STR}"})", "id=eq.{SVC}",
     R"({"blocked_until":"2026-01-02T00:00:00Z"})",
     "select blocked_until is not null from conversation_blocks where id = '{SVC}'", "true"},
    {"credit_requests",
     R"({"id":"{SVC}","shop_id":"{B}","customer_id":"{STR}","kind":"offer","offer_limit":50})", "id=eq.{SVC}",
     R"({"status":"approved"})", "select status from credit_requests where id = '{SVC}'", "approved"},
    {"customer_logs", R"({"id":"{SVC}","shop_id":"{A}","customer_id":"{CUST}","type":"credit_enabled"})",
     "id=eq.{SVC}", R"({"description":"svc"})", "select description from customer_logs where id = '{SVC}'",
     "svc"},
    {"debt_requests", R"({"id":"{SVC}","shop_id":"{A}","customer_id":"{CUST}","amount":3})", "id=eq.{SVC}",
     R"({"status":"approved"})", "select status from debt_requests where id = '{SVC}'", "approved"},
    {"debts",
     R"({"id":"{SVC}","shop_id":"{A}","customer_id":"{CUST}","amount":4,"description":"manual_debt"})",
     "id=eq.{SVC}", R"({"amount":4.5})", "select amount::text from debts where id = '{SVC}'", "4.5"},
    {"inventory_losses",
     R"({"id":"{SVC}","shop_id":"{A}","product_id":"{PA}","product_name":"p","quantity":1,"reason":"damage"})",
     "id=eq.{SVC}", R"({"is_archived":true})",
     "select is_archived::text from inventory_losses where id = '{SVC}'", "true"},
    {"messages", R"({"id":"{SVC}","shop_id":"{A}","customer_id":"{CUST}","sender_id":"{A}","content":"svc"})",
     "id=eq.{SVC}", R"({"read_at":"2026-01-02T00:00:00Z"})",
     "select read_at is not null from messages where id = '{SVC}'", "true"},
    {"notifications", R"({"id":"{SVC}","user_id":"{CUST}","type":"general","title":"t"})", "id=eq.{SVC}",
     R"({"is_read":true})", "select is_read::text from notifications where id = '{SVC}'", "true"},
    {"offline_customers", R"({"id":"{SVC}","shop_id":"{A}","name":"Svc"})", "id=eq.{SVC}",
     R"({"phone":"22 11 00 99"})", "select phone from offline_customers where id = '{SVC}'", "22 11 00 99"},
    {"offline_debts", R"({"id":"{SVC}","offline_customer_id":"{OA}","shop_id":"{A}","amount":2})",
     "id=eq.{SVC}", R"({"description":"svc"})", "select description from offline_debts where id = '{SVC}'",
     "svc"},
    {"offline_logs", R"({"id":"{SVC}","offline_customer_id":"{OA}","shop_id":"{A}","type":"credit_enabled"})",
     "id=eq.{SVC}", R"({"type":"credit_disabled"})", "select type from offline_logs where id = '{SVC}'",
     "credit_disabled"},
    {"orders", R"({"id":"{SVC}","shop_id":"{A}","customer_id":"{CUST}","status":"pending","total":5})",
     "id=eq.{SVC}", R"({"status":"preparing"})", "select status from orders where id = '{SVC}'", "preparing"},
    {"order_items",
     R"({"id":"{SVC}","order_id":"{O2}","product_id":"{PA}","product_name_ar":"p","product_name_fr":"p",)"
     R"("unit_type":"par_unite","quantity":1,"unit_price":10,"subtotal":10})",
     "id=eq.{SVC}", R"({"profit":2})", "select profit::text from order_items where id = '{SVC}'", "2"},
    {"payment_proofs",
     R"({"id":"{SVC}","shop_id":"{A}","customer_id":"{CUST}","type":"debt","bank":"sedad","image_url":"u",)"
     R"("amount":1})",
     "id=eq.{SVC}", R"({"status":"confirmed"})", "select status from payment_proofs where id = '{SVC}'",
     "confirmed"},
    {"products", R"({"id":"{SVC}","shop_id":"{A}","name_ar":"s","name_fr":"s","price":3,"stock":2})",
     "id=eq.{SVC}", R"({"stock":7})", "select stock::text from products where id = '{SVC}'", "7"},
    {"reports", R"({"id":"{SVC}","reporter_id":"{A}","context":"report_customer","reason":"other"})",
     "id=eq.{SVC}", R"({"details":"svc"})", "select details from reports where id = '{SVC}'", "svc"},
    {"shop_bank_accounts", R"({"shop_id":"{A}","bank":"bankily","number":"9"})",
     "shop_id=eq.{A}&bank=eq.bankily", R"({"number":"10"})",
     "select number from shop_bank_accounts where bank = 'bankily'", "10"},
    {"shop_customers", R"({"id":"{SVC}","shop_id":"{B}","customer_id":"{CUST}","joined_via":"code"})",
     "id=eq.{SVC}", R"({"credit_limit":30})",
     "select credit_limit::text from shop_customers where id = '{SVC}'", "30"},
    {"shop_expenses", R"({"id":"{SVC}","shop_id":"{A}","name":"svc","amount":5,"expense_date":"2026-01-02"})",
     "id=eq.{SVC}", R"({"is_archived":true})",
     "select is_archived::text from shop_expenses where id = '{SVC}'", "true"},
    {"user_feedback", R"({"id":"{SVC}","user_id":"{CUST}","message":"m"})", "id=eq.{SVC}",
     R"({"message":"n"})", "select message from user_feedback where id = '{SVC}'", "n"},
};

// Adds to WorldTest a request made with the service key and the two placeholders for rows this
// test creates.
class ServiceKey : public WorldTest
{
protected:
    // Placeholders are filled in both path and body, so callers pass the table's texts as they
    // stand. The headers given here are the key, as apikey, and Prefer; no user token is added to
    // them.
    Reply asService(const QByteArray &method, const QString &path, const QString &body,
                    const QByteArray &prefer)
    {
        const QString key = testsupport::Backend::instance().serviceKey();
        return call(method, fill(path), fill(body).toUtf8(), {},
                    {{"apikey", key.toUtf8()}, {"Prefer", prefer}}, false);
    }
    // Hides WorldTest::fill() and ends by calling it, so {A} or {CUST} still work beside the two
    // new names. {SVC} becomes 00000005-0000-4000-8000-000000000001 and {SVCUSER} the same ending
    // in 2. The closing brace keeps {SVC} from matching inside {SVCUSER}. One id can serve many
    // entries because each is for a different table.
    QString fill(QString text) const
    {
        text.replace(QLatin1String("{SVCUSER}"), uuidOf(0x5, 2));
        text.replace(QLatin1String("{SVC}"), uuidOf(0x5, 1));
        return WorldTest::fill(text);
    }
};

// Works in three passes: insert and change a row in each table, delete them in reverse, then
// compare the tables covered with the privileges in the catalogue. The inserted rows stay until
// the second pass, so a later entry can lean on an earlier one, as the shop does on the user row
// with the same id.
TEST_F(ServiceKey, WritesEveryTableItIsGranted)
{
    // The account the key makes a user row for; the platform's auth service makes it elsewhere.
    su(fill("insert into auth.users (id) values ('{SVCUSER}')"));
    QSet<QString> tested;
    for (const TableWrite &w : kWrites) {
        const QString table = QLatin1String(w.table);
        // The checks in these loops are EXPECTs, so one failing table does not hide the others;
        // the trace says which table a failure belongs to.
        SCOPED_TRACE(w.table);
        tested.insert(table);
        const Reply inserted =
            asService("POST", QStringLiteral("/rest/v1/") + table, QLatin1String(w.row), "return=minimal");
        EXPECT_EQ(inserted.status, 201) << inserted.body.constData();
        const QString target = QStringLiteral("/rest/v1/%1?%2").arg(table, QLatin1String(w.filter));
        const Reply changed =
            asService("PATCH", target, QLatin1String(w.change), "return=minimal,count=exact");
        EXPECT_EQ(changed.status, 204) << changed.body.constData();
        EXPECT_EQ(changed.header("Content-Range"), "*/1");
        // The value is read back by a separate query, because return=minimal leaves the reply
        // without the row.
        EXPECT_EQ(one(fill(QLatin1String(w.check))), QLatin1String(w.after));
    }
    // Deleted again, the rows made last first (a shop before its account).
    for (auto it = std::rbegin(kWrites); it != std::rend(kWrites); ++it) {
        SCOPED_TRACE(it->table);
        const QString target =
            QStringLiteral("/rest/v1/%1?%2").arg(QLatin1String(it->table), QLatin1String(it->filter));
        const Reply deleted = asService("DELETE", target, {}, "return=minimal,count=exact");
        EXPECT_EQ(deleted.status, 204) << deleted.body.constData();
        EXPECT_EQ(deleted.header("Content-Range"), "*/1");
        // Turns the filter into an SQL condition to see that the row is really gone. For
        // shop_bank_accounts, shop_id=eq.{A}&bank=eq.bankily becomes shop_id = '...' and bank =
        // 'bankily': each "=eq." opens a quote, each & closes one, and the appended quote closes
        // the last.
        EXPECT_EQ(one(QStringLiteral("select count(*) from public.%1 where %2")
                          .arg(QLatin1String(it->table),
                               fill(QString::fromLatin1(it->filter))
                                       .replace(QLatin1String("=eq."), QLatin1String(" = '"))
                                       .replace(QLatin1Char('&'), QLatin1String("' and ")) +
                                   QLatin1Char('\''))),
                  "0");
    }

    // Every relation of the API schema the key may insert into, change or delete from is above.
    const QJsonArray writable =
        su("select c.relname::text as t from pg_class c where c.relnamespace = 'public'::regnamespace "
           "and c.relkind in ('r', 'v', 'p', 'm') and (has_table_privilege('service_role', c.oid, 'insert') "
           "or has_table_privilege('service_role', c.oid, 'update') "
           "or has_table_privilege('service_role', c.oid, 'delete')) order by 1");
    // Holding any one of insert, update or delete is enough for a relation to be listed, and views
    // count as well as tables. A migration that grants the role a new one therefore fails this
    // test until kWrites has an entry for it.
    QStringList granted;
    for (const QJsonValue &row : writable)
        granted.append(row.toObject().value(QLatin1String("t")).toString());
    // A QSet has no fixed order, so the names are sorted to line up with the query's own order by.
    // The comparison works both ways: an entry whose table is no longer granted fails too. Joined
    // into one string, both full lists appear in the failure message.
    QStringList written(tested.begin(), tested.end());
    written.sort();
    EXPECT_EQ(granted.join(QLatin1Char(' ')), written.join(QLatin1Char(' ')));
}

} // namespace

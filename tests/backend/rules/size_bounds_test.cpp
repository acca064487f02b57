// Every text a client writes and the lines of an order have a bound: beyond it the write is
// refused with input_too_long and nothing changes.
#include "wait.h"
#include "world.h"

#include "gateway/pg.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace rulestest;

namespace {

// Gives a JSON array of n order lines as text, "[]" for 0. All lines name the same product with
// quantity 1, so n lines ask for n units of its stock. {PA} is left in for a later fill.
QString lines(int n)
{
    QStringList items;
    for (int i = 0; i < n; ++i)
        items.append(QStringLiteral(R"({"product_id": "{PA}", "quantity": 1})"));
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Each case sends one oversized write and compares a fingerprint of the table before and after, so
// a write that is refused but leaves something behind also fails. The last two writes show that
// the limits do not refuse what they should let through.
TEST_F(WorldTest, OversizedTextsAndListsAreRefused)
{
    const QString longText(200000, QLatin1Char('a'));
    // Both slots take raw JSON, so a note is passed either as null or with its quotes already
    // around it. Fill them in a single arg() call, as the cases do.
    const QString order = QStringLiteral(R"({"p_shop_id": "{A}", "p_items": %1, "p_note": %2, "p_payment_kind": "cash"})");
    const QString snapshot = QStringLiteral(R"({"text": "%1"})").arg(QString(50000, QLatin1Char('x')));
    struct Case
    {
        const char *name;
        QString who;
        QByteArray method;
        QString path;
        QString body;
        // The table whose contents must stay the same. For the cases with too many lines it is
        // order_items, where the lines themselves would land.
        const char *table;
    };
    const QList<Case> cases{
        {"an order of 201 lines", "customer", "POST", "/rest/v1/rpc/place_order", order.arg(lines(201), "null"),
         "order_items"},
        {"a counter sale of 201 lines", "shopA", "POST", "/rest/v1/rpc/pos_sale",
         QStringLiteral(R"({"p_shop_id": "{A}", "p_customer_id": null, "p_items": %1, "p_payment_kind": "cash", )"
                        R"("p_debt_amount": null})")
             .arg(lines(201)),
         "order_items"},
        {"a note of 200,000 characters", "customer", "POST", "/rest/v1/rpc/place_order",
         order.arg(lines(1), QLatin1Char('"') + longText + QLatin1Char('"')), "orders"},
        {"a name of 300,001 characters", "customer", "PATCH", "/rest/v1/users?id=eq.{CUST}",
         QStringLiteral(R"({"name": "%1", "phone": null})").arg(QString(300001, QLatin1Char('n'))), "users"},
        {"a shop name of 200,000 characters", "shopA", "PATCH", "/rest/v1/shops?id=eq.{A}",
         QStringLiteral(R"({"shop_name": "%1"})").arg(longText), "shops"},
        {"a product name of 101 characters", "shopA", "PATCH", "/rest/v1/products?id=eq.{PA}",
         QStringLiteral(R"({"name_ar": "%1", "name_fr": "p"})").arg(QString(101, QLatin1Char('p'))), "products"},
        {"a report of 50 KB", "customer", "POST", "/rest/v1/reports",
         QStringLiteral(R"({"reporter_id": "{CUST}", "context": "report_app", "reason": "other", )"
                        R"("context_snapshot": %1})")
             .arg(snapshot),
         "reports"},
        {"report details of 2,001 characters", "customer", "POST", "/rest/v1/reports",
         QStringLiteral(R"({"reporter_id": "{CUST}", "context": "report_order", "reason": "other", "details": "%1"})")
             .arg(QString(2001, QLatin1Char('d'))),
         "reports"},
        {"feedback of 1,001 characters", "customer", "POST", "/rest/v1/user_feedback",
         QStringLiteral(R"({"user_id": "{CUST}", "message": "%1"})").arg(QString(1001, QLatin1Char('f'))),
         "user_feedback"},
        {"an offline customer's name of 101 characters", "shopA", "POST", "/rest/v1/offline_customers",
         QStringLiteral(R"({"shop_id": "{A}", "name": "%1", "credit_enabled": true, "credit_limit": 0})")
             .arg(QString(101, QLatin1Char('o'))),
         "offline_customers"},
    };
    // An open shop and plenty of stock leave the size as the reason for refusal. The accepted
    // order further down needs them too: its 200 lines take 200 of the 1000 units.
    su("update shops set is_open = true where id = '{A}'; update products set stock = 1000 where id = '{PA}';"
       "delete from user_feedback");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, so a change made by one case is not blamed on the next.
        const QString before = fingerprint(QLatin1String(c.table));
        const Reply r = rest(c.who, c.method, c.path, c.body);
        // The exact status is left open here; what counts is that the message carries
        // input_too_long, which tells this refusal from one for another reason.
        EXPECT_GE(r.status, 400);
        EXPECT_TRUE(r.json().object().value("message").toString().contains(QLatin1String("input_too_long")))
            << r.body.left(300).constData();
        EXPECT_EQ(fingerprint(QLatin1String(c.table)), before);
    }
    // At the bound itself, the writes pass.
    EXPECT_EQ(outcomeOf(rest("customer", "POST", "/rest/v1/rpc/place_order", order.arg(lines(200), "null"))), "ok");
    EXPECT_EQ(write("shopA", "PATCH", "/rest/v1/shops?id=eq.{A}",
                    QStringLiteral(R"({"shop_name": "%1"})").arg(QString(100, QLatin1Char('s'))))
                  .rows,
              1);
}

// Lists a procedure takes are bounded before any work is done for them: periods and clients past
// their bound are refused with input_too_long, the bound itself passes; a sale's or an order's
// lines past theirs are refused before the call's key is even looked at (a key another call of
// the same caller still holds would make it wait).
TEST_F(WorldTest, ListsPastTheirBoundAreRefusedBeforeWork)
{
    // Builds a body with n empty periods; periods(2) carries [{},{}]. The procedure has to accept
    // an empty object as a period, since the list at the bound must pass.
    const auto periods = [](int n) {
        QStringList items;
        for (int i = 0; i < n; ++i)
            items.append(QStringLiteral("{}"));
        return QStringLiteral(R"({"p_shop_id": "{A}", "p_periods": [%1]})").arg(items.join(u','));
    };
    // The ids all differ, so dropping duplicates could not bring 1001 back under the bound. Group
    // 90 is written in hexadecimal, so they start with 0000005a.
    const auto clients = [](int n) {
        QStringList ids;
        for (int i = 0; i < n; ++i)
            ids.append(QLatin1Char('"') + uuidOf(90, i) + QLatin1Char('"'));
        return QStringLiteral(R"({"p_shop_id": "{A}", "p_customer_ids": [%1]})").arg(ids.join(u','));
    };
    struct Case
    {
        const char *name;
        const char *procedure;
        QString tooMany, atBound;
        // For periods it is 400, one row for each period sent, even an empty one. For clients it
        // is 0: the thousand made-up ids are accepted but yield no rows.
        qsizetype answered; // rows in the answer at the bound, -1: not an array
    };
    const Case cases[] = {
        {"periods", "shop_finance_summaries", periods(401), periods(400), 400},
        {"clients", "shop_client_figures_of", clients(1001), clients(1000), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QStringLiteral("/rest/v1/rpc/") + QLatin1String(c.procedure);
        const Reply refused = rest("shopA", "POST", path, c.tooMany);
        EXPECT_EQ(refused.status, 400) << refused.body.left(300).constData();
        EXPECT_EQ(outcomeOf(refused), "input_too_long");
        const Reply passed = rest("shopA", "POST", path, c.atBound);
        EXPECT_EQ(passed.status, 200) << passed.body.left(300).constData();
        EXPECT_EQ(passed.json().array().size(), c.answered);
    }

    const QString key = uuidOf(91, 1);
    // Far more lines than the 200 an order may have. The comma is put before each line except the
    // first, which keeps the array valid JSON. This local name hides the lines() function for the
    // rest of the test.
    QString lines = QStringLiteral("[");
    for (int i = 0; i < 5000; ++i)
        lines += QStringLiteral(R"(%1{"product_id": "{PA}", "quantity": 1})").arg(i ? "," : "");
    lines += u']';
    struct Sale
    {
        const char *name, *who, *procedure;
        QString body;
    };
    const Sale sales[] = {
        {"an order", "customer", "place_order",
         QStringLiteral(R"({"p_shop_id": "{A}", "p_items": %1, "p_note": null, "p_payment_kind": "cash", )"
                        R"("p_request_key": "%2"})")
             .arg(lines, key)},
        {"a counter sale", "shopA", "pos_sale",
         QStringLiteral(R"({"p_shop_id": "{A}", "p_customer_id": null, "p_items": %1, "p_payment_kind": "cash", )"
                        R"("p_debt_amount": null, "p_request_key": "%2"})")
             .arg(lines, key)},
        {"an offline sale", "shopA", "offline_sale",
         QStringLiteral(R"({"p_offline_customer_id": "{OA}", "p_items": %1, "p_payment_kind": "cash", )"
                        R"("p_debt_amount": null, "p_request_key": "%2"})")
             .arg(lines, key)},
    };
    auto &backend = testsupport::Backend::instance();
    for (const Sale &c : sales) {
        SCOPED_TRACE(c.name);
        // Another call of the same caller with the same key, still under way.
        backend::PgConnection holder(backend.databaseConninfo());
        // The transaction stays open until the rollback below, and so does its hold on the key.
        // The row is never committed, so the next sale can use the same key again.
        holder.command("begin");
        holder.exec("insert into private.request_keys (caller, key, procedure, args) values ($1, $2, $3, '{}')",
                    {idOf(QLatin1String(c.who)).toUtf8(), key.toUtf8(), QByteArray(c.procedure)});
        // The request is posted directly because the test must watch it while it is under way;
        // post() returns at once with an unfinished reply.
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(backend.url().toString() + QStringLiteral("/rest/v1/rpc/") +
                                     QLatin1String(c.procedure)));
        request.setRawHeader("apikey", backend.publishableKey().toUtf8());
        request.setRawHeader("Authorization", "Bearer " + tokenOf(QLatin1String(c.who)).toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        QNetworkReply *reply = manager.post(request, fill(c.body).toUtf8());
        // True when some session in this database is waiting for a lock that was not granted. It
        // does not single out the posted call, so nothing else in the test may be blocked
        // meanwhile.
        const auto waiting = [&] {
            return one("select count(distinct l.pid) from pg_locks l join pg_stat_activity a on a.pid = l.pid"
                       " where not l.granted and a.datname = current_database()") != "0";
        };
        // Ends as soon as the call is either answered or stuck, so a call that waits for the key
        // is noticed without sitting out the whole timeout. The next check then tells the two
        // apart.
        EXPECT_TRUE(testsupport::waitFor([&] { return reply->isFinished() || waiting(); }));
        EXPECT_TRUE(reply->isFinished()) << "waited for the held key";
        // Frees a call that did wait, so that it can finish and its answer be read. For this to
        // run, the check above must not be an ASSERT, which would leave the test first.
        holder.command("rollback");
        ASSERT_TRUE(testsupport::waitFor([&] { return reply->isFinished(); }));
        // Kept in a variable because readAll() empties the reply, and the text is needed for the
        // check and for both failure messages.
        const QByteArray body = reply->readAll();
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400) << body.constData();
        EXPECT_TRUE(body.contains("input_too_long")) << body.left(300).constData();
        reply->deleteLater();
    }
}

} // namespace

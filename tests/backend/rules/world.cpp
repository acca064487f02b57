/*
 * Rebuilds one small database world before each rule test and lets the test act in it, either over
 * HTTP as a named session or directly in SQL as the superuser. fresh() creates the accounts, keeps
 * their ids and tokens in m_ids and m_tokens, and then runs the seed; that order matters because
 * fill() turns placeholders such as {A} into ids taken from m_ids. The HTTP calls pick a token by
 * name and report a refusal as a value, not as an exception. The SQL helpers all end in su(), so a
 * test can write through the gateway and then look at the rows without the caller's restrictions.
 */
#include "world.h"

#include "gateway/auth_service.h"
#include "gateway/gateway.h"
#include "gateway/pg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

namespace rulestest {

namespace {

// Rows only the backend writes, between the accounts the fixture made.
const char *kSeed = R"sql(
update users set name = 'Shop A', phone = '+22200000001' where id = '{A}';
update users set name = 'Shop B', phone = null where id = '{B}';
update users set name = 'Customer', phone = '+22200000002' where id = '{CUST}';
update users set name = 'Stranger', phone = '' where id = '{STR}';
update shops set shop_name = 'A' where id = '{A}';
update shops set shop_name = 'B' where id = '{B}';
insert into shop_customers (shop_id, customer_id, joined_via) values ('{A}', '{CUST}', 'qr'), ('{B}', '{STR}', 'code');
insert into offline_customers (id, shop_id, name) values ('{OA}', '{A}', 'Off A'), ('{OB}', '{B}', 'Off B');
insert into offline_debts (offline_customer_id, shop_id, amount) values ('{OA}', '{A}', 5);
insert into offline_logs (offline_customer_id, shop_id, type) values ('{OA}', '{A}', 'credit_enabled');
insert into products (id, shop_id, name_ar, name_fr, price, stock) values
    ('{PA}', '{A}', 'p', 'p', 10, 5), ('{PB}', '{B}', 'q', 'q', 10, 5);
insert into orders (id, shop_id, customer_id, status, total) values
    ('{O1}', '{A}', '{CUST}', 'pending', 20), ('{O2}', '{A}', '{CUST}', 'preparing', 10);
insert into order_items (order_id, product_id, product_name_ar, product_name_fr, unit_type, quantity, unit_price, subtotal)
    values ('{O1}', '{PA}', 'p', 'p', 'par_unite', 2, 10, 20);
insert into payment_proofs (id, shop_id, customer_id, type, bank, image_url, amount)
    values ('{PP}', '{A}', '{CUST}', 'debt', 'sedad', 'u', 5);
insert into debts (customer_id, shop_id, amount, description) values ('{CUST}', '{A}', 10, 'manual_debt');
insert into debt_requests (shop_id, customer_id, amount) values ('{A}', '{CUST}', 3);
insert into credit_requests (id, shop_id, customer_id, kind) values ('{CR}', '{A}', '{CUST}', 'close');
insert into messages (id, shop_id, customer_id, sender_id, content) values ('{MSG}', '{A}', '{CUST}', '{CUST}', 'hello');
insert into notifications (id, user_id, type) values ('{NOTE}', '{CUST}', 'order_ready');
insert into shop_expenses (id, shop_id, name, amount, expense_date) values ('{EXP}', '{A}', 'rent', 100, '2026-01-01');
insert into inventory_losses (id, shop_id, product_id, product_name, quantity, reason)
    values ('{LOSS}', '{A}', '{PA}', 'p', 1, 'damage');
insert into ban_history (id, user_id, lifted_at) values ('{BAN}', '{CUST}', now());
insert into user_feedback (user_id, message) values ('{CUST}', 'hi');
insert into conversation_blocks (shop_id, customer_id, blocked_until) values ('{A}', '{CUST}', now() - interval '1 day');
insert into app_settings (key, value) values ('welcome', '{"enabled": false}');
insert into customer_logs (shop_id, customer_id, type) values ('{A}', '{CUST}', 'credit_enabled');
insert into shop_bank_accounts (shop_id, bank, number) values ('{A}', 'sedad', '123');
insert into reports (reporter_id, context, reason) values ('{CUST}', 'report_shop', 'other');
)sql";

// These ids are fixed, unlike those of the accounts, so the seed and the tests name the same rows:
// uuidOf(0xe, 1) gives 0000000e-0000-4000-8000-000000000001. The seed inserts no row under {NEW},
// which leaves that id free for a row a test creates itself.
const QList<QPair<QString, QString>> kRows = {
    {"{OA}", uuidOf(0xe, 1)},   {"{OB}", uuidOf(0xe, 2)},   {"{PA}", uuidOf(0xd, 1)},
    {"{PB}", uuidOf(0xd, 2)},   {"{NEW}", uuidOf(0xd, 9)},  {"{O1}", uuidOf(0xf, 1)},
    {"{O2}", uuidOf(0xf, 2)},   {"{PP}", uuidOf(0xb, 1)},   {"{CR}", uuidOf(0xb, 2)},
    {"{MSG}", uuidOf(0xb, 3)},  {"{NOTE}", uuidOf(0xb, 4)}, {"{EXP}", uuidOf(0xb, 5)},
    {"{LOSS}", uuidOf(0xb, 6)}, {"{BAN}", uuidOf(0xb, 7)}};

// The right-hand names are keys of m_ids, looked up at each fill(), since the account ids are
// known only after fresh() has created the users.
const QList<QPair<QString, QString>> kPeople = {
    {"{A}", "shopA"}, {"{B}", "shopB"}, {"{CUST}", "customer"}, {"{STR}", "stranger"}};

} // namespace

void WorldTest::fresh()
{
    auto &backend = testsupport::Backend::instance();
    backend.resetDatabase();
    // The ids and tokens of the previous test belong to the database just reset, so both maps
    // start empty.
    m_ids.clear();
    m_tokens.clear();
    const struct
    {
        const char *who, *role, *username;
    } accounts[] = {{"shopA", "shop", "shop_a"},
                    {"shopB", "shop", "shop_b"},
                    {"customer", "customer", "cust"},
                    {"stranger", "customer", "stranger"}};
    for (const auto &a : accounts) {
        const testsupport::TestUser u = backend.createUser(QLatin1String(a.role), QLatin1String(a.username));
        m_ids.insert(QLatin1String(a.who), u.id);
        m_tokens.insert(QLatin1String(a.who), u.accessToken);
    }
    // Staff sessions are marked in the token the sign-in function opens.
    backend.onGateway([this](backend::Gateway &gw) {
        // The staff session belongs to shop A's own user, so the loop above must already have
        // stored that id. Only a token is kept under "staffA": idOf("staffA") is empty, and tests
        // use the id of "shopA" for both.
        m_tokens.insert(QStringLiteral("staffA"),
                        gw.auth()
                            .createSession(m_ids.value(QStringLiteral("shopA")),
                                           QJsonObject{{"app_metadata", QJsonObject{{"mode", "staff"}}}})
                            .accessToken);
    });
    // Runs last because su() fills in the account ids. The seed starts with "update" and holds no
    // "returning", so su() runs it as one transaction: a failing row leaves no half-seeded world.
    su(QString::fromUtf8(kSeed));
}

QString WorldTest::storageBase()
{
    return testsupport::Backend::instance().url().toString() + QStringLiteral("/storage/v1/object/public/");
}

QString WorldTest::fill(QString text) const
{
    // The braces are part of each key, so {A} does not match inside {OA}, and JSON such as
    // {"enabled": false} passes through untouched. An account missing from m_ids is replaced by
    // empty text, so this must not run before fresh() has stored the ids.
    for (const auto &[key, who] : kPeople)
        text.replace(key, m_ids.value(who));
    for (const auto &[key, id] : kRows)
        text.replace(key, id);
    text.replace(QLatin1String("{STORAGE}"), storageBase());
    return text;
}

Reply WorldTest::rest(const QString &who, const QByteArray &method, const QString &path, const QString &body,
                      const QList<QPair<QByteArray, QByteArray>> &headers)
{
    const QString token = who == QLatin1String("anon") ? QString() : m_tokens.value(who);
    // A misspelt name fails the test here, but the call still goes out, without a token. Otherwise
    // a typing mistake could pass for a correct refusal.
    EXPECT_TRUE(who == QLatin1String("anon") || !token.isEmpty()) << "no session for " << who.toStdString();
    // Values such as phone numbers carry '+', which must reach the gateway encoded.
    QString filled = fill(path);
    // In a query string a bare '+' can be read as a space, so eq.+222 would look for " 222". The
    // path is changed after filling, so ids and addresses are covered too; the body is sent as it
    // is.
    filled.replace(QLatin1Char('+'), QLatin1String("%2B"));
    return call(method, filled, fill(body).toUtf8(), token, headers);
}

Written WorldTest::write(const QString &who, const QByteArray &method, const QString &path,
                         const QString &body)
{
    // The gateway refuses an update or delete that names no rows. These calls mean every row the
    // caller may write, so they say so with a filter every row passes.
    QString target = path;
    // A path that already has a query is left alone, even if that query holds no filter.
    if ((method == "PATCH" || method == "DELETE") && !path.contains(QLatin1Char('?'))) {
        // Any existing column will do for the filter, so the first one is looked up by table name:
        // "/rest/v1/products" becomes public.products. Positive attnum leaves out PostgreSQL's
        // system columns, and dropped columns keep their catalogue row, hence the second
        // condition.
        const QString column =
            testsupport::Backend::instance()
                .sql(QStringLiteral("SELECT attname::text AS c FROM pg_attribute WHERE attrelid = $1::regclass "
                                    "AND attnum > 0 AND NOT attisdropped ORDER BY attnum LIMIT 1"),
                     {QStringLiteral("public.") + path.section(QLatin1Char('/'), -1)})
                .at(0)[QStringLiteral("c")]
                .toString();
        // With a first column id this adds ?or=(id.is.null,id.not.is.null), which is true for null
        // and non-null alike. What limits the write is then the row rules, which is what the tests
        // measure.
        target += QStringLiteral("?or=(%1.is.null,%1.not.is.null)").arg(column);
    }
    Written w;
    w.reply = rest(who, method, target, body, {{"Prefer", "return=minimal,count=exact"}});
    const QByteArray range = w.reply.header("Content-Range");
    if (w.reply.status < 300 && range.startsWith("*/"))
        w.rows = range.mid(2).toInt();
    return w;
}

int WorldTest::count(const QString &who, const QString &path)
{
    const Reply r = rest(who, "GET", path);
    // Only status 200 is counted. A result of 0 therefore means the read was accepted but showed
    // no rows, while -1 means it was not answered with 200.
    return r.status == 200 ? int(r.json().array().size()) : -1;
}

QList<Reply> WorldTest::atOnce(const QList<BatchCall> &calls, const QString &gate, int sideBySide)
{
    auto &backend = testsupport::Backend::instance();
    std::unique_ptr<backend::PgConnection> holder;
    if (!gate.isEmpty()) {
        // The holder connects to PostgreSQL directly, past the gateway, so it asks the server for
        // its socket directory and database name. The setting may list several directories; the
        // first is enough.
        const QJsonObject where =
            backend.sql("select split_part(current_setting('unix_socket_directories'), ',', 1) as dir, "
                        "current_database() as db")
                .at(0)
                .toObject();
        holder = std::make_unique<backend::PgConnection>(QStringLiteral("host=%1 dbname=%2 user=postgres")
                                                              .arg(where["dir"].toString(), where["db"].toString())
                                                              .toUtf8());
        // LOCK TABLE needs an open transaction and keeps its lock until that transaction ends, so
        // the gate stays shut up to the rollback below.
        holder->command("begin");
        holder->command(gate.toUtf8());
    }
    // A manager per call: each keeps its own connection, so the gateway sees them side by side.
    std::vector<std::unique_ptr<QNetworkAccessManager>> managers;
    QList<QNetworkReply *> replies;
    for (const BatchCall &c : calls) {
        managers.push_back(std::make_unique<QNetworkAccessManager>());
        QString path = fill(c.path);
        path.replace(QLatin1Char('+'), QLatin1String("%2B"));
        // Strict mode does not repair a malformed address, so the path must already be properly
        // encoded; '+' is handled just above.
        QNetworkRequest req(QUrl(backend.url().toString() + path, QUrl::StrictMode));
        req.setRawHeader("apikey", backend.publishableKey().toUtf8());
        // Signed out ("anon"), the publishable key alone, as rest() sends it.
        if (c.who != QLatin1String("anon"))
            req.setRawHeader("Authorization", "Bearer " + m_tokens.value(c.who).toUtf8());
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        replies.append(managers.back()->sendCustomRequest(req, c.method, fill(c.body).toUtf8()));
    }
    if (holder) {
        // Calls beyond the gateway's limit queue before they reach the database and would never
        // show up as waiting: 6 calls with a limit of 4 wait for 4, and 2 calls wait for 2.
        const int want = int(std::min<qsizetype>(calls.size(), sideBySide));
        QElapsedTimer waited;
        waited.start();
        int waiting = 0;
        while (waiting < want && waited.elapsed() < 30000) {
            // The requests and their answers need this thread's event loop, so it is run between
            // the lock checks instead of sleeping.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // pg_locks spans the cluster, which other test programs share: only this database's
            // sessions count.
            waiting = backend.sql("select count(distinct l.pid) as n from pg_locks l "
                                  "join pg_stat_activity a on a.pid = l.pid "
                                  "where not l.granted and a.datname = current_database()")
                          .at(0)
                          .toObject()
                          .value("n")
                          .toInt();
        }
        // Does not stop the test: after 30 seconds the lock is still released and the answers are
        // still collected, so the failure comes with its replies.
        EXPECT_EQ(waiting, want) << "calls waiting on the gate";
        holder->command("rollback");
    }
    QEventLoop loop;
    qsizetype left = 0;
    for (QNetworkReply *r : replies)
        left += r->isFinished() ? 0 : 1;
    // Calls may have finished while the lock loop ran events. Their signal has already gone out,
    // so they are left out of the count and get no connection; counting them would keep the loop
    // waiting until the timeout.
    for (QNetworkReply *r : replies)
        if (!r->isFinished())
            QObject::connect(r, &QNetworkReply::finished, &loop, [&] {
            if (--left == 0)
                loop.quit();
        });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (left > 0)
        loop.exec();
    EXPECT_EQ(left, 0) << "answers still missing after 60 s";
    QList<Reply> out;
    for (QNetworkReply *r : replies) {
        Reply reply;
        // A call with no answer has no status attribute and gets 0, which outcomeOf() does not
        // take for a success.
        reply.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply.body = r->readAll();
        reply.headers = r->rawHeaderPairs();
        out.append(reply);
        delete r;
    }
    return out;
}

QString WorldTest::outcomeOf(const Reply &r)
{
    return r.status > 0 && r.status < 300 ? QStringLiteral("ok")
                                          : r.json().object().value(QLatin1String("message")).toString();
}

// Placeholders are replaced in the query text only; values in params are passed on unchanged, so
// callers use idOf() there.
QJsonArray WorldTest::su(const QString &query, const QVariantList &params)
{
    // A statement that returns no rows runs as a script; inside an explicit transaction a failure
    // leaves it aborted, so the fixture reports it instead of letting it pass unseen.
    QString q = fill(query).trimmed();
    // Decided on the trimmed text, so a query that opens with an SQL comment is not recognised as
    // a select. The word "returning" counts wherever it stands, even inside a quoted value.
    const QString head = q.left(8).toLower();
    const bool rows = head.startsWith(QLatin1String("select")) || head.startsWith(QLatin1String("with")) ||
                      head.startsWith(QLatin1String("values")) ||
                      q.contains(QLatin1String("returning"), Qt::CaseInsensitive);
    // "delete from debts" becomes begin; delete from debts; commit; in one script. A statement
    // with parameters stays unwrapped.
    if (!rows && params.isEmpty())
        q = QStringLiteral("begin;\n%1;\ncommit;").arg(q);
    return testsupport::Backend::instance().sql(q, params);
}

QString WorldTest::one(const QString &query, const QVariantList &params)
{
    const QJsonArray rows = su(query, params);
    if (rows.isEmpty())
        return QStringLiteral("<none>");
    const QJsonObject row = rows.at(0).toObject();
    return row.isEmpty() ? QStringLiteral("<none>") : row.begin().value().toVariant().toString();
}

QString WorldTest::refusal(const QString &query)
{
    try {
        su(query);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

QString WorldTest::fingerprint(const QString &table)
{
    // Sorting by the row's text makes the result independent of the order the table is read in.
    // string_agg over no rows is null, so coalesce gives an empty table a stable fingerprint as
    // well.
    return one(
        QStringLiteral("select md5(coalesce(string_agg(t::text, '|' order by t::text), '')) as f from %1 t")
            .arg(table));
}

} // namespace rulestest

#include "world.h"

namespace rulestest {

namespace {

const char *kSeed = R"sql(
insert into auth.users (id) values ('{A}'), ('{B}'), ('{CUST}'), ('{STR}');
insert into users (id, username, role, name, phone) values
    ('{A}', 'shop_a', 'shop', 'Shop A', '+22200000001'),
    ('{B}', 'shop_b', 'shop', 'Shop B', null),
    ('{CUST}', 'cust', 'customer', 'Customer', '+22200000002'),
    ('{STR}', 'stranger', 'customer', 'Stranger', '');
insert into shops (id, shop_name) values ('{A}', 'A'), ('{B}', 'B');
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

// Seeds the world once into its own template; every test clones it.
QString worldTemplate()
{
    static const QString failure = [] {
        ScratchCluster &cluster = ScratchCluster::instance();
        if (!cluster.failure().isEmpty())
            return cluster.failure();
        auto db = cluster.createDatabase(QStringLiteral("rules_world"));
        if (!db)
            return QStringLiteral("cannot create the world database");
        const Outcome seeded = db->exec(withIds(QString::fromUtf8(kSeed)));
        return seeded.ok ? QString() : QStringLiteral("seed: ") + seeded.error;
    }();
    return failure;
}

} // namespace

QString withIds(QString sql)
{
    static const QList<QPair<QString, QString>> ids = {
        {"{A}", Ids::shopA}, {"{B}", Ids::shopB}, {"{CUST}", Ids::customer}, {"{STR}", Ids::stranger},
        {"{OA}", Ids::offlineA}, {"{OB}", Ids::offlineB}, {"{PA}", Ids::productA}, {"{PB}", Ids::productB},
        {"{O1}", Ids::pendingOrder}, {"{O2}", Ids::preparingOrder}, {"{PP}", Ids::proof},
        {"{CR}", Ids::closeRequest}, {"{MSG}", Ids::message}, {"{NOTE}", Ids::notification},
        {"{EXP}", Ids::expense}, {"{LOSS}", Ids::loss}, {"{BAN}", Ids::ban}};
    for (const auto &[key, id] : ids)
        sql.replace(key, id);
    return sql;
}

QString WorldTest::idOf(const QString &who)
{
    static const QHash<QString, QString> people = {
        {"shopA", Ids::shopA}, {"shopB", Ids::shopB}, {"customer", Ids::customer}, {"stranger", Ids::stranger}};
    return people.value(who);
}

void WorldTest::SetUp()
{
    const QString failure = worldTemplate();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    fresh();
}

void WorldTest::fresh()
{
    m_db.reset(); // the copy is dropped and made again, so no session may hold it
    m_db = ScratchCluster::instance().createDatabase(QStringLiteral("rules_case"), QStringLiteral("rules_world"));
    ASSERT_TRUE(m_db) << "cannot copy the world database";
}

Outcome WorldTest::as(const QString &who, const QString &sql, const QJsonObject &appMetadata)
{
    if (who == QLatin1String("anon"))
        return m_db->asAnon(withIds(sql));
    return m_db->as(idOf(who), withIds(sql), {}, appMetadata);
}

} // namespace rulestest

// A database whose credit entries of waiting orders were held from their shop, brought up to date:
// the held entries of an order still waiting become the changes it carries, those of an order
// that ended while waiting leave the shop's book owing nothing for it, and both sides then read
// one book that the kept client figures count.
#include "hosted_world.h"
#include "qt_print.h"

#include "gateway/pg.h"

#include <gtest/gtest.h>

using hostedtest::cluster;
using hostedtest::HostedWorld;
using hostedtest::sqlFiles;

namespace {

constexpr auto kShop = "00000000-0000-4000-8000-00000000a001";
constexpr auto kCustomer = "00000000-0000-4000-8000-00000000c001";
constexpr auto kCustomer2 = "00000000-0000-4000-8000-00000000c002";
// Repayment receipts.
constexpr auto kR1 = "00000000-0000-4000-8000-00000000e001";
constexpr auto kR2 = "00000000-0000-4000-8000-00000000e002";
constexpr auto kR3 = "00000000-0000-4000-8000-00000000e003";
constexpr auto kR4 = "00000000-0000-4000-8000-00000000e004";

// As the rules then stood, by the procedures themselves: W waits with 200 moved onto credit; X was
// seen on credit and waits again with 200 of it moved back to cash; Y the same, then cancelled;
// Z waited with 150 on credit, then was cancelled, never seen.
const char kHeldBefore[] = R"sql(
insert into auth.users (id) values ('{SHOP}'), ('{CUST}');
insert into public.users (id, username, role, name) values
    ('{SHOP}', 'held_shop', 'shop', 'Shop'), ('{CUST}', 'held_cust', 'customer', 'Customer');
insert into public.shops (id, shop_name, is_open) values ('{SHOP}', 'S', true);
insert into public.shop_customers (shop_id, customer_id, joined_via, credit_enabled, credit_limit)
    values ('{SHOP}', '{CUST}', 'code', true, 10000);
insert into public.products (id, shop_id, name_ar, name_fr, price, stock)
    values ('00000000-0000-4000-8000-00000000d001', '{SHOP}', 'p', 'p', 100, 100);
select set_config('request.jwt.claims', '{"sub": "{CUST}", "role": "authenticated"}', false);
create table public.placed_for_test (name text, id uuid);
insert into public.placed_for_test
select n, public.place_order('{SHOP}', '[{"product_id": "00000000-0000-4000-8000-00000000d001", "quantity": 3}]',
                             null, case when n in ('W', 'Z') then 'cash' else 'debt' end)::uuid
  from unnest(array['W', 'X', 'Y', 'Z']) n;
select public.record_purchase_debt(p.id, case p.name when 'W' then 200 when 'Z' then 150 else 100 end)
  from public.placed_for_test p order by p.name;
update public.orders set status = 'cancelled'
 where id in (select id from public.placed_for_test where name in ('Y', 'Z'));
)sql";

class StoredBooks : public ::testing::Test
{
protected:
    static QString filled(QString text)
    {
        for (const auto &[key, value] : {std::pair{"{R1}", kR1}, std::pair{"{R2}", kR2},
                                         std::pair{"{R3}", kR3}, std::pair{"{R4}", kR4}})
            text.replace(QLatin1String(key), QLatin1String(value));
        return text.replace(QLatin1String("{SHOP}"), QLatin1String(kShop))
            .replace(QLatin1String("{CUST2}"), QLatin1String(kCustomer2))
            .replace(QLatin1String("{CUST}"), QLatin1String(kCustomer));
    }
    // The database the test builds.
    QString database = QStringLiteral("held_books");

    backend::PgConnection connect() const
    {
        return backend::PgConnection(QStringLiteral("host=%1 dbname=%2 user=supabase_admin")
                                         .arg(cluster().socketDir(), database)
                                         .toUtf8());
    }
    void run(const QString &script) const { connect().script(filled(script).toUtf8()); }
    QString one(const QString &query) const
    {
        const QStringList rows = cluster().rows(database, filled(query));
        return rows.isEmpty() ? QStringLiteral("<none>") : rows.first();
    }
    // The sum of the book between the shop and its customer as `who` reads it, through its rules.
    QString bookOf(const char *who) const
    {
        backend::PgConnection c = connect();
        c.script(QStringLiteral("begin; set local role authenticated;"
                                "select set_config('request.jwt.claims', '{\"sub\": \"%1\"}', true)")
                     .arg(QLatin1String(who))
                     .toUtf8());
        const backend::PgResult r =
            c.exec(filled(QStringLiteral("select coalesce(sum(amount), 0)::float8 from "
                                         "public.debts where shop_id = '{SHOP}' and "
                                         "customer_id = '{CUST}'"))
                       .toUtf8());
        c.command("rollback");
        return r.text(0, 0);
    }
    void expectOneBook(const char *owed) const
    {
        EXPECT_EQ(bookOf(kCustomer), owed) << "the customer's book";
        EXPECT_EQ(bookOf(kShop), owed) << "the shop's book";
        EXPECT_EQ(
            one("select json_build_array(owed::float8, repaid::float8, entries)::text"
                "  from private.shop_client_figures where shop_id = '{SHOP}' and customer_id = '{CUST}'"),
            one("select json_build_array(coalesce(sum(amount) filter (where amount > 0), 0)::float8,"
                "  coalesce(-sum(amount) filter (where amount < 0), 0)::float8, count(*))::text"
                "  from public.debts where shop_id = '{SHOP}' and customer_id = '{CUST}'"))
            << "the kept figures are a recount";
    }
};

TEST_F(StoredBooks, EntriesHeldFromTheShopJoinTheOneBook)
{
    const QString backend = HostedWorld::source() + QStringLiteral("/backend/");
    QStringList before, since;
    for (const QString &f : sqlFiles(backend + QStringLiteral("platform")))
        before << backend + QStringLiteral("platform/") + f;
    for (const QString &f : sqlFiles(backend + QStringLiteral("migrations")))
        (f < QLatin1String("0155") ? before : since) << backend + QStringLiteral("migrations/") + f;
    ASSERT_FALSE(since.isEmpty());
    cluster().createDatabase(QStringLiteral("held_books"));
    const auto applied =
        cluster().applyFiles(QStringLiteral("held_books"), QStringLiteral("supabase_admin"), before);
    ASSERT_EQ(applied.count, before.size()) << applied.error.toStdString();
    run(QString::fromLatin1(kHeldBefore));
    ASSERT_EQ(one("select count(*) from public.debts where held_from_shop"), "6");
    // The shop's book owed 600 there, its customer's 300.
    ASSERT_EQ(bookOf(kShop), "600");
    ASSERT_EQ(bookOf(kCustomer), "300");

    const auto upgraded =
        cluster().applyFiles(QStringLiteral("held_books"), QStringLiteral("supabase_admin"), since);
    ASSERT_EQ(upgraded.count, since.size()) << upgraded.error.toStdString();
    // X's 300 stays in the book; Y's is given back in one entry; W's and X's changes wait with them.
    expectOneBook("300");
    EXPECT_EQ(one("select string_agg(p.name || ' ' || d.amount::float8, ',' order by p.name)"
                  "  from public.debts d join public.placed_for_test p on p.id = d.order_id"),
              "Y -300");
    EXPECT_EQ(one("select string_agg(p.name || ' ' || w.amount::float8 || ' ' || w.description, ','"
                  "                  order by p.name)"
                  "  from private.waiting_credit w join public.placed_for_test p on p.id = w.order_id"),
              "W 200 order_partial,X -200 order_cancelled");
    // The limit counts the book and W's part; X's part taken back gives no room before it reaches the shop.
    EXPECT_EQ(one("select private.credit_in_use('{SHOP}', '{CUST}')::float8"), "500");
    EXPECT_EQ(one("select count(*) from information_schema.columns where table_name = 'debts'"
                  "   and column_name = 'held_from_shop'"),
              "0");

    // X's receipt brings it and its change to the shop; W ends waiting and leaves nothing.
    run(QStringLiteral(
        "insert into public.payment_proofs (shop_id, customer_id, type, order_id, bank, image_url,"
        "                                  amount)"
        " select '{SHOP}', '{CUST}', 'order', id, 'sedad', 'u', 200"
        "   from public.placed_for_test where name = 'X';"
        "update public.orders set status = 'cancelled'"
        " where id = (select id from public.placed_for_test where name = 'W')"));
    EXPECT_EQ(one("select string_agg(status || ' ' || awaiting_proof, ',' order by p.name)"
                  "  from public.orders o join public.placed_for_test p on p.id = o.id"),
              "cancelled true,pending false,cancelled true,cancelled true");
    expectOneBook("100");
    EXPECT_EQ(one("select count(*) from private.waiting_credit"), "0");
    EXPECT_EQ(one("select private.credit_in_use('{SHOP}', '{CUST}')::float8"), "100");
}

// Repayment receipts confirmed with less booked, as the capped confirmation left them, brought
// right: per shop and customer, what the confirmed receipts add up to and the book's repayments
// fall short of is booked as the repayment the shop confirmed; a pair confirmed whole is left.
// The customer owed 300 and filed a receipt of it; the order was rejected before the shop
// confirmed (0 booked). It then owed 250, had a receipt of 100 confirmed whole, filed one of 150,
// owed 100 after a settlement and had that one confirmed (100 booked). A second customer's receipt
// was confirmed whole.
TEST_F(StoredBooks, RepaymentsConfirmedWithLessBookedAreBookedWhole)
{
    database = QStringLiteral("short_repayments");
    const QString backend = HostedWorld::source() + QStringLiteral("/backend/");
    QStringList before, since;
    for (const QString &f : sqlFiles(backend + QStringLiteral("platform")))
        before << backend + QStringLiteral("platform/") + f;
    for (const QString &f : sqlFiles(backend + QStringLiteral("migrations")))
        (f < QLatin1String("0180") ? before : since) << backend + QStringLiteral("migrations/") + f;
    ASSERT_FALSE(since.isEmpty());
    cluster().createDatabase(database);
    const auto applied = cluster().applyFiles(database, QStringLiteral("supabase_admin"), before);
    ASSERT_EQ(applied.count, before.size()) << applied.error.toStdString();

    run(QStringLiteral(
        "insert into auth.users (id) values ('{SHOP}'), ('{CUST}'), ('{CUST2}');"
        "insert into public.users (id, username, role, name) values"
        "  ('{SHOP}', 'late_shop', 'shop', 'Shop'), ('{CUST}', 'late_cust', 'customer', 'C'),"
        "  ('{CUST2}', 'late_cust2', 'customer', 'D');"
        "insert into public.shops (id, shop_name, is_open) values ('{SHOP}', 'S', true);"
        "insert into public.shop_customers (shop_id, customer_id, joined_via, credit_enabled, credit_limit)"
        "  values ('{SHOP}', '{CUST}', 'code', true, 10000), ('{SHOP}', '{CUST2}', 'code', true, 10000);"
        "insert into public.debts (customer_id, shop_id, amount, description) values"
        "  ('{CUST}', '{SHOP}', 300, 'order_credit'), ('{CUST2}', '{SHOP}', 80, 'order_credit');"
        "insert into public.payment_proofs (id, shop_id, customer_id, type, bank, image_url, amount) values"
        "  ('{R1}', '{SHOP}', '{CUST}', 'debt', 'sedad', 'u', 300),"
        "  ('{R4}', '{SHOP}', '{CUST2}', 'debt', 'sedad', 'u', 80);"
        "insert into public.debts (customer_id, shop_id, amount, description)"
        "  values ('{CUST}', '{SHOP}', -300, 'order_rejected')"));
    // Each confirmation in a transaction of its own, as the shop's calls made them.
    const auto confirm = [&](const char *receipt) {
        run(QStringLiteral("select set_config('request.jwt.claims', '{\"sub\": \"{SHOP}\", \"role\": "
                           "\"authenticated\"}', false);"
                           "select public.confirm_payment_proof('%1')")
                .arg(QLatin1String(receipt)));
    };
    confirm(kR1);
    run(QStringLiteral(
        "insert into public.debts (customer_id, shop_id, amount, description)"
        "  values ('{CUST}', '{SHOP}', 250, 'order_credit');"
        "insert into public.payment_proofs (id, shop_id, customer_id, type, bank, image_url, amount) values"
        "  ('{R2}', '{SHOP}', '{CUST}', 'debt', 'sedad', 'u', 100),"
        "  ('{R3}', '{SHOP}', '{CUST}', 'debt', 'sedad', 'u', 150)"));
    confirm(kR2);
    run(QStringLiteral("insert into public.debts (customer_id, shop_id, amount, description)"
                       "  values ('{CUST}', '{SHOP}', -50, 'manual_payment')"));
    confirm(kR3);
    confirm(kR4);
    ASSERT_EQ(one("select string_agg(status, ',' order by amount) from public.payment_proofs"),
              "confirmed,confirmed,confirmed,confirmed");
    ASSERT_EQ(bookOf(kCustomer), "0") << "the capped confirmations";
    ASSERT_EQ(one("select -sum(amount)::float8 from public.debts where description = 'repayment'"
                  "   and customer_id = '{CUST}'"),
              "200");

    const auto upgraded = cluster().applyFiles(database, QStringLiteral("supabase_admin"), since);
    ASSERT_EQ(upgraded.count, since.size()) << upgraded.error.toStdString();
    // 550 confirmed, 200 booked: 350 more, and the shop holds that much of the customer's money.
    expectOneBook("-350");
    EXPECT_EQ(one("select string_agg(amount::float8::text, ',' order by created_at, amount) from public.debts"
                  " where description = 'repayment' and customer_id = '{CUST}'"),
              "-100,-100,-350");
    EXPECT_EQ(one("select json_build_array(confirmed::float8, booked::float8, added::float8,"
                  "  (select json_agg(json_build_array(r ->> 'id', (r ->> 'booked')::float8)"
                  "                   order by (r ->> 'amount')::numeric)"
                  "     from jsonb_array_elements(receipts) r))::text"
                  "  from private.repayments_booked_late where customer_id = '{CUST}'"),
              QStringLiteral(R"([550, 200, 350, [["%1", 100], ["%2", 0]]])").arg(kR3, kR1));
    EXPECT_EQ(one("select count(*) from private.repayments_booked_late"), "1") << "the whole one is left";
    EXPECT_EQ(one("select sum(amount)::float8 from public.debts where customer_id = '{CUST2}'"), "0");
}

} // namespace

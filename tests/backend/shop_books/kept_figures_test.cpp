// The dashboard's figures summed by the database, and the clients' figures and the best sellers
// kept as orders, lines and debts change: whatever the writes (the shop's own decisions, direct
// changes, several at once), every period's figures and best sellers and every client's figures
// are exactly what the rows add up to, counted as the app counted them before (completed orders
// only, waiting orders unseen, days in the caller's offset, a returned order's credit no
// repayment).
#include "text_or_null.h"
#include "wait.h"
#include "world.h"

#include "gateway/pg.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>

using namespace rulestest;

namespace {

// A period as the app sends it: instants with the offset, and dates.
struct Period
{
    QString from, before, firstDay, lastDay;
};

// The figures as the app summed the rows it read: the shop's completed orders the shop sees (line
// profits per order), the expenses and losses not undone, and each debt entry once.
const char kFiguresOfRows[] = R"(
    with o as (select o.total, o.credit_amount,
                      (select coalesce(sum(i.quantity * i.profit), 0) from order_items i where i.order_id = o.id) p
                 from orders o
                where o.shop_id = '{A}' and o.status = 'completed' and not o.awaiting_proof
                  and (%1 is null or o.created_at >= %1) and (%2 is null or o.created_at < %2)),
         d as (select amount, description from debts
                where shop_id = '{A}' and (%1 is null or created_at >= %1) and (%2 is null or created_at < %2)
               union all
               select amount, description from offline_debts
                where shop_id = '{A}' and (%1 is null or created_at >= %1) and (%2 is null or created_at < %2))
    select json_build_object(
        'revenue', (select coalesce(sum(total), 0) from o),
        'completed_orders', (select count(*) from o),
        'credit', (select coalesce(sum(credit_amount), 0) from o),
        'gross_profit', (select coalesce(sum(p), 0) from o),
        'expenses', (select coalesce(sum(amount), 0) from shop_expenses
                      where shop_id = '{A}' and not is_deleted
                        and (%3 is null or expense_date >= %3) and (%4 is null or expense_date <= %4)),
        'inventory_loss', (select coalesce(sum(quantity * cost_price), 0) from inventory_losses
                            where shop_id = '{A}' and not is_deleted
                              and (%3 is null or loss_date >= %3) and (%4 is null or loss_date <= %4)),
        'debt_added', (select coalesce(sum(amount), 0) from d where amount >= 0),
        'debt_settled', (select coalesce(-sum(amount), 0) from d
                          where amount < 0 and left(coalesce(description, ''), 6) <> 'order_'))::text)";

// Each client's figures as `shop_client_figures` counted them: the orders the shop sees and the
// credit book.
const char kClientFiguresOfRows[] = R"(
    select coalesce(json_object_agg(c, json_build_array(orders, owed, repaid, entries)), '{}')::text
      from (select coalesce(o.customer_id, d.customer_id) c, coalesce(o.orders, 0) orders,
                   coalesce(d.owed, 0) owed, coalesce(d.repaid, 0) repaid, coalesce(d.entries, 0) entries
              from (select customer_id, count(*) orders from orders
                     where shop_id = '{A}' and not awaiting_proof and customer_id is not null
                     group by customer_id) o
              full join (select customer_id, coalesce(sum(amount) filter (where amount > 0), 0) owed,
                                coalesce(-sum(amount) filter (where amount < 0), 0) repaid, count(*) entries
                           from debts where shop_id = '{A}' group by customer_id) d
                on d.customer_id = o.customer_id) f)";

// The best sellers as they were read from the orders' lines: completed orders of the period and
// payment, a removed product's lines under the name they were sold under.
const char kBestSellersOfRows[] = R"(
    with s as (
        select i.product_id, case when i.product_id is null then i.product_name_ar end as sold_ar,
               max(i.product_name_fr) filter (where i.product_id is null) as sold_fr,
               max(i.photo_url) as photo, sum(i.quantity) as qty, sum(i.subtotal) as amount,
               count(distinct o.id) as n
          from orders o join order_items i on i.order_id = o.id
         where o.shop_id = '{A}' and o.status = 'completed'
           and (%1 is null or o.created_at >= %1) and (%2 is null or o.created_at < %2)
           and ('%3' = 'all' or (o.credit_amount > 0) = ('%3' = 'credit'))
         group by 1, 2),
    named as (
        select s.*, coalesce(p.name_ar, s.sold_ar, '') as name_ar, coalesce(p.name_fr, s.sold_fr, '') as name_fr,
               coalesce(p.photo_url, s.photo) as photo_url
          from s left join products p on p.id = s.product_id)
    select coalesce(json_agg(json_build_object(
               'product_id', product_id, 'name_ar', name_ar, 'name_fr', name_fr, 'photo_url', photo_url,
               'total_qty', qty, 'total_amount', amount, 'orders_count', n)
               order by amount desc, n desc, name_ar, name_fr), '[]')::text
      from named)";

class KeptFigures : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Shop A: orders every 5 h 37 min over three months in every status, some waiting for
        // their receipt, some with a credit part, one to three lines each with fractional
        // quantities and some sold at a loss (a discount below cost); its customer, the stranger
        // and offline sales; debts and offline debts of every kind; expenses and losses. Shop B's
        // rows never count for A.
        su("insert into orders (shop_id, customer_id, status, total, credit_amount, awaiting_proof, is_archived,"
           "                    created_at)"
           " select '{A}', (array['{CUST}', '{STR}', null]::uuid[])[1 + g % 3],"
           "        (array['completed', 'pending', 'completed', 'accepted', 'preparing', 'ready', 'completed',"
           "               'cancelled', 'withdrawn', 'completed'])[1 + g % 10],"
           "        0.01 * (100 + (g * 37) % 9000), case when g % 4 = 0 then 0.01 * (g % 100) else 0 end,"
           "        g % 17 = 0, g % 9 = 0, timestamptz '2026-02-01T00:00:00Z' + g * interval '337 minutes'"
           "   from generate_series(1, 400) g;"
           "insert into order_items (order_id, product_name_ar, product_name_fr, unit_type, quantity, unit_price,"
           "                         subtotal, profit)"
           " select o.id, 'p', 'p', 'par_kilo', 0.125 * (1 + n), 1, 1,"
           "        case when n = 2 then -0.35 else 0.01 * (1 + (n * 13) % 70) end"
           "   from orders o, generate_series(0, 2) n where o.shop_id = '{A}' and n <= (extract(minute from "
           "o.created_at)::int % 3);"
           "insert into orders (shop_id, customer_id, status, total, created_at)"
           " select '{B}', '{CUST}', 'completed', 1000, timestamptz '2026-02-01' + g * interval '1 day'"
           "   from generate_series(1, 60) g;"
           "insert into debts (customer_id, shop_id, amount, description, created_at)"
           " select (array['{CUST}', '{STR}']::uuid[])[1 + g % 2], '{A}',"
           "        case when g % 3 = 0 then -0.01 * (1 + g % 500) else 0.01 * (1 + (g * 7) % 900) end,"
           "        (array['credit_purchase', 'order_returned', null, 'manual_payment', 'order_cancelled'])[1 + g % 5],"
           "        timestamptz '2026-02-01T00:00:00Z' + g * interval '173 minutes'"
           "   from generate_series(1, 300) g;"
           "insert into offline_debts (offline_customer_id, shop_id, amount, description, created_at)"
           " select '{OA}', '{A}', case when g % 2 = 0 then -1.5 else 2.25 end,"
           "        (array['', 'order_returned', 'cash'])[1 + g % 3],"
           "        timestamptz '2026-02-01T03:00:00Z' + g * interval '1 day'"
           "   from generate_series(1, 80) g;"
           "insert into shop_expenses (shop_id, name, amount, expense_date, is_archived, is_deleted)"
           " select '{A}', 'e', 0.1 * g, date '2026-02-01' + g % 80, g % 5 = 0, g % 7 = 0"
           "   from generate_series(1, 120) g;"
           "insert into inventory_losses (shop_id, product_name, quantity, cost_price, reason, loss_date)"
           " select '{A}', 'l', 0.5, g, (array['expiry', 'damage'])[1 + g % 2], date '2026-02-01' + g % 80"
           "   from generate_series(1, 60) g");
    }

    // The periods the dashboard and its charts ask for, in three offsets: local days, weeks and
    // months, UTC days (read from the day rows alone), a day within one UTC day, and open sides.
    static QList<Period> periods()
    {
        QList<Period> list;
        for (const char *offset : {"+04:00", "-03:00", "+00:00"}) {
            const QString z = QLatin1String(offset);
            list.append({"2026-03-10T00:00:00.000" + z, "2026-03-11T00:00:00.000" + z, "2026-03-10", "2026-03-10"});
            list.append({"2026-03-02T00:00:00.000" + z, "2026-03-09T00:00:00.000" + z, "2026-03-02", "2026-03-08"});
            list.append({"2026-03-01T00:00:00.000" + z, "2026-04-01T00:00:00.000" + z, "2026-03-01", "2026-03-31"});
            list.append({"2026-02-14T13:20:00.000" + z, "2026-04-20T00:00:00.000" + z, "2026-02-14", "2026-04-19"});
        }
        list.append({"2026-03-01T00:00:00.000+04:00", {}, "2026-03-01", {}});
        list.append({{}, "2026-02-20T00:00:00.000-03:00", {}, "2026-02-19"});
        list.append(Period{});
        list.append({"2025-01-01T00:00:00.000+04:00", "2025-01-02T00:00:00.000+04:00", "2025-01-01", "2025-01-01"});
        return list;
    }

    Reply summaries(const QString &who, const QList<Period> &list)
    {
        QStringList items;
        for (const Period &p : list)
            items.append(QStringLiteral(R"({"from": %1, "before": %2, "first_day": %3, "last_day": %4})")
                             .arg(jsonOrNull(p.from), jsonOrNull(p.before), jsonOrNull(p.firstDay),
                                  jsonOrNull(p.lastDay)));
        return rest(who, "POST", "/rest/v1/rpc/shop_finance_summaries",
                    QStringLiteral(R"({"p_shop_id": "{A}", "p_periods": [%1]})").arg(items.join(u',')));
    }

    // Every period's figures as the shop reads them in one call equal its rows' sums.
    void expectFiguresMatchTheRows()
    {
        const QList<Period> list = periods();
        const Reply reply = summaries("shopA", list);
        ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
        const QJsonArray answered = reply.json().array();
        ASSERT_EQ(answered.size(), list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            const Period &p = list.at(i);
            SCOPED_TRACE((p.from + QStringLiteral(" → ") + p.before).toStdString());
            const QString query = QString::fromLatin1(kFiguresOfRows)
                                      .arg(sqlOrNull(p.from, "timestamptz"), sqlOrNull(p.before, "timestamptz"),
                                           sqlOrNull(p.firstDay, "date"), sqlOrNull(p.lastDay, "date"));
            const QJsonObject expected = QJsonDocument::fromJson(one(query).toUtf8()).object();
            EXPECT_EQ(QJsonDocument(answered.at(i).toObject()).toJson(QJsonDocument::Compact).toStdString(),
                      QJsonDocument(expected).toJson(QJsonDocument::Compact).toStdString());
        }
    }

    // Every client's figures as the shop reads them equal its rows' counts; so do those of some.
    void expectClientFiguresMatchTheRows()
    {
        const QJsonObject expected = QJsonDocument::fromJson(one(kClientFiguresOfRows).toUtf8()).object();
        const Reply all = rest("shopA", "POST", "/rest/v1/rpc/shop_client_figures", R"({"p_shop_id": "{A}"})");
        ASSERT_EQ(all.status, 200) << all.body.toStdString();
        QJsonObject read;
        for (const QJsonValue &row : all.json().array()) {
            const QJsonObject f = row.toObject();
            read.insert(f.value("customer_id").toString(),
                        QJsonArray{f.value("orders"), f.value("owed"), f.value("repaid"), f.value("entries")});
        }
        EXPECT_EQ(read, expected);
        const Reply some = rest("shopA", "POST", "/rest/v1/rpc/shop_client_figures_of",
                                R"({"p_shop_id": "{A}", "p_customer_ids": ["{STR}"]})");
        ASSERT_EQ(some.status, 200) << some.body.toStdString();
        const QJsonArray rows = some.json().array();
        ASSERT_EQ(rows.size(), expected.contains(idOf("stranger")) ? 1 : 0);
        if (!rows.isEmpty())
            EXPECT_EQ(rows.first().toObject().value("orders"), expected.value(idOf("stranger")).toArray().at(0));
    }

    // Every period's best sellers, paid in cash, on credit or either, as the shop reads them,
    // equal what the lines add up to; a shorter list is the head of the longer one. Compared
    // through JSON numbers, so that 1.000 kept and 1 counted read alike.
    void expectBestSellersMatchTheRows()
    {
        const auto compact = [](const QJsonArray &a) {
            return QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString();
        };
        for (const Period &p : periods()) {
            for (const char *payment : {"all", "cash", "credit"}) {
                SCOPED_TRACE(
                    (p.from + QStringLiteral(" → ") + p.before + u' ' + QLatin1String(payment)).toStdString());
                const QString body =
                    QStringLiteral(R"({"p_start": %1, "p_end": %2, "p_payment": "%3", "p_limit": %4})")
                        .arg(jsonOrNull(p.from), jsonOrNull(p.before), QLatin1String(payment));
                const QString query = QString::fromLatin1(kBestSellersOfRows)
                                          .arg(sqlOrNull(p.from, "timestamptz"), sqlOrNull(p.before, "timestamptz"),
                                               QLatin1String(payment));
                const QJsonArray expected = QJsonDocument::fromJson(one(query).toUtf8()).array();
                const Reply whole = rest("shopA", "POST", "/rest/v1/rpc/top_products_by_sales", body.arg(200));
                ASSERT_EQ(whole.status, 200) << whole.body.toStdString();
                EXPECT_EQ(compact(whole.json().array()), compact(expected));
                const Reply head = rest("shopA", "POST", "/rest/v1/rpc/top_products_by_sales", body.arg(2));
                ASSERT_EQ(head.status, 200) << head.body.toStdString();
                QJsonArray first;
                for (qsizetype i = 0; i < std::min<qsizetype>(2, expected.size()); ++i)
                    first.append(expected.at(i));
                EXPECT_EQ(compact(head.json().array()), compact(first));
            }
        }
    }

    QString orderOf(const char *status, int skip = 0)
    {
        return one(QStringLiteral("select id from orders where shop_id = '{A}' and status = '%1' and not "
                                  "awaiting_proof order by created_at offset %2 limit 1")
                       .arg(QLatin1String(status))
                       .arg(skip));
    }
};

TEST_F(KeptFigures, PeriodFiguresAreTheRowsSumsWhateverTheWrites)
{
    expectFiguresMatchTheRows();

    // The shop's decisions: accept, complete, reject (cancelled), return (withdrawn).
    const QString pending = orderOf("pending"), ready = orderOf("ready"), preparing = orderOf("preparing");
    const QString rejected = orderOf("pending", 1);
    EXPECT_EQ(rest("shopA", "POST", "/rest/v1/rpc/accept_order",
                   QStringLiteral(R"({"p_order_id": "%1", "p_prep_minutes": 10})").arg(pending))
                  .status,
              200);
    EXPECT_EQ(rest("shopA", "PATCH", "/rest/v1/orders?id=eq." + ready, R"({"status": "completed"})").status, 204);
    EXPECT_EQ(rest("shopA", "POST", "/rest/v1/rpc/reject_order",
                   QStringLiteral(R"({"p_order_id": "%1", "p_reason": "x"})").arg(rejected))
                  .status,
              200);
    EXPECT_EQ(rest("shopA", "POST", "/rest/v1/rpc/shop_return_order",
                   QStringLiteral(R"({"p_order_id": "%1", "p_reason": "y"})").arg(preparing))
                  .status,
              200);
    expectFiguresMatchTheRows();

    // Direct changes: a sold order's lines edited, added and removed, its total and credit part,
    // its day moved across midnight, a waiting order's receipt filed and another sent back to
    // waiting, a completed order cancelled, an order removed; debts and offline debts added,
    // changed and removed; an expense undone.
    const QString sold = orderOf("completed"), other = orderOf("completed", 3), third = orderOf("completed", 5);
    su("update order_items set quantity = quantity * 3, profit = profit - 0.07 where order_id = '" + sold + "';"
       "insert into order_items (order_id, product_name_ar, product_name_fr, unit_type, quantity, unit_price,"
       " subtotal, profit) values ('" + other + "', 'n', 'n', 'par_unite', 2, 5, 10, 1.25);"
       "delete from order_items where id = (select id from order_items where order_id = '" + third + "' limit 1);"
       "update orders set total = total + 10, credit_amount = 2.5 where id = '" + other + "';"
       "update orders set created_at = created_at + interval '19 hours' where id = '" + third + "';"
       "update orders set awaiting_proof = false where shop_id = '{A}' and awaiting_proof"
       "   and id in (select id from orders where shop_id = '{A}' and awaiting_proof limit 5);"
       "update orders set awaiting_proof = true where id = '" + orderOf("completed", 7) + "';"
       "update orders set status = 'cancelled' where id = '" + orderOf("completed", 9) + "';"
       "delete from orders where id = '" + orderOf("cancelled") + "';"
       "delete from orders where id = '" + orderOf("completed", 11) + "';"
       "update debts set amount = amount * 2 where shop_id = '{A}' and description is null;"
       "delete from debts where id in (select id from debts where shop_id = '{A}' limit 7);"
       "update offline_debts set amount = -amount where description = 'cash';"
       "update shop_expenses set is_deleted = true where amount > 11");
    expectFiguresMatchTheRows();

    // Several completions and payments at once.
    QList<BatchCall> calls;
    for (int i = 0; i < 6; ++i)
        calls.append({"shopA", "PATCH", "/rest/v1/orders?id=eq." + orderOf("ready", i), R"({"status": "completed"})"});
    for (int i = 0; i < 4; ++i)
        calls.append({"shopA", "POST", "/rest/v1/rpc/settle_debt",
                      R"({"p_customer_id": "{CUST}", "p_amount": 0.5, "p_description": null})"});
    for (const Reply &r : atOnce(calls))
        EXPECT_LT(r.status, 300) << r.body.toStdString();
    expectFiguresMatchTheRows();

    // The day rows hold what a count afresh gives.
    EXPECT_EQ(one("select count(*) from (select day, completed_total, completed, credit_total, profit_total"
                  "   from private.shop_order_days where shop_id = '{A}'"
                  "    and (completed_total, completed, credit_total, profit_total) <> (0, 0, 0, 0)) k"
                  " full join (select (o.created_at at time zone 'UTC')::date as day, sum(o.total) completed_total,"
                  "                   count(*) completed, sum(o.credit_amount) credit_total,"
                  "                   sum((select coalesce(sum(i.quantity * i.profit), 0) from order_items i"
                  "                         where i.order_id = o.id)) profit_total"
                  "              from orders o where o.shop_id = '{A}' and o.status = 'completed'"
                  "               and not o.awaiting_proof group by 1) r using (day)"
                  " where (k.completed_total, k.completed, k.credit_total, k.profit_total)"
                  "       is distinct from (r.completed_total, r.completed, r.credit_total, r.profit_total)"),
              "0");
}

TEST_F(KeptFigures, AnotherShopReadsNoFiguresAndABadListIsRefused)
{
    const Reply stranger = summaries("shopB", {Period{}});
    ASSERT_EQ(stranger.status, 200) << stranger.body.toStdString();
    const QJsonObject zero = stranger.json().array().first().toObject();
    for (const char *key : {"revenue", "completed_orders", "gross_profit", "expenses", "inventory_loss",
                            "debt_added", "debt_settled", "credit"})
        EXPECT_EQ(zero.value(key).toDouble(), 0) << key;
    EXPECT_EQ(rest("shopB", "POST", "/rest/v1/rpc/shop_client_figures", R"({"p_shop_id": "{A}"})").body, "[]");
    EXPECT_GE(rest("shopA", "POST", "/rest/v1/rpc/shop_finance_summaries",
                   R"({"p_shop_id": "{A}", "p_periods": {"from": null}})")
                  .status,
              400);
    EXPECT_EQ(summaries("shopA", {}).body, "[]");
}

TEST_F(KeptFigures, ClientFiguresAreTheRowsCountsWhateverTheWrites)
{
    expectClientFiguresMatchTheRows();

    const QString waiting = one("select id from orders where shop_id = '{A}' and awaiting_proof and customer_id "
                                "is not null limit 1");
    su("update orders set awaiting_proof = false where id = '" + waiting + "';"
       "update orders set customer_id = '{STR}' where id in (select id from orders where customer_id = '{CUST}' "
       "   and shop_id = '{A}' limit 4);"
       "update orders set customer_id = null where id in (select id from orders where customer_id = '{STR}' "
       "   and shop_id = '{A}' limit 3);"
       "delete from orders where id in (select id from orders where customer_id = '{CUST}' and shop_id = '{A}' "
       "   limit 2);"
       "update debts set amount = -amount where id in (select id from debts where shop_id = '{A}' limit 5);"
       "update debts set customer_id = '{STR}' where id in (select id from debts where customer_id = '{CUST}'"
       "   and shop_id = '{A}' limit 5);"
       "delete from debts where id in (select id from debts where shop_id = '{A}' and customer_id = '{STR}' "
       "   limit 9)");
    expectClientFiguresMatchTheRows();

    // Orders placed, debts settled and paid back, all at once.
    QList<BatchCall> calls;
    for (int i = 0; i < 5; ++i)
        calls.append({"shopA", "POST", "/rest/v1/rpc/settle_debt",
                      R"({"p_customer_id": "{CUST}", "p_amount": 0.25, "p_description": null})"});
    for (int i = 0; i < 3; ++i)
        calls.append({"shopA", "PATCH", "/rest/v1/orders?id=eq." + orderOf("ready", i), R"({"status": "cancelled"})"});
    for (const Reply &r : atOnce(calls))
        EXPECT_LT(r.status, 300) << r.body.toStdString();
    su("insert into orders (shop_id, customer_id, status, total) select '{A}', '{CUST}', 'pending', 5"
       "  from generate_series(1, 3)");
    expectClientFiguresMatchTheRows();
}

TEST_F(KeptFigures, BestSellersAreTheLinesSumsWhateverTheWrites)
{
    // Three products of shop A sold on the orders of the world above, up to four lines each (a
    // product twice in an order now and then, under two names), some with a picture; the lines
    // already there are those of a removed product.
    const QString p1 = uuidOf(71, 1), p2 = uuidOf(71, 2), p3 = uuidOf(71, 3);
    su("insert into products (id, shop_id, name_ar, name_fr, price, stock) values"
       " ('" + p1 + "', '{A}', 'أرز', 'riz', 2, 10), ('" + p2 + "', '{A}', 'بن', 'café', 2, 10),"
       " ('" + p3 + "', '{A}', 'تمر', 'dattes', 2, 10);"
       "insert into order_items (order_id, product_id, product_name_ar, product_name_fr, unit_type, quantity,"
       "                         unit_price, subtotal, photo_url)"
       " select o.id, (array['" + p1 + "', '" + p2 + "', '" + p3 + "']::uuid[])[1 + (h + n) % 3],"
       "        'بيع ' || (h + n) % 3 || ' ' || n / 3, 'vente ' || (h * 7 + n) % 5, 'par_unite', 0.5 * (1 + n), 2,"
       "        1 + n, case when (h + n) % 4 = 0 then 'https://pic.test/' || (h + n) % 7 || '.jpg' end"
       "   from (select id, extract(hour from created_at)::int as h from orders where shop_id = '{A}') o,"
       "        generate_series(0, 3) n where n <= o.h % 4");
    expectBestSellersMatchTheRows();

    // Direct changes: a product removed (its lines keep the names they were sold under), lines
    // edited, moved to another product and another order, removed with the greatest picture of
    // their day; orders cancelled and completed again, put on credit, moved across midnight,
    // removed; a new sale written line by line.
    const QString sold = orderOf("completed"), other = orderOf("completed", 2), third = orderOf("completed", 4);
    su("delete from products where id = '" + p2 + "';"
       "update order_items set quantity = quantity * 3, subtotal = subtotal + 1 where order_id = '" + sold + "';"
       "update order_items set product_id = '" + p3 + "' where product_id = '" + p1 + "'"
       "   and order_id in (select id from orders where shop_id = '{A}' and status = 'completed' limit 9);"
       "update order_items set order_id = '" + other + "' where order_id = '" + third + "';"
       "delete from order_items where photo_url = (select max(photo_url) from order_items"
       "   where order_id = '" + other + "');"
       "update orders set status = 'cancelled' where id = '" + orderOf("completed", 6) + "';"
       "update orders set status = 'completed' where id = '" + orderOf("cancelled") + "';"
       "update orders set credit_amount = least(total, 2.5) where id = '" + other + "';"
       "update orders set created_at = created_at + interval '19 hours' where id = '" + sold + "';"
       "delete from orders where id = '" + orderOf("completed", 8) + "';"
       "insert into orders (id, shop_id, status, total, created_at)"
       "   values ('" + uuidOf(72, 1) + "', '{A}', 'completed', 9, '2026-03-10T12:00:00Z');"
       "insert into order_items (order_id, product_id, product_name_ar, product_name_fr, unit_type, quantity,"
       "   unit_price, subtotal, photo_url) values ('" + uuidOf(72, 1) + "', '" + p1 + "', 'x', 'x', 'par_unite',"
       "   1, 4, 4, 'https://pic.test/z.jpg');"
       "insert into order_items (order_id, product_id, product_name_ar, product_name_fr, unit_type, quantity,"
       "   unit_price, subtotal) values ('" + uuidOf(72, 1) + "', '" + p1 + "', 'y', 'y', 'par_unite', 1, 5, 5)");
    expectBestSellersMatchTheRows();

    // Several completions and cancellations at once.
    QList<BatchCall> calls;
    for (int i = 0; i < 6; ++i)
        calls.append({"shopA", "PATCH", "/rest/v1/orders?id=eq." + orderOf("ready", i), R"({"status": "completed"})"});
    for (int i = 0; i < 3; ++i)
        calls.append({"shopA", "PATCH", "/rest/v1/orders?id=eq." + orderOf("completed", 10 + i),
                      R"({"status": "cancelled"})"});
    for (const Reply &r : atOnce(calls))
        EXPECT_LT(r.status, 300) << r.body.toStdString();
    expectBestSellersMatchTheRows();

    // No row is left for a product nobody bought on that day.
    EXPECT_EQ(one("select count(*) from private.shop_product_days where orders <= 0 or quantity <= 0"), "0");
}

// A sale completed while its product is deleted elsewhere: whichever of the two is held open in
// its transaction while the other is sent, the day's best sellers end as a recount files them
// (the sale under the name it was sold as), and the kept rows equal the recount.
TEST_F(KeptFigures, BestSellersHoldWhenASaleAndItsProductsRemovalMeet)
{
    auto &backend = testsupport::Backend::instance();
    struct Case
    {
        const char *name;
        const char *held; // run in a transaction of the test's own, kept open
        const char *who;  // then sent through the gateway by this account
        QByteArray method;
        const char *path;
        const char *body;
    };
    const QString product = uuidOf(73, 1), order = uuidOf(73, 2);
    const Case cases[] = {
        {"the sale held, the removal sent", "update orders set status = 'completed' where id = '{ORDER}'", "shopA",
         "DELETE", "/rest/v1/products?id=eq.{PRODUCT}", ""},
        {"the removal held, the sale sent", "delete from products where id = '{PRODUCT}'", "customer", "POST",
         "/rest/v1/rpc/confirm_delivery", R"({"p_order_id": "{ORDER}"})"},
    };
    const auto named = [&](QString text) {
        return fill(text.replace(QLatin1String("{PRODUCT}"), product).replace(QLatin1String("{ORDER}"), order));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        su(named("delete from orders where id = '{ORDER}'; delete from products where id = '{PRODUCT}';"
                 "insert into products (id, shop_id, name_ar, name_fr, price, stock)"
                 "  values ('{PRODUCT}', '{A}', 'عسل', 'miel', 3, 10);"
                 "insert into orders (id, shop_id, customer_id, status, total, created_at)"
                 "  values ('{ORDER}', '{A}', '{CUST}', 'ready', 6, '2026-03-10T12:00:00Z');"
                 "insert into order_items (order_id, product_id, product_name_ar, product_name_fr, unit_type,"
                 "  quantity, unit_price, subtotal) values ('{ORDER}', '{PRODUCT}', 'عسل مبيع', 'miel vendu',"
                 "  'par_unite', 2, 3, 6)"));

        backend::PgConnection held(backend.databaseConninfo());
        held.command("begin");
        held.command(named(QString::fromLatin1(c.held)).toUtf8());

        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(backend.url().toString() + named(QString::fromLatin1(c.path))));
        request.setRawHeader("apikey", backend.publishableKey().toUtf8());
        request.setRawHeader("Authorization", "Bearer " + tokenOf(QLatin1String(c.who)).toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        QNetworkReply *reply = manager.sendCustomRequest(request, c.method, named(QString::fromUtf8(c.body)).toUtf8());
        // The other side either ends or waits for the held one; only then is that one committed.
        const auto waiting = [&] {
            return one("select count(distinct l.pid) from pg_locks l join pg_stat_activity a on a.pid = l.pid"
                       " where not l.granted and a.datname = current_database()") != "0";
        };
        ASSERT_TRUE(testsupport::waitFor([&] { return reply->isFinished() || waiting(); }));
        held.command("commit");
        ASSERT_TRUE(testsupport::waitFor([&] { return reply->isFinished(); }));
        EXPECT_LT(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 300)
            << reply->readAll().constData();
        EXPECT_EQ(one(named("select status from orders where id = '{ORDER}'")), "completed");
        reply->deleteLater();

        // The day's row is the sale's, under the name it was sold as, and no other drifted.
        EXPECT_EQ(one(named("select count(*) from private.shop_product_days where shop_id = '{A}'"
                            " and day = '2026-03-10' and product_id is null and sold_name_ar = 'عسل مبيع'")),
                  "1");
        EXPECT_EQ(one(named("select count(*) from private.shop_product_days where product_id = '{PRODUCT}'")), "0");
        EXPECT_EQ(one("select coalesce(string_agg(d::text, ' | '), '') from"
                      " ((select * from private.shop_product_days where shop_id = '{A}'"
                      "   except all select * from private.product_days_counted('{A}'))"
                      " union all (select * from private.product_days_counted('{A}')"
                      "   except all select * from private.shop_product_days where shop_id = '{A}')) d"),
                  "");
    }
    expectBestSellersMatchTheRows();
}

} // namespace

// The shop's bottom-bar and dashboard counters and its clients joined per span, read by the
// database: for every day and seen time the shop asks with, each count is what its own rows add up
// to (another shop's rows, inactive members and decided proofs never count), and the counters move
// as the credit book, the proofs, the orders, the members and the stock change.
#include "text_or_null.h"
#include "world.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <functional>

using namespace rulestest;

namespace {

// Extra customers {C1}..{C8}, beyond the world's two.
QString clientId(int n)
{
    return uuidOf(0xc, n);
}

QString withClients(QString text)
{
    for (int n = 1; n <= 8; ++n)
        text.replace(QStringLiteral("{C%1}").arg(n), clientId(n));
    return text;
}

// The counters as the app counted them from its lists: active members and their credit books, the
// repayment proofs waiting, the products in stock, the pending orders the shop sees. Amounts as text.
// %1 the shop, %2 its day, %3 orders seen, %4 debts seen.
const char kCountersOfRows[] = R"(
    with m as (select (select count(*) from debts d where d.shop_id = c.shop_id and d.customer_id = c.customer_id) n,
                      (select coalesce(sum(d.amount), 0) from debts d
                        where d.shop_id = c.shop_id and d.customer_id = c.customer_id) balance
                 from shop_customers c where c.shop_id = %1 and c.is_active),
         p as (select created_at from payment_proofs where shop_id = %1 and status = 'pending' and type = 'debt')
    select json_build_object(
        'clients', (select json_build_object(
                        'clients', count(*),
                        'in_debt', count(*) filter (where n > 0 and balance > 0),
                        'settled', count(*) filter (where n > 0 and balance <= 0),
                        'owed', coalesce(sum(balance) filter (where balance > 0), 0)::text) from m),
        'proofs', (select json_build_object(
                       'repayments', count(*),
                       'new_repayments', count(*) filter (where %4 is null or created_at > %4)) from p),
        'stock', (select json_build_object(
                      'stock_value', coalesce(sum(stock * capital_cost) filter (where stock > 0), 0)::text,
                      'expiring', count(*) filter (where stock > 0 and expiry_date >= %2 and expiry_date <= %2 + 7))
                    from products where shop_id = %1),
        'new_orders', (select count(*) from orders
                        where shop_id = %1 and status = 'pending' and not is_archived and not awaiting_proof
                          and (%3 is null or created_at > %3)))::text)";

// What a counters answer says, amounts as decimal text.
struct Counters
{
    int clients = 0, inDebt = 0, settled = 0;
    QString owed;
    int repayments = 0, newRepayments = 0;
    QString stockValue;
    int expiring = 0, newOrders = 0;
};

// An amount as the app reads it: the shortest decimal that names the JSON number (the sums of the
// rows come as text).
QString amountOf(const QJsonValue &v)
{
    return v.isDouble() ? QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest) : v.toString();
}

Counters countersOf(const QJsonObject &o)
{
    const QJsonObject c = o.value("clients").toObject(), p = o.value("proofs").toObject(),
                      s = o.value("stock").toObject();
    return {c.value("clients").toInt(-1),     c.value("in_debt").toInt(-1),
            c.value("settled").toInt(-1),     amountOf(c.value("owed")),
            p.value("repayments").toInt(-1),  p.value("new_repayments").toInt(-1),
            amountOf(s.value("stock_value")), s.value("expiring").toInt(-1),
            o.value("new_orders").toInt(-1)};
}

// The shop's day and what it has seen, as the app sends them.
struct Asked
{
    QString today, ordersSeen, debtsSeen;
};

constexpr char kToday[] = "2026-05-10";

class LiveCounters : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Shop A's members: the customer (orders but no book), C1 in debt, C2 settled at zero, C3
        // repaid beyond what it owed, C4 no rows at all, C5 inactive and owing, C7 also a member
        // of B with a debt there; C6 owes A without being a member. B: the stranger and C7 owe,
        // C8 is settled.
        su(withClients(
            "insert into auth.users (id) select ('0000000c-0000-4000-8000-' || lpad(n::text, 12, '0'))::uuid"
            "  from generate_series(1, 8) n;"
            "insert into public.users (id, username, role, name)"
            " select ('0000000c-0000-4000-8000-' || lpad(n::text, 12, '0'))::uuid, 'live.' || n, 'customer', "
            "'L'"
            "   from generate_series(1, 8) n;"
            "delete from debts where customer_id = '{CUST}';"
            "update shop_customers set credit_enabled = true, joined_at = '2026-04-01T00:00:00Z'"
            " where customer_id = '{CUST}';"
            "update shop_customers set joined_at = '2026-04-02T06:00:00Z' where customer_id = '{STR}';"
            "insert into shop_customers (shop_id, customer_id, is_active, joined_at) values"
            " ('{A}', '{C1}', true, '2026-04-01T23:59:59.999Z'), ('{A}', '{C2}', true, "
            "'2026-04-02T00:00:00Z'),"
            " ('{A}', '{C3}', true, '2026-04-03T12:00:00Z'), ('{A}', '{C4}', true, '2026-04-10T00:00:00Z'),"
            " ('{A}', '{C5}', false, '2026-04-02T06:00:00Z'), ('{A}', '{C7}', true, '2026-04-02T06:00:00Z'),"
            " ('{B}', '{C7}', true, '2026-04-02T06:00:00Z'), ('{B}', '{C8}', true, '2026-04-02T06:00:00Z');"
            "insert into debts (shop_id, customer_id, amount) values"
            " ('{A}', '{C1}', 20), ('{A}', '{C1}', -5), ('{A}', '{C1}', 0.1), ('{A}', '{C1}', 0.2),"
            " ('{A}', '{C2}', 10), ('{A}', '{C2}', -10), ('{A}', '{C3}', 5), ('{A}', '{C3}', -7.55),"
            " ('{A}', '{C5}', 100), ('{A}', '{C6}', 50),"
            " ('{B}', '{C7}', 30), ('{B}', '{STR}', 2.5), ('{B}', '{C8}', 4), ('{B}', '{C8}', -4);"
            // Repayment proofs: three waiting at A (one order proof, one decided each way beside them).
            "update payment_proofs set created_at = '2026-05-01T10:00:00Z' where id = '{PP}';"
            "insert into payment_proofs (shop_id, customer_id, type, bank, image_url, amount, status, "
            "created_at)"
            " values ('{A}', '{C1}', 'debt', 'sedad', 'u', 1, 'pending', '2026-05-03T10:00:00Z'),"
            "        ('{A}', '{C2}', 'debt', 'sedad', 'u', 1, 'pending', '2026-05-05T10:00:00Z'),"
            "        ('{A}', '{CUST}', 'order', 'sedad', 'u', 1, 'pending', '2026-05-06T10:00:00Z'),"
            "        ('{A}', '{C1}', 'debt', 'sedad', 'u', 1, 'confirmed', '2026-05-06T10:00:00Z'),"
            "        ('{A}', '{C3}', 'debt', 'sedad', 'u', 1, 'rejected', '2026-05-06T10:00:00Z'),"
            "        ('{B}', '{STR}', 'debt', 'sedad', 'u', 1, 'pending', '2026-05-06T10:00:00Z');"
            // Orders: three pending the shop sees (O1 among them), one waiting for its receipt,
            // one archived, one accepted; B's own.
            "update orders set created_at = '2026-05-02T08:00:00Z' where id = '{O1}';"
            "insert into orders (shop_id, customer_id, status, total, awaiting_proof, is_archived, "
            "created_at)"
            " values ('{A}', '{C1}', 'pending', 3, false, false, '2026-05-04T08:00:00Z'),"
            "        ('{A}', '{C7}', 'pending', 3, false, false, '2026-05-06T08:00:00Z'),"
            "        ('{A}', '{C1}', 'pending', 3, true, false, '2026-05-06T09:00:00Z'),"
            "        ('{A}', '{C1}', 'pending', 3, false, true, '2026-05-06T09:00:00Z'),"
            "        ('{A}', '{C2}', 'accepted', 3, false, false, '2026-05-06T09:00:00Z'),"
            "        ('{B}', '{STR}', 'pending', 3, false, false, '2026-05-06T09:00:00Z');"
            // Products: in stock without expiry; 1 expiring on the day, 2 seven days on, 4 eight
            // days on, 8 the day before; none out of stock, however close its expiry; B's.
            "update products set capital_cost = 0 where id = '{PA}';"
            "insert into products (shop_id, name_ar, name_fr, stock, capital_cost, expiry_date)"
            " values ('{A}', 'a', 'a', 2.5, 1.1, null), ('{A}', 'b', 'b', 3, 0.1, '2026-05-10'),"
            "        ('{A}', 'c', 'c', 0, 7, '2026-05-10'), ('{A}', 'd', 'd', 0, 9, '2026-05-11'),"
            "        ('{B}', 'e', 'e', 10, 100, '2026-05-10');"
            "insert into products (shop_id, name_ar, name_fr, stock, capital_cost, expiry_date)"
            " select '{A}', 'x', 'x', s, c, d from (values (2, 1, 0.2, date '2026-05-17'), (4, 4, 2, date "
            "'2026-05-18'),"
            "                                             (8, 6, 0.05, date '2026-05-09')) v(k, s, c, d),"
            "       generate_series(1, 8) g where g <= k"));
    }

    Reply ask(const QString &who, const Asked &a)
    {
        return rest(who, "POST", "/rest/v1/rpc/shop_live_counters",
                    QStringLiteral(R"({"p_today": %1, "p_orders_seen": %2, "p_debts_seen": %3})")
                        .arg(jsonOrNull(a.today), jsonOrNull(a.ordersSeen), jsonOrNull(a.debtsSeen)));
    }

    // The amounts are the same number, whatever their scale.
    void expectSameAmount(const QString &read, const QString &want, const char *what)
    {
        EXPECT_EQ(one("select $1::numeric = $2::numeric", {read, want}), "true")
            << what << ": read " << read.toStdString() << ", want " << want.toStdString();
    }

    void expectCounters(const Counters &read, const Counters &want)
    {
        EXPECT_EQ(read.clients, want.clients);
        EXPECT_EQ(read.inDebt, want.inDebt);
        EXPECT_EQ(read.settled, want.settled);
        expectSameAmount(read.owed, want.owed, "owed");
        EXPECT_EQ(read.repayments, want.repayments);
        EXPECT_EQ(read.newRepayments, want.newRepayments);
        expectSameAmount(read.stockValue, want.stockValue, "stock value");
        EXPECT_EQ(read.expiring, want.expiring);
        EXPECT_EQ(read.newOrders, want.newOrders);
    }

    // The counters `who` reads, checked against what its rows add up to; answered for more checks.
    Counters readAndMatchRows(const QString &who, const QString &shop, const Asked &a)
    {
        const Reply reply = ask(who, a);
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        const Counters read = countersOf(reply.json().object());
        const QString query =
            QString::fromLatin1(kCountersOfRows)
                .arg(QStringLiteral("'%1'::uuid").arg(shop), sqlOrNull(a.today, "date"),
                     sqlOrNull(a.ordersSeen, "timestamptz"), sqlOrNull(a.debtsSeen, "timestamptz"));
        const Counters rows = countersOf(QJsonDocument::fromJson(one(query).toUtf8()).object());
        {
            SCOPED_TRACE("against the rows");
            expectCounters(read, rows);
        }
        return read;
    }

    Reply joined(const QString &who, const QString &body)
    {
        return rest(who, "POST", "/rest/v1/rpc/shop_joined_counts", body);
    }
};

TEST_F(LiveCounters, CountsAreWhatTheShopsRowsAddUpToForEveryDayAndSeenTime)
{
    const struct
    {
        Asked asked;
        int newRepayments, expiring, newOrders;
    } cases[] = {
        // Nothing seen yet: every pending order and waiting proof is new.
        {{kToday, {}, {}}, 3, 3, 3},
        // Seen exactly at a row's time: that row is no longer new.
        {{kToday, "2026-05-02T08:00:00Z", "2026-05-01T10:00:00Z"}, 2, 3, 2},
        // Seen times in another offset.
        {{kToday, "2026-05-05T03:00:00+04:00", "2026-05-04T00:00:00+04:00"}, 1, 3, 1},
        {{kToday, "2026-05-06T08:00:00Z", "2026-05-05T10:00:00Z"}, 0, 3, 0},
        {{kToday, "2026-05-06T08:00:00Z", "2026-05-05T09:59:59.999Z"}, 1, 3, 0},
        // The expiry window [day, day + 7] slides with the shop's day.
        {{"2026-05-09", {}, {}}, 3, 9, 3},
        {{"2026-05-11", {}, {}}, 3, 6, 3},
        {{"2026-05-18", {}, {}}, 3, 4, 3},
        {{"2026-05-02", {}, {}}, 3, 8, 3},
        {{"2026-05-19", {}, {}}, 3, 0, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.asked.today + u' ' + c.asked.ordersSeen + u' ' + c.asked.debtsSeen).toStdString());
        const Counters read = readAndMatchRows("shopA", idOf("shopA"), c.asked);
        // Six active members: C1 owes 15.30; C2 and C3 are settled; the customer, C4 and C7 have
        // no book at A. In stock at cost: 2.75 + 0.3 + 2 × 0.2 + 4 × 8 + 8 × 0.3.
        expectCounters(read, {6, 1, 2, "15.3", 3, c.newRepayments, "37.85", c.expiring, c.newOrders});
    }

    // A staff session reads its shop's counters.
    const Reply staff = ask("staffA", {kToday, {}, {}});
    ASSERT_EQ(staff.status, 200) << staff.body.toStdString();
    expectCounters(countersOf(staff.json().object()), {6, 1, 2, "15.3", 3, 3, "37.85", 3, 3});
}

TEST_F(LiveCounters, AnotherShopCountsOnlyItsOwnAndOnlyAShopMayAsk)
{
    // B: the stranger, C7 and C8; the stranger and C7 owe 32.5; its product at 10 × 100 expires on
    // the day, the seeded one has no cost.
    const Counters b = readAndMatchRows("shopB", idOf("shopB"), {kToday, {}, {}});
    expectCounters(b, {3, 2, 1, "32.5", 1, 1, "1000", 1, 1});
    expectCounters(
        readAndMatchRows("shopB", idOf("shopB"), {kToday, "2026-05-06T09:00:00Z", "2026-05-06T10:00:00Z"}),
        {3, 2, 1, "32.5", 1, 0, "1000", 1, 0});

    const struct
    {
        const char *who;
        QString body;
        const char *refusal;
    } refused[] = {
        {"customer", R"({"p_today": "2026-05-10", "p_orders_seen": null, "p_debts_seen": null})",
         "shop_only"},
        {"stranger", R"({"p_today": "2026-05-10", "p_orders_seen": null, "p_debts_seen": null})",
         "shop_only"},
        {"shopA", R"({"p_today": null, "p_orders_seen": null, "p_debts_seen": null})", "invalid_data"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.who);
        const Reply reply = rest(r.who, "POST", "/rest/v1/rpc/shop_live_counters", r.body);
        EXPECT_GE(reply.status, 400);
        EXPECT_EQ(outcomeOf(reply), QLatin1String(r.refusal)) << reply.body.toStdString();
    }
    EXPECT_GE(ask("anon", {kToday, {}, {}}).status, 400);
    EXPECT_GE(joined("anon", R"({"p_starts": [], "p_ends": []})").status, 400);
}

TEST_F(LiveCounters, CountersFollowTheBooksProofsOrdersMembersAndStock)
{
    const Asked asked{kToday, "2026-05-03T00:00:00Z", {}};
    const QString request =
        one("select id from debt_requests where customer_id = '{CUST}' and shop_id = '{A}'");
    const QString accepted =
        one(withClients("select id from orders where shop_id = '{A}' and customer_id = '{C1}'"
                        " and status = 'pending' and not awaiting_proof and not is_archived"));
    const QString onDay = one("select id from products where shop_id = '{A}' and expiry_date = '2026-05-10' "
                              "and stock > 0");
    const QString waiting = withClients(
        "select id from orders where shop_id = '{A}' and customer_id = '{C1}' and awaiting_proof");
    const struct
    {
        const char *step;
        std::function<void()> change;
        Counters want;
    } steps[] = {
        {"as set up", [] {}, {6, 1, 2, "15.3", 3, 3, "37.85", 3, 2}},
        // The customer takes the shop's debt of 3: a first entry in its book.
        {"a first debt entry",
         [&] {
             const Reply r =
                 rest("customer", "POST", "/rest/v1/rpc/respond_debt_request",
                      QStringLiteral(R"({"p_request_id": "%1", "p_approve": true})").arg(request));
             EXPECT_LT(r.status, 300) << r.body.toStdString();
         },
         {6, 2, 2, "18.3", 3, 3, "37.85", 3, 2}},
        // Its proof of 5, corrected to the 3 it owes, confirmed: the book settled at zero, the proof
        // decided.
        {"a proof confirmed",
         [&] {
             EXPECT_EQ(write("customer", "PATCH", "/rest/v1/payment_proofs?id=eq.{PP}", R"({"amount": 3})").rows, 1);
             const Reply r =
                 rest("shopA", "POST", "/rest/v1/rpc/confirm_payment_proof", R"({"p_proof_id": "{PP}"})");
             EXPECT_LT(r.status, 300) << r.body.toStdString();
         },
         {6, 1, 3, "15.3", 2, 2, "37.85", 3, 2}},
        // C1 repays 15.30 by hand: no one owes.
        {"a debt repaid",
         [&] {
             const Reply r = rest("shopA", "POST", "/rest/v1/rpc/settle_debt",
                                  withClients(R"({"p_customer_id": "{C1}", "p_amount": 15.3})"));
             EXPECT_LT(r.status, 300) << r.body.toStdString();
         },
         {6, 0, 4, "0", 2, 2, "37.85", 3, 2}},
        // C3, settled, is removed from the shop.
        {"a settled client removed",
         [&] {
             const Reply r = rest("shopA", "POST", "/rest/v1/rpc/remove_customer",
                                  withClients(R"({"p_customer_id": "{C3}"})"));
             EXPECT_LT(r.status, 300) << r.body.toStdString();
         },
         {5, 0, 3, "0", 2, 2, "37.85", 3, 2}},
        // An order accepted leaves the pending ones; a new one arrives; one gets its receipt.
        {"orders accepted, placed and their receipt filed",
         [&] {
             const Reply r =
                 rest("shopA", "POST", "/rest/v1/rpc/accept_order",
                      QStringLiteral(R"({"p_order_id": "%1", "p_prep_minutes": 10})").arg(accepted));
             EXPECT_LT(r.status, 300) << r.body.toStdString();
             su("insert into orders (shop_id, customer_id, status, total, created_at)"
                " values ('{A}', '{CUST}', 'pending', 1, '2026-05-07T00:00:00Z');"
                "update orders set awaiting_proof = false where id = '" +
                one(waiting) + "'");
         },
         {5, 0, 3, "0", 2, 2, "37.85", 3, 3}},
        // The product expiring on the day sold out; another one's cost raised.
        {"stock sold out and a cost changed",
         [&] {
             const Reply r =
                 rest("shopA", "POST", "/rest/v1/rpc/set_product_stock",
                      QStringLiteral(R"({"p_product_id": "%1", "p_expected": 3, "p_stock": 0})").arg(onDay));
             EXPECT_LT(r.status, 300) << r.body.toStdString();
             EXPECT_EQ(
                 rest("shopA", "PATCH", "/rest/v1/products?id=eq.{PA}", R"({"capital_cost": 0.07})").status,
                 204);
         },
         {5, 0, 3, "0", 2, 2, "37.9", 2, 3}},
        // A new repayment proof sent.
        {"a repayment proof sent",
         [&] {
             su(withClients("insert into payment_proofs (shop_id, customer_id, type, bank, image_url, amount)"
                            " values ('{A}', '{C4}', 'debt', 'sedad', 'u', 2)"));
         },
         {5, 0, 3, "0", 3, 3, "37.9", 2, 3}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        s.change();
        expectCounters(readAndMatchRows("shopA", idOf("shopA"), asked), s.want);
    }
}

TEST_F(LiveCounters, ActiveClientsJoinedInEachSpanInTheSpansOrder)
{
    // Joined at A: the customer 04-01 00:00, C1 04-01 23:59:59.999, C2 04-02 00:00, C7 04-02 06:00,
    // C3 04-03 12:00, C4 04-10 (all UTC); C5, inactive, and B's members on 04-02 never count.
    const Reply reply = joined(
        "shopA", R"({"p_starts": ["2026-04-01T00:00:00Z", "2026-04-02T00:00:00Z", "2026-04-01T04:00:00+04:00",
                                         "2026-04-03T12:00:00Z", "2026-04-05T00:00:00Z", "2026-01-01T00:00:00Z",
                                         "2026-04-01T00:00:00Z", "2026-04-03T12:00:00.001Z"],
                            "p_ends": ["2026-04-02T00:00:00Z", "2026-04-03T00:00:00Z", "2026-04-03T04:00:00+04:00",
                                       "2026-04-03T12:00:00Z", "2026-04-01T00:00:00Z", "2027-01-01T00:00:00Z",
                                       "2026-04-02T00:00:00Z", "2026-04-10T00:00:00Z"]})");
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_EQ(reply.json().array(), (QJsonArray{2, 2, 4, 0, 0, 6, 2, 0}));
    EXPECT_EQ(joined("shopB", R"({"p_starts": ["2026-01-01T00:00:00Z"], "p_ends": ["2027-01-01T00:00:00Z"]})")
                  .json()
                  .array(),
              QJsonArray{3});
    const Reply none = joined("shopA", R"({"p_starts": [], "p_ends": []})");
    EXPECT_EQ(none.status, 200) << none.body.toStdString();
    EXPECT_EQ(none.json().array(), QJsonArray{});

    // As many spans as the dashboard may ask for, and one more.
    QStringList starts, ends;
    for (int i = 0; i < 401; ++i) {
        starts.append(QStringLiteral("\"2026-04-01T00:00:00Z\""));
        ends.append(QStringLiteral("\"2026-04-02T00:00:00Z\""));
    }
    const auto spans = [&](qsizetype n) {
        return QStringLiteral(R"({"p_starts": [%1], "p_ends": [%2]})")
            .arg(starts.mid(0, n).join(u','), ends.mid(0, n).join(u','));
    };
    const Reply most = joined("shopA", spans(400));
    ASSERT_EQ(most.status, 200) << most.body.toStdString();
    EXPECT_EQ(most.json().array().size(), 400);
    EXPECT_EQ(most.json().array().last(), 2);

    const struct
    {
        const char *who;
        QString body;
        const char *refusal;
    } refused[] = {
        {"shopA", R"({"p_starts": ["2026-04-01T00:00:00Z"], "p_ends": []})", "invalid_data"},
        {"shopA",
         R"({"p_starts": ["2026-04-01T00:00:00Z", null], "p_ends": ["2026-04-02T00:00:00Z", "2026-04-03T00:00:00Z"]})",
         "invalid_data"},
        {"shopA", R"({"p_starts": ["2026-04-01T00:00:00Z"], "p_ends": [null]})", "invalid_data"},
        {"shopA", R"({"p_starts": null, "p_ends": []})", "invalid_data"},
        {"shopA", R"({"p_starts": [], "p_ends": null})", "invalid_data"},
        {"shopA", spans(401), "invalid_data"},
        {"customer", R"({"p_starts": [], "p_ends": []})", "shop_only"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.body.left(120).toStdString());
        const Reply answer = joined(r.who, r.body);
        EXPECT_GE(answer.status, 400);
        EXPECT_EQ(outcomeOf(answer), QLatin1String(r.refusal)) << answer.body.toStdString();
    }

    // A client removed no longer counts where it joined.
    su(withClients("update shop_customers set is_active = false where customer_id = '{C1}'"));
    EXPECT_EQ(joined("shopA", R"({"p_starts": ["2026-04-01T00:00:00Z"], "p_ends": ["2026-04-02T00:00:00Z"]})")
                  .json()
                  .array(),
              QJsonArray{1});
}

} // namespace

// The clients list's quick read of sightings: the asking shop's active clients seen at the time
// asked or later, and those alone; never another shop's clients, one who left, or an older one.
TEST_F(LiveCounters, RecentSightingsAreTheShopsOwnActiveClientsSeenSince)
{
    su(withClients("update users set last_seen = case id "
                   "when '{C1}' then now() - interval '30 seconds' "
                   "when '{C2}' then now() - interval '10 minutes' "
                   "when '{C3}' then now() - interval '20 seconds' "
                   "when '{C5}' then now() - interval '10 seconds' "
                   "when '{C7}' then now() - interval '1 minute' "
                   "when '{C8}' then now() - interval '5 seconds' else null end"));
    su(withClients(
        "update shop_customers set is_active = false where shop_id = '{A}' and customer_id = '{C3}'"));
    const QString since = QStringLiteral(R"({"p_since": "%1"})")
                              .arg(QDateTime::currentDateTimeUtc().addSecs(-120).toString(Qt::ISODateWithMs));
    const auto seen = [&](const char *who) {
        const Reply reply = rest(QLatin1String(who), "POST", "/rest/v1/rpc/shop_clients_seen_since", since);
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        QStringList ids;
        for (const QJsonValue &row : reply.json().array()) {
            EXPECT_FALSE(row.toObject().value(u"last_seen").toString().isEmpty());
            ids.append(row.toObject().value(u"customer_id").toString());
        }
        ids.sort();
        return ids;
    };
    const auto sorted = [](QStringList ids) {
        ids.sort();
        return ids;
    };
    EXPECT_EQ(seen("shopA"), sorted({clientId(1), clientId(7)}));
    EXPECT_EQ(seen("staffA"), sorted({clientId(1), clientId(7)}));
    EXPECT_EQ(seen("shopB"), sorted({clientId(7), clientId(8)}));

    for (const char *who : {"customer", "stranger"}) {
        const Reply reply = rest(QLatin1String(who), "POST", "/rest/v1/rpc/shop_clients_seen_since", since);
        EXPECT_EQ(outcomeOf(reply), QLatin1String("shop_only")) << who;
    }
    const Reply noTime =
        rest("shopA", "POST", "/rest/v1/rpc/shop_clients_seen_since", R"({"p_since": null})");
    EXPECT_EQ(outcomeOf(noTime), QLatin1String("invalid_data"));
}

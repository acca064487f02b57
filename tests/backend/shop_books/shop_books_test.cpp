// The shop's book procedures on the rule tests' world: shop A's customer CUST owes 10 and has a
// pending closing request CR; the offline customer OA owes 5 and has one log row; product PA has 5
// in stock. Shop B and its customer STR are strangers. {R1} and {R2} are opening requests of CUST.
#include "world.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace rulestest;

namespace {

// Calls the shop's book procedures over REST under different logins, then reads the tables with
// SQL to see what really changed. A test goes through call(), which fills in the request ids,
// posts the body and keeps the reply in m_last; result() decodes that same reply, so it must be
// read before the next call. Refusals are driven by a table and checked against fingerprints of
// the tables, while the other tests seed a few rows, run a procedure and compare exact balances,
// states or ranking rows.
class ShopBooksTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The two rows cover both forms of an opening request, kind null and kind 'open'. R1 is
        // dated an hour earlier so that sorting by created_at gives a fixed order.
        su(ids("insert into credit_requests (id, shop_id, customer_id, kind, created_at) values "
               "('{R1}', '{A}', '{CUST}', null, now() - interval '1 hour'), "
               "('{R2}', '{A}', '{CUST}', 'open', now())"));
    }
    // Replaces only the two request ids this class adds; other placeholders such as {A} or {CUST}
    // stay in the text for the world's helpers. SQL that mentions {R1} or {R2} must therefore pass
    // through here before it reaches su().
    QString ids(QString text) const
    {
        text.replace(QLatin1String("{R1}"), uuidOf(0x20, 1));
        text.replace(QLatin1String("{R2}"), uuidOf(0x20, 2));
        return text;
    }
    // Calls a procedure; answers its refusal message, or "" when it succeeded.
    QString call(const QString &who, const QString &procedure, const QString &body)
    {
        // Kept for result(), and overwritten by each further call.
        m_last = rest(who, "POST", QStringLiteral("/rest/v1/rpc/") + procedure, ids(body));
        if (m_last.status < 300)
            return {};
        const QString message = m_last.json().object().value(QLatin1String("message")).toString();
        // An error reply without a message becomes, for example, "status 500", so it can't be
        // mistaken for the empty string that means success.
        return message.isEmpty() ? QStringLiteral("status %1").arg(m_last.status) : message;
    }
    // A procedure may answer a bare number, which QJsonDocument doesn't accept as a root. Wrapping
    // the body in brackets turns 300 into [300], and the first element is the answer; an empty
    // body gives an undefined value.
    QJsonValue result() const { return QJsonDocument::fromJson("[" + m_last.body + "]").array().at(0); }
    QString q(const QString &query) { return one(ids(query)); }

    Reply m_last;
};

// One forbidden or invalid call: the login, the procedure, its JSON body and the exact message
// expected back. The name only labels a failure.
struct Refusal
{
    const char *name;
    const char *who;
    const char *procedure;
    const char *body;
    const char *code;
};

// The rows run in order on one world with no reset between them, which works because none of them
// may change anything. Keep it that way: a row that succeeds would alter the start of those after
// it. Shop B converts to its own customer STR, so the refusal turns on the offline customer
// belonging to shop A. Closing with p_zero true is still refused while CUST owes 10.
const Refusal kRefusals[] = {
    {"a customer approves", "customer", "approve_credit_request", R"({"p_request_id":"{R1}","p_limit":100})",
     "shop_only"},
    {"shop B approves", "shopB", "approve_credit_request", R"({"p_request_id":"{R1}","p_limit":100})",
     "unauthorized"},
    {"approving a closing request", "shopA", "approve_credit_request",
     R"({"p_request_id":"{CR}","p_limit":100})", "unauthorized"},
    {"an unknown request", "shopA", "approve_credit_request", R"({"p_request_id":"{NEW}","p_limit":100})",
     "unauthorized"},
    {"a zero limit", "shopA", "approve_credit_request", R"({"p_request_id":"{R1}","p_limit":0})",
     "invalid_amount"},
    {"a past expiry", "shopA", "approve_credit_request",
     R"({"p_request_id":"{R1}","p_limit":5,"p_expiry":"2000-01-01"})", "expiry_in_past"},
    {"a customer rejects", "customer", "reject_credit_request", R"({"p_request_id":"{R1}"})", "shop_only"},
    {"shop B rejects", "shopB", "reject_credit_request", R"({"p_request_id":"{R1}"})", "unauthorized"},
    {"rejecting a closing request", "shopA", "reject_credit_request", R"({"p_request_id":"{CR}"})",
     "unauthorized"},
    {"closing a stranger's book", "shopA", "disable_credit", R"({"p_customer_id":"{STR}"})", "not_member"},
    {"shop B closes A's client", "shopB", "disable_credit", R"({"p_customer_id":"{CUST}"})", "not_member"},
    {"closing a book in debt", "shopA", "disable_credit", R"({"p_customer_id":"{CUST}","p_zero":true})",
     "has_debt"},
    {"a customer closes", "customer", "disable_credit", R"({"p_customer_id":"{CUST}"})", "shop_only"},
    {"settling a stranger", "shopA", "settle_debt", R"({"p_customer_id":"{STR}","p_amount":1})",
     "not_member"},
    {"shop B settles", "shopB", "settle_debt", R"({"p_customer_id":"{CUST}","p_amount":1})", "not_member"},
    {"settling nothing", "shopA", "settle_debt", R"({"p_customer_id":"{CUST}","p_amount":0})",
     "invalid_amount"},
    {"a customer settles", "customer", "settle_debt", R"({"p_customer_id":"{CUST}","p_amount":1})",
     "shop_only"},
    {"converting to a non-member", "shopA", "convert_offline_to_app",
     R"({"p_offline_customer_id":"{OA}","p_customer_id":"{STR}"})", "not_member"},
    {"shop B converts", "shopB", "convert_offline_to_app",
     R"({"p_offline_customer_id":"{OA}","p_customer_id":"{STR}"})", "unauthorized"},
    {"a customer converts", "customer", "convert_offline_to_app",
     R"({"p_offline_customer_id":"{OA}","p_customer_id":"{CUST}"})", "shop_only"},
    {"losing nothing", "shopA", "record_inventory_loss",
     R"({"p_product_id":"{PA}","p_quantity":0,"p_reason":"damage","p_loss_date":"2026-03-01"})",
     "invalid_quantity"},
    {"shop B records a loss", "shopB", "record_inventory_loss",
     R"({"p_product_id":"{PA}","p_quantity":1,"p_reason":"damage","p_loss_date":"2026-03-01"})",
     "unauthorized"},
    {"a customer records a loss", "customer", "record_inventory_loss",
     R"({"p_product_id":"{PA}","p_quantity":1,"p_reason":"damage","p_loss_date":"2026-03-01"})", "shop_only"},
    {"shop B undoes a loss", "shopB", "undo_inventory_loss", R"({"p_id":"{LOSS}"})", "unauthorized"},
    {"a customer undoes a loss", "customer", "undo_inventory_loss", R"({"p_id":"{LOSS}"})", "shop_only"},
    {"an unknown payment filter", "shopA", "top_customers_by_purchases",
     R"({"p_from":"2026-01-01","p_to":"2026-01-31","p_payment":"card","p_kind":"all","p_limit":5})",
     "invalid_data"},
    {"an unknown kind", "shopA", "top_customers_by_purchases",
     R"({"p_from":"2026-01-01","p_to":"2026-01-31","p_payment":"all","p_kind":"staff","p_limit":5})",
     "invalid_data"},
    {"an unknown product payment filter", "shopA", "top_products_by_sales",
     R"({"p_from":"2026-01-01","p_to":"2026-01-31","p_payment":"card","p_limit":5})", "invalid_data"},
    {"a customer ranks", "customer", "top_products_by_sales",
     R"({"p_from":"2026-01-01","p_to":"2026-01-31","p_payment":"all","p_limit":5})", "shop_only"},
};

TEST_F(ShopBooksTest, EachRefusalLeavesTheDataAsItWas)
{
    // The tables the procedures could touch. A procedure that writes elsewhere needs its table
    // added here, or a partial write would go unnoticed.
    const QStringList tables{"credit_requests", "shop_customers",    "debts",
                             "customer_logs",   "offline_customers", "offline_debts",
                             "orders",          "products",          "inventory_losses"};
    for (const Refusal &r : kRefusals) {
        QStringList before;
        // Taken again for each row, so a change is reported under the call that made it.
        for (const QString &t : tables)
            before << fingerprint(t);
        EXPECT_EQ(call(QLatin1String(r.who), QLatin1String(r.procedure), QLatin1String(r.body)),
                  QLatin1String(r.code))
            << r.name;
        QStringList after;
        for (const QString &t : tables)
            after << fingerprint(t);
        EXPECT_EQ(before, after) << r.name;
    }
}

TEST_F(ShopBooksTest, ApprovingAnswersEveryOpeningRequestOfThePairAndOpensTheBook)
{
    // Approves through R2 only, and as a staff login of shop A rather than the shop itself; R1
    // must follow without being named.
    ASSERT_EQ(call("staffA", "approve_credit_request",
                   R"({"p_request_id":"{R2}","p_limit":1500.5,"p_expiry":"2099-12-31"})"),
              "");
    // "is distinct from" keeps R1, whose kind is null; a plain <> 'close' would drop it, since
    // comparing with null is never true.
    EXPECT_EQ(q("select string_agg(status || '/' || (resolved_at is not null), ',' order by created_at) "
                "from credit_requests where kind is distinct from 'close'"),
              "approved/true,approved/true");
    // The closing request of the same customer isn't an opening one, so the approval must pass it
    // by.
    EXPECT_EQ(q("select status from credit_requests where id = '{CR}'"), "pending");
    EXPECT_EQ(q("select credit_enabled || '/' || credit_limit || '/' || credit_expiry from shop_customers "
                "where customer_id = '{CUST}'"),
              "true/1500.5/2099-12-31");
    EXPECT_EQ(
        q("select count(*) from customer_logs where type = 'credit_enabled' and customer_id = '{CUST}'"),
        "2");
    // R1 was answered along with R2, so approving it now comes too late even though nobody named
    // it before.
    EXPECT_EQ(call("shopA", "approve_credit_request", R"({"p_request_id":"{R1}","p_limit":5})"),
              "already_resolved");
}

TEST_F(ShopBooksTest, ApprovingForAFormerClientIsRefused)
{
    // The requests stay in place while the membership ends, so the refusal rests on the membership
    // and not on the request.
    su("update shop_customers set is_active = false where customer_id = '{CUST}'");
    EXPECT_EQ(call("shopA", "approve_credit_request", R"({"p_request_id":"{R1}","p_limit":5})"),
              "not_member");
    // R1, R2 and the closing request CR are all still waiting.
    EXPECT_EQ(q("select count(*) from credit_requests where status = 'pending'"), "3");
}

TEST_F(ShopBooksTest, RejectingAnswersEveryOpeningRequestAndLeavesTheBookOff)
{
    // Names the older request this time; R2 must be rejected with it, which the last call of this
    // test confirms.
    ASSERT_EQ(call("shopA", "reject_credit_request", R"({"p_request_id":"{R1}"})"), "");
    // Needs no sort order, because both values must be the same.
    EXPECT_EQ(q("select string_agg(status, ',') from credit_requests where kind is distinct from 'close'"),
              "rejected,rejected");
    EXPECT_EQ(q("select credit_enabled from shop_customers where customer_id = '{CUST}'"), "false");
    EXPECT_EQ(call("shopA", "reject_credit_request", R"({"p_request_id":"{R2}"})"), "already_resolved");
}

TEST_F(ShopBooksTest, SettlingDeductsNoMoreThanIsOwed)
{
    // Brings the debt to 10 + 290 = 300, below the 500 offered next.
    su("insert into debts (customer_id, shop_id, amount) values ('{CUST}', '{A}', 290)");
    ASSERT_EQ(call("shopA", "settle_debt",
                   R"({"p_customer_id":"{CUST}","p_amount":500,"p_description":"  cash "})"),
              "");
    // The answer is the amount really deducted, 300, not the 500 sent.
    EXPECT_EQ(result().toDouble(), 300);
    // A settlement is stored as a negative debt row, and its description loses the blanks around
    // it.
    EXPECT_EQ(q("select string_agg(amount || ':' || description, ',') from debts where amount < 0"),
              "-300:cash");
    // With nothing owed the call still succeeds, but it answers 0 and adds no row, so the count of
    // negative rows stays at 1.
    ASSERT_EQ(call("shopA", "settle_debt", R"({"p_customer_id":"{CUST}","p_amount":50})"), "");
    EXPECT_EQ(result().toDouble(), 0);
    EXPECT_EQ(q("select count(*) from debts where amount < 0"), "1");

    // The balance is 0 at this point, so these 20 are the whole debt and a payment of 5 fits
    // within it.
    su("insert into debts (customer_id, shop_id, amount) values ('{CUST}', '{A}', 20)");
    ASSERT_EQ(call("shopA", "settle_debt", R"({"p_customer_id":"{CUST}","p_amount":5,"p_description":" "})"),
              "");
    EXPECT_EQ(result().toDouble(), 5);
    // A description of blanks only counts as none and gets this default.
    EXPECT_EQ(q("select description from debts where amount = -5"), "manual_payment");
}

TEST_F(ShopBooksTest, ABookClosesOnlyAtZero)
{
    // Switched on first, so that finding it off afterwards proves the call did it.
    su("update shop_customers set credit_enabled = true where customer_id = '{CUST}'");
    // Offsets the 10 owed, giving a balance of 0. What counts is the sum of the rows, not whether
    // rows exist.
    su("insert into debts (customer_id, shop_id, amount) values ('{CUST}', '{A}', -10)");
    ASSERT_EQ(call("shopA", "disable_credit", R"({"p_customer_id":"{CUST}","p_zero":false})"), "");
    EXPECT_EQ(q("select credit_enabled from shop_customers where customer_id = '{CUST}'"), "false");
    EXPECT_EQ(q("select count(*) from customer_logs where type = 'credit_disabled'"), "1");
    // Closing leaves the balance at 0.
    EXPECT_EQ(q("select sum(amount) from debts where customer_id = '{CUST}'"), "0");
}

TEST_F(ShopBooksTest, ConvertingMovesTheWholeBookToTheMember)
{
    // A repayment with its own text and an old date, to show that rows move one by one with their
    // details instead of as a single total. The offline balance becomes 5 - 2 = 3.
    su("insert into offline_debts (offline_customer_id, shop_id, amount, description, created_at) "
       "values ('{OA}', '{A}', -2, 'paid', '2026-01-02T03:04:05Z')");
    // The total of 7 serves as the mark by which the order is found again after the move.
    su("insert into orders (shop_id, offline_customer_id, status, total) values ('{A}', '{OA}', 'completed', "
       "7)");
    // Gives the member a book of their own, whose settings the conversion must not overwrite.
    su("update shop_customers set credit_enabled = true, credit_limit = 80 where customer_id = '{CUST}'");
    ASSERT_EQ(call("shopA", "convert_offline_to_app",
                   R"({"p_offline_customer_id":"{OA}","p_customer_id":"{CUST}"})"),
              "");
    EXPECT_EQ(q("select count(*) from offline_customers where id = '{OA}'"), "0");
    // The member's own 10 plus the 3 moved over.
    EXPECT_EQ(q("select sum(amount) from debts where customer_id = '{CUST}'"), "13");
    EXPECT_EQ(q("select count(*) from debts where amount = -2 and description = 'paid' "
                "and created_at = '2026-01-02T03:04:05Z'"),
              "1");
    EXPECT_EQ(
        q("select count(*) from customer_logs where customer_id = '{CUST}' and type = 'credit_enabled'"),
        "2");
    // The order has changed hands too and now belongs to the app account.
    EXPECT_EQ(q("select customer_id::text from orders where total = 7"), idOf("customer"));
    EXPECT_EQ(
        q("select credit_enabled || '/' || credit_limit from shop_customers where customer_id = '{CUST}'"),
        "true/80");
}

TEST_F(ShopBooksTest, ALossTakesStockAndItsUndoGivesItBackOnce)
{
    // Sets a known cost and name, since the loss row is expected to carry both.
    su("update products set capital_cost = 4, name_ar = 'حليب' where id = '{PA}'");
    ASSERT_EQ(call("shopA", "record_inventory_loss",
                   R"({"p_product_id":"{PA}","p_quantity":1.5,"p_reason":"  ","p_loss_date":"2026-03-01"})"),
              "");
    // 5 in stock less 1.5 lost; fractions of a unit are allowed.
    EXPECT_EQ(q("select stock from products where id = '{PA}'"), "3.5");
    // The date is the key here, so no other loss in the world may fall on 2026-03-01.
    const QString loss = q("select id::text from inventory_losses where loss_date = '2026-03-01'");
    // Name and cost come from the product, and a reason made only of blanks is stored as 'other'.
    EXPECT_EQ(q("select product_name || '/' || cost_price || '/' || reason || '/' || quantity "
                "from inventory_losses where loss_date = '2026-03-01'"),
              QString::fromUtf8("حليب/4/other/1.5"));
    const QString body = QStringLiteral(R"({"p_id":"%1"})").arg(loss);
    ASSERT_EQ(call("shopA", "undo_inventory_loss", body), "");
    EXPECT_EQ(q("select stock from products where id = '{PA}'"), "5");
    // Undoing marks the row as deleted and keeps it, which is how a second undo can be told from
    // an unknown id.
    EXPECT_EQ(q("select is_deleted from inventory_losses where id = '" + loss + "'"), "true");
    EXPECT_EQ(call("shopA", "undo_inventory_loss", body), "already_resolved");
    // A repeated undo would otherwise have raised the stock to 6.5.
    EXPECT_EQ(q("select stock from products where id = '{PA}'"), "5");
}

// Rows of a ranking as "name:total:count".
QStringList ranking(const QJsonValue &rows, const char *name, const char *total)
{
    // Keeps the order of the answer, so comparing two lists checks the sorting as well as the
    // figures.
    QStringList list;
    for (const QJsonValue &row : rows.toArray()) {
        const QJsonObject o = row.toObject();
        list << QStringLiteral("%1:%2:%3")
                    .arg(o.value(QLatin1String(name)).toString())
                    .arg(o.value(QLatin1String(total)).toDouble())
                    .arg(o.value(QLatin1String("orders_count")).toInt());
    }
    return list;
}

TEST_F(ShopBooksTest, RankingsCountCompletedSalesWithinTheDaysAndFilters)
{
    // Only the first three orders may count: Cust 30 at the first moment of the range, Alia 30
    // late on its last day, and the offline customer 50. The others each fail for one reason: no
    // customer, cancelled, dated the instant after 15 March, or sold by shop B. STR joins shop A
    // here so that two online customers can tie.
    su("delete from orders; update users set name = 'Cust' where id = '{CUST}';"
       "insert into shop_customers (shop_id, customer_id) values ('{A}', '{STR}');"
       "update users set name = 'Alia' where id = '{STR}';"
       "insert into orders (shop_id, customer_id, offline_customer_id, status, total, credit_amount, "
       "created_at)"
       " values ('{A}', '{CUST}', null, 'completed', 30, 0, '2026-03-01T00:00:00Z'),"
       "        ('{A}', '{STR}', null, 'completed', 30, 10, '2026-03-15T23:59:00Z'),"
       "        ('{A}', null, '{OA}', 'completed', 50, 50, '2026-03-10T10:00:00Z'),"
       "        ('{A}', null, null, 'completed', 99, 0, '2026-03-10T10:00:00Z'),"
       "        ('{A}', '{CUST}', null, 'cancelled', 500, 0, '2026-03-10T10:00:00Z'),"
       "        ('{A}', '{CUST}', null, 'completed', 500, 0, '2026-03-16T00:00:00Z'),"
       "        ('{B}', '{STR}', null, 'completed', 700, 0, '2026-03-10T10:00:00Z')");
    struct Case
    {
        const char *payment, *kind;
        int limit;
        QStringList rows;
    };
    // Any credit part makes a sale a credit sale, and it counts in full: Alia's order with 10 of
    // 30 on credit shows 30 under "credit" and is absent under "cash". At equal totals the name
    // decides, so Alia precedes Cust. A limit of 0 still answers one row.
    const Case cases[] = {
        {"all", "all", 50, {"Off A:50:1", "Alia:30:1", "Cust:30:1"}},
        {"cash", "all", 50, {"Cust:30:1"}},
        {"credit", "all", 50, {"Off A:50:1", "Alia:30:1"}},
        {"all", "online", 50, {"Alia:30:1", "Cust:30:1"}},
        {"all", "offline", 50, {"Off A:50:1"}},
        {"all", "all", 0, {"Off A:50:1"}},
        {"all", "all", 2, {"Off A:50:1", "Alia:30:1"}},
    };
    for (const Case &c : cases) {
        // The two texts are filled in together and the number after them, without quotes, because
        // p_limit is a JSON number.
        const QString body = QStringLiteral(R"({"p_from":"2026-03-01","p_to":"2026-03-15","p_payment":"%1",)"
                                            R"("p_kind":"%2","p_limit":%3})")
                                 .arg(QLatin1String(c.payment), QLatin1String(c.kind))
                                 .arg(c.limit);
        ASSERT_EQ(call("shopA", "top_customers_by_purchases", body), "") << c.payment << c.kind;
        EXPECT_EQ(ranking(result(), "customer_name", "total_purchases"), c.rows) << c.payment << c.kind;
    }
    // With a limit of 1 the only row is the offline customer, who leads with 50.
    ASSERT_EQ(
        call("shopA", "top_customers_by_purchases",
             R"({"p_from":"2026-03-01","p_to":"2026-03-15","p_payment":"all","p_kind":"all","p_limit":1})"),
        "");
    const QJsonObject offline = result().toArray().at(0).toObject();
    // QJsonObject lists its keys in sorted order, so the expected names must be sorted too. A
    // field added or dropped by the procedure fails here.
    EXPECT_EQ(QStringList(offline.keys()),
              (QStringList{"customer_id", "customer_name", "is_offline", "offline_customer_id",
                           "orders_count", "photo_url", "total_purchases"}));
    EXPECT_TRUE(offline.value("is_offline").toBool());
    // The key must be present with a null value; a missing key would be undefined, which isNull()
    // doesn't accept.
    EXPECT_TRUE(offline.value("customer_id").isNull());

    ASSERT_EQ(
        call("shopA", "top_customers_by_purchases",
             R"({"p_from":"2027-01-01","p_to":"2027-01-31","p_payment":"all","p_kind":"all","p_limit":5})"),
        "");
    // A range without sales answers an empty array, not null.
    EXPECT_EQ(result(), QJsonArray());
}

TEST_F(ShopBooksTest, ProductRankingGroupsLinesByProductAndDeletedOnesByName)
{
    // PA sells 20 + 10 = 30 over two orders, the deleted product 5 + 25 = 30 over two, and the new
    // product 30 in one. The order totals of 100 differ from the sums of their lines, so a ranking
    // built on them would show. The pending order adds 90 for PA, which must not count.
    su("delete from orders;"
       "insert into products (id, shop_id, name_ar, name_fr, price, stock) values "
       "  ('{NEW}', '{A}', 'b', 'B', 1, 1);"
       "insert into orders (id, shop_id, customer_id, status, total, created_at) values "
       " ('{O1}', '{A}', '{CUST}', 'completed', 100, '2026-03-02T10:00:00Z'),"
       " ('{O2}', '{A}', '{CUST}', 'completed', 100, '2026-03-03T10:00:00Z');"
       "insert into orders (shop_id, customer_id, status, total, created_at) values "
       " ('{A}', '{CUST}', 'pending', 100, '2026-03-03T10:00:00Z');"
       "insert into order_items (order_id, product_id, product_name_ar, product_name_fr, unit_type, quantity,"
       "                         unit_price, subtotal) values"
       " ('{O1}', '{PA}', 'old', 'old', 'par_unite', 2, 10, 20),"
       " ('{O2}', '{PA}', 'old', 'old', 'par_unite', 1, 10, 10),"
       " ('{O1}', '{NEW}', 'b', 'B', 'par_unite', 3, 10, 30),"
       " ('{O1}', null, 'gone', 'gone', 'par_unite', 1, 5, 5),"
       " ('{O2}', null, 'gone', 'gone', 'par_unite', 1, 25, 25);"
       "insert into order_items (order_id, product_id, product_name_ar, product_name_fr, unit_type, quantity,"
       "                         unit_price, subtotal)"
       " select id, '{PA}', 'p', 'p', 'par_unite', 9, 10, 90 from orders where status = 'pending'");
    ASSERT_EQ(call("shopA", "top_products_by_sales",
                   R"({"p_from":"2026-03-01","p_to":"2026-03-31","p_payment":"all","p_limit":50})"),
              "");
    // PA and the deleted product tie at 30 in two orders each: name order; "b" has one order.
    EXPECT_EQ(ranking(result(), "name_ar", "total_amount"), (QStringList{"gone:30:2", "p:30:2", "b:30:1"}));
    const QJsonObject first = result().toArray().at(0).toObject();
    EXPECT_EQ(QStringList(first.keys()), (QStringList{"name_ar", "name_fr", "orders_count", "photo_url",
                                                      "product_id", "total_amount", "total_qty"}));
    // Lines of a deleted product have no id left, so the name is all that groups them.
    EXPECT_TRUE(first.value("product_id").isNull());
    // The second row is PA, with 2 + 1 units; the 9 of the pending order stay out.
    EXPECT_EQ(result().toArray().at(1).toObject().value("total_qty").toDouble(), 3);
    // A short list still breaks the tie at its last place by name.
    ASSERT_EQ(call("shopA", "top_products_by_sales",
                   R"({"p_from":"2026-03-01","p_to":"2026-03-31","p_payment":"all","p_limit":1})"),
              "");
    EXPECT_EQ(ranking(result(), "name_ar", "total_amount"), (QStringList{"gone:30:2"}));
}

} // namespace

// The shop's procedures on the rule tests' world: shop A with its customer and orders O1 (pending,
// two units of PA, whose stock is 5) and O2 (preparing), a pending repayment proof PP of 5 and a
// debt of 10; shop B and its customer are strangers.
#include "world.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace rulestest;

namespace {

// Fixture whose tests read a call in two steps: refusalOf sends it and reduces the reply to one
// string, and lastResult then parses the body kept in m_last. The next refusalOf overwrites that
// body, so a test reads the result first.
class ShopProceduresTest : public WorldTest
{
protected:
    // Calls a procedure; answers its refusal message, or "" when it succeeded.
    QString refusalOf(const QString &who, const QString &procedure, const QString &body)
    {
        // The procedure name is appended to the path as it is, and the body goes out with its
        // {O1}-style placeholders; nothing is replaced here.
        const Reply reply = rest(who, "POST", QStringLiteral("/rest/v1/rpc/") + procedure, body);
        // Kept before the status is looked at, so a refusal replaces the stored reply as well.
        // lastResult after a refusal would parse the error body.
        m_last = reply;
        if (reply.status < 300)
            return {};
        const QString message = reply.json().object().value(QLatin1String("message")).toString();
        // A failure without a message still gives a non-empty text, such as "status 500", so it
        // can't pass for the "" of a success.
        return message.isEmpty() ? QStringLiteral("status %1").arg(reply.status) : message;
    }
    // The JSON result of the last successful call.
    QJsonValue lastResult() const
    {
        // QJsonDocument parses only an object or an array at the top level, while a procedure may
        // answer a bare string or null. The brackets turn "abc" into ["abc"]. An empty body
        // becomes [], and at(0) then gives Undefined, for which isNull() is false.
        const QJsonDocument doc = QJsonDocument::fromJson("[" + m_last.body + "]");
        return doc.array().at(0);
    }

    // Written by each refusalOf and read by lastResult; it says nothing useful before the first
    // call.
    Reply m_last;
};

// One row of the refusal table: a call and the message it must be answered with. The members point
// to string literals and own nothing.
struct Refusal
{
    // Printed when an expectation fails, since all rows run inside a single test.
    const char *name;
    const char *who;
    const char *procedure;
    const char *body;
    // Compared with the whole message, so a code with extra words around it fails.
    const char *code;
};

// The rows share one world, so each must be refused: a row that succeeded would change what the
// later ones meet. They rely on O1 staying pending, O2 staying preparing and PA keeping its stock
// of 5; the stale stock row, for example, expects 4 against 5.
const Refusal kRefusals[] = {
    {"a customer accepts", "customer", "accept_order", R"({"p_order_id":"{O1}","p_prep_minutes":5})",
     "shop_only"},
    {"shop B accepts A's order", "shopB", "accept_order", R"({"p_order_id":"{O1}","p_prep_minutes":5})",
     "unauthorized"},
    {"an unknown order", "shopA", "accept_order", R"({"p_order_id":"{NEW}","p_prep_minutes":5})",
     "unauthorized"},
    {"zero minutes", "shopA", "accept_order", R"({"p_order_id":"{O1}","p_prep_minutes":0})",
     "invalid_amount"},
    {"accepting a preparing order", "shopA", "accept_order", R"({"p_order_id":"{O2}","p_prep_minutes":5})",
     "order_finalized"},
    {"a customer rejects", "customer", "reject_order", R"({"p_order_id":"{O1}","p_reason":""})", "shop_only"},
    {"shop B rejects", "shopB", "reject_order", R"({"p_order_id":"{O1}","p_reason":""})", "unauthorized"},
    {"rejecting a preparing order", "shopA", "reject_order", R"({"p_order_id":"{O2}","p_reason":""})",
     "order_finalized"},
    {"a customer returns", "customer", "shop_return_order", R"({"p_order_id":"{O2}","p_reason":""})",
     "shop_only"},
    {"shop B returns", "shopB", "shop_return_order", R"({"p_order_id":"{O2}","p_reason":""})",
     "unauthorized"},
    {"returning a pending order", "shopA", "shop_return_order", R"({"p_order_id":"{O1}","p_reason":""})",
     "order_finalized"},
    {"restocking nothing", "shopA", "restore_stock", R"({"p_product_id":"{PA}","p_qty":0})",
     "invalid_quantity"},
    {"restocking an expired lot", "shopA", "restore_stock",
     R"({"p_product_id":"{PA}","p_qty":2,"p_expiry":"2000-01-01"})", "expiry_in_past"},
    {"shop B restocks", "shopB", "restore_stock", R"({"p_product_id":"{PA}","p_qty":2})", "unauthorized"},
    {"a customer restocks", "customer", "restore_stock", R"({"p_product_id":"{PA}","p_qty":2})", "shop_only"},
    {"a stock that moved since it was seen", "shopA", "set_product_stock",
     R"({"p_product_id":"{PA}","p_expected":4,"p_stock":8})", "stock_changed"},
    {"a negative stock", "shopA", "set_product_stock",
     R"({"p_product_id":"{PA}","p_expected":5,"p_stock":-1})", "invalid_quantity"},
    {"shop B sets A's stock", "shopB", "set_product_stock",
     R"({"p_product_id":"{PA}","p_expected":5,"p_stock":8})", "unauthorized"},
    {"a stock of an unknown product", "shopA", "set_product_stock",
     R"({"p_product_id":"{NEW}","p_expected":5,"p_stock":8})", "unauthorized"},
    {"a customer sets a stock", "customer", "set_product_stock",
     R"({"p_product_id":"{PA}","p_expected":5,"p_stock":8})", "shop_only"},
    {"removing a stranger", "shopA", "remove_customer", R"({"p_customer_id":"{STR}"})", "not_member"},
    {"shop B removes A's client", "shopB", "remove_customer", R"({"p_customer_id":"{CUST}"})", "not_member"},
    {"removing a client who owes", "shopA", "remove_customer", R"({"p_customer_id":"{CUST}"})", "has_debt"},
    {"a customer removes", "customer", "remove_customer", R"({"p_customer_id":"{CUST}"})", "shop_only"},
    {"shop B confirms", "shopB", "confirm_payment_proof", R"({"p_proof_id":"{PP}"})", "unauthorized"},
    {"a customer confirms", "customer", "confirm_payment_proof", R"({"p_proof_id":"{PP}"})", "shop_only"},
    {"shop B refuses", "shopB", "reject_payment_proof", R"({"p_proof_id":"{PP}","p_reason":null})",
     "unauthorized"},
    {"an unknown proof", "shopA", "reject_payment_proof", R"({"p_proof_id":"{NEW}","p_reason":null})",
     "unauthorized"},
};

// Checks the code and also the absence of side effects: a procedure that writes something and then
// answers with a refusal shows up as a changed fingerprint.
TEST_F(ShopProceduresTest, EachRefusalLeavesTheDataAsItWas)
{
    // The comparison covers these five tables only; a procedure that writes elsewhere needs its
    // table added here.
    const QStringList tables{"orders", "products", "shop_customers", "payment_proofs", "debts"};
    for (const Refusal &r : kRefusals) {
        // Taken anew for each row, so a change is reported under the row that made it and not
        // again under the rows after it.
        QStringList before;
        for (const QString &t : tables)
            before << fingerprint(t);
        // EXPECT and not ASSERT, so one wrong code doesn't hide the results of the remaining rows.
        EXPECT_EQ(refusalOf(QLatin1String(r.who), QLatin1String(r.procedure), QLatin1String(r.body)),
                  QLatin1String(r.code))
            << r.name;
        QStringList after;
        for (const QString &t : tables)
            after << fingerprint(t);
        EXPECT_EQ(before, after) << r.name;
    }
}

// The ban must be checked ahead of the procedures' own rules: removing this client would otherwise
// answer has_debt, as the refusal table shows, yet here it must answer account_banned.
TEST_F(ShopProceduresTest, ABannedShopIsRefusedEveryProcedure)
{
    // The ban is set on the owner's row, whose id is also the shop id that orders carry.
    su("update users set is_banned = true where id = '{A}'");
    const QList<QPair<QString, QString>> calls{
        {"accept_order", R"({"p_order_id":"{O1}","p_prep_minutes":5})"},
        {"reject_order", R"({"p_order_id":"{O1}","p_reason":""})"},
        {"shop_return_order", R"({"p_order_id":"{O2}","p_reason":""})"},
        {"restore_stock", R"({"p_product_id":"{PA}","p_qty":1})"},
        {"set_product_stock", R"({"p_product_id":"{PA}","p_expected":5,"p_stock":8})"},
        {"remove_customer", R"({"p_customer_id":"{CUST}"})"},
        {"confirm_payment_proof", R"({"p_proof_id":"{PP}"})"},
        {"reject_payment_proof", R"({"p_proof_id":"{PP}","p_reason":null})"}};
    for (const auto &[procedure, body] : calls)
        EXPECT_EQ(refusalOf("shopA", procedure, body), "account_banned") << procedure.toStdString();
}

// Follows the stock through an accept and a repeated accept: 5 - 2 = 3, and still 3 after the
// second call.
TEST_F(ShopProceduresTest, AcceptTakesStockOnceAndSetsTheDeadline)
{
    ASSERT_EQ(refusalOf("staffA", "accept_order", R"({"p_order_id":"{O1}","p_prep_minutes":15})"), "");
    // A successful accept answers the id of the order's customer. This has to be read before the
    // second accept below replaces the reply.
    EXPECT_EQ(lastResult().toString(), idOf("customer"));
    EXPECT_EQ(one("select status from orders where id = '{O1}'"), "preparing");
    // Rounding to whole minutes absorbs the moment between the call and this query: 14.98 minutes
    // left still reads as 15, as long as less than half a minute has passed.
    EXPECT_EQ(
        one("select round(extract(epoch from prep_deadline - now()) / 60) from orders where id = '{O1}'"),
        "15");
    EXPECT_EQ(one("select stock from products where id = '{PA}'"), "3");
    // The order has one product, so one row is expected, whatever the number of units.
    EXPECT_EQ(one("select count(*) from private.order_stock where order_id = '{O1}'"), "1");

    // The order is now preparing, so it can't be accepted again; a second deduction would leave a
    // stock of 1.
    EXPECT_EQ(refusalOf("shopA", "accept_order", R"({"p_order_id":"{O1}","p_prep_minutes":15})"),
              "order_finalized");
    EXPECT_EQ(one("select stock from products where id = '{PA}'"), "3");
}

// The order wants 2 units and only 1 is left. The refusal must be whole: the status stays pending,
// the stock stays 1 and no stock row remains for the order.
TEST_F(ShopProceduresTest, AcceptingMoreThanTheStockChangesNothing)
{
    su("update products set stock = 1 where id = '{PA}'");
    EXPECT_EQ(refusalOf("shopA", "accept_order", R"({"p_order_id":"{O1}","p_prep_minutes":5})"),
              "out_of_stock");
    EXPECT_EQ(one("select status from orders where id = '{O1}'"), "pending");
    EXPECT_EQ(one("select stock from products where id = '{PA}'"), "1");
    // Counts the whole table without a filter, which works because no order has been accepted
    // before in this world.
    EXPECT_EQ(one("select count(*) from private.order_stock"), "0");
}

// The answer must be a real JSON null. An empty body would give Undefined in lastResult and fail
// the isNull() check.
TEST_F(ShopProceduresTest, AnOrderWithoutCustomerAnswersNull)
{
    // customer_id is left out, so it is null, and this insert adds no items.
    su("insert into orders (id, shop_id, status, total) values ('{NEW}', '{A}', 'pending', 0)");
    ASSERT_EQ(refusalOf("shopA", "accept_order", R"({"p_order_id":"{NEW}","p_prep_minutes":1})"), "");
    EXPECT_TRUE(lastResult().isNull());
}

// Rejecting an order bought on credit must give the credit back as a negative debt row.
TEST_F(ShopProceduresTest, RejectingACreditOrderWritesTheReversal)
{
    // Only the order is changed here. The amount of 20 differs from the world's debt of 10, so the
    // expected -20 can be matched to the order's credit and not to that debt.
    su("update orders set is_credit = true, credit_amount = 20 where id = '{O1}'");
    ASSERT_EQ(refusalOf("shopA", "reject_order", R"({"p_order_id":"{O1}","p_reason":"  no stock  "})"), "");
    EXPECT_EQ(lastResult().toString(), idOf("customer"));
    // The spaces around the reason are trimmed. In SQL, || with a null gives null, so a missing
    // reason would fail this comparison too.
    EXPECT_EQ(one("select status || '/' || cancel_reason from orders where id = '{O1}'"),
              "cancelled/no stock");
    EXPECT_EQ(one("select count(*) from debts where amount = -20 and description = 'order_cancelled'"), "1");
}

// A reason of spaces only is trimmed to nothing and must end up as SQL null, not as an empty
// string.
TEST_F(ShopProceduresTest, AnEmptyReasonIsStoredAsNone)
{
    ASSERT_EQ(refusalOf("shopA", "reject_order", R"({"p_order_id":"{O1}","p_reason":"  "})"), "");
    EXPECT_EQ(one("select cancel_reason is null from orders where id = '{O1}'"), "true");
}

// The stock goes 5, 3, 5. The order ends as withdrawn, while a rejected one ends as cancelled.
TEST_F(ShopProceduresTest, ReturningAnAcceptedOrderRestoresItsStock)
{
    ASSERT_EQ(refusalOf("shopA", "accept_order", R"({"p_order_id":"{O1}","p_prep_minutes":5})"), "");
    // Proves that the accept took the units; otherwise the final 5 could simply be a stock that
    // never moved.
    ASSERT_EQ(one("select stock from products where id = '{PA}'"), "3");
    ASSERT_EQ(refusalOf("shopA", "shop_return_order", R"({"p_order_id":"{O1}","p_reason":"broken"})"), "");
    EXPECT_EQ(lastResult().toString(), idOf("customer"));
    EXPECT_EQ(one("select status || '/' || cancel_reason from orders where id = '{O1}'"), "withdrawn/broken");
    EXPECT_EQ(one("select stock from products where id = '{PA}'"), "5");
}

// The stock adds up over the two calls, 5 + 2.5 = 7.5 and 7.5 + 1 = 8.5, while created_stock holds
// the latest lot alone: 2.5, then 1 and not 3.5.
TEST_F(ShopProceduresTest, RestockAddsTheLotAndKeepsTheExpiryWithoutADate)
{
    // The product needs a known date first, so that the call without p_expiry can be seen to keep
    // it.
    su("update products set expiry_date = '2031-01-01' where id = '{PA}'");
    ASSERT_EQ(refusalOf("shopA", "restore_stock", R"({"p_product_id":"{PA}","p_qty":2.5})"), "");
    EXPECT_EQ(
        one("select stock || '/' || created_stock || '/' || expiry_date from products where id = '{PA}'"),
        "7.5/2.5/2031-01-01");
    // With a date given, the new one replaces the old.
    ASSERT_EQ(
        refusalOf("shopA", "restore_stock", R"({"p_product_id":"{PA}","p_qty":1,"p_expiry":"2032-02-03"})"),
        "");
    EXPECT_EQ(
        one("select stock || '/' || created_stock || '/' || expiry_date from products where id = '{PA}'"),
        "8.5/1/2032-02-03");
}

// The caller sends the stock it last saw, and the write goes through only if that is still the
// current one. The value is stored rounded: 7.5004 becomes 7.5.
TEST_F(ShopProceduresTest, AStockIsSetOnlyOverTheStockSeenByTheOwnerOrItsStaff)
{
    ASSERT_EQ(refusalOf("staffA", "set_product_stock",
                        R"({"p_product_id":"{PA}","p_expected":5,"p_stock":7.5004})"),
              "");
    EXPECT_EQ(one("select stock from products where id = '{PA}'"), "7.5");
    EXPECT_EQ(refusalOf("shopA", "set_product_stock",
                        R"({"p_product_id":"{PA}","p_expected":5,"p_stock":9})"),
              "stock_changed")
        << "the stock seen before the staff's change";
    EXPECT_EQ(one("select stock from products where id = '{PA}'"), "7.5");
    // Expecting the stored 7.5, and not the 7.5004 that was sent, is what lets this call through.
    ASSERT_EQ(refusalOf("shopA", "set_product_stock",
                        R"({"p_product_id":"{PA}","p_expected":7.5,"p_stock":0})"),
              "");
    EXPECT_EQ(one("select stock from products where id = '{PA}'"), "0");
    // A stock of zero also takes the product off sale.
    EXPECT_EQ(one("select is_available from products where id = '{PA}'"), "false");
}

// Several obstacles exist at once and the procedure names one at a time: debt, then pending
// orders, then pending payments. Each step clears the one just named to uncover the next.
TEST_F(ShopProceduresTest, RemovalCodesComeInOrderUntilNothingIsLeft)
{
    // Brings the debt of 10 to 0, so has_debt no longer hides the orders.
    su("insert into debts (customer_id, shop_id, amount, description) values ('{CUST}', '{A}', -10, "
       "'repayment')");
    EXPECT_EQ(refusalOf("shopA", "remove_customer", R"({"p_customer_id":"{CUST}"})"), "has_pending_orders");
    // Finishes both O1 and O2; either one left open could keep the order refusal in place.
    su("update orders set status = 'completed' where shop_id = '{A}'");
    EXPECT_EQ(refusalOf("shopA", "remove_customer", R"({"p_customer_id":"{CUST}"})"), "has_pending_payments");
    su("update payment_proofs set status = 'rejected' where id = '{PP}'");
    // A pending order proof counts under its order, not here.
    su("insert into payment_proofs (shop_id, customer_id, order_id, type, bank, image_url, amount) "
       "values ('{A}', '{CUST}', '{O1}', 'order', 'sedad', 'u', 20)");
    // Switched on beforehand, so that the false read after the removal shows a change made by the
    // procedure.
    su("update shop_customers set credit_enabled = true where customer_id = '{CUST}'");
    ASSERT_EQ(refusalOf("staffA", "remove_customer", R"({"p_customer_id":"{CUST}"})"), "");
    // The membership row is kept and switched off, not deleted.
    EXPECT_EQ(
        one("select is_active || '/' || credit_enabled from shop_customers where customer_id = '{CUST}'"),
        "false/false");
    // An inactive membership counts as none, so repeating the removal is refused.
    EXPECT_EQ(refusalOf("shopA", "remove_customer", R"({"p_customer_id":"{CUST}"})"), "not_member");
}

// The proof is worth 5, so one repayment row of -5 gives "1/-5"; a second deduction would give
// "2/-10".
TEST_F(ShopProceduresTest, ConfirmingTwiceDeductsOnce)
{
    ASSERT_EQ(refusalOf("staffA", "confirm_payment_proof", R"({"p_proof_id":"{PP}"})"), "");
    EXPECT_EQ(refusalOf("shopA", "confirm_payment_proof", R"({"p_proof_id":"{PP}"})"), "already_resolved");
    EXPECT_EQ(one("select status from payment_proofs where id = '{PP}'"), "confirmed");
    EXPECT_EQ(one("select count(*) || '/' || sum(amount) from debts where description = 'repayment'"),
              "1/-5");
}

// A refused proof is final: neither a second refusal nor a confirmation may follow.
TEST_F(ShopProceduresTest, RefusingKeepsTheReasonAndDeductsNothing)
{
    ASSERT_EQ(refusalOf("shopA", "reject_payment_proof", R"({"p_proof_id":"{PP}","p_reason":"blurry"})"), "");
    // The second call carries a null reason, which must not wipe the stored "blurry".
    EXPECT_EQ(refusalOf("shopA", "reject_payment_proof", R"({"p_proof_id":"{PP}","p_reason":null})"),
              "already_resolved");
    EXPECT_EQ(refusalOf("shopA", "confirm_payment_proof", R"({"p_proof_id":"{PP}"})"), "already_resolved");
    EXPECT_EQ(one("select status || '/' || reject_reason from payment_proofs where id = '{PP}'"),
              "rejected/blurry");
    EXPECT_EQ(one("select count(*) from debts where amount < 0"), "0");
}

// The proof belongs to shop A and its order, yet even shop A gets unauthorized for both decisions,
// and the proof stays pending.
TEST_F(ShopProceduresTest, OrderProofsAreDecidedByNoShop)
{
    su("insert into payment_proofs (id, shop_id, customer_id, order_id, type, bank, image_url, amount) "
       "values ('{NEW}', '{A}', '{CUST}', '{O1}', 'order', 'sedad', 'u', 20)");
    EXPECT_EQ(refusalOf("shopA", "confirm_payment_proof", R"({"p_proof_id":"{NEW}"})"), "unauthorized");
    EXPECT_EQ(refusalOf("shopA", "reject_payment_proof", R"({"p_proof_id":"{NEW}","p_reason":null})"),
              "unauthorized");
    EXPECT_EQ(one("select status from payment_proofs where id = '{NEW}'"), "pending");
}

// The guard is the status filter in the address: the update matches only an order that is still
// preparing, so a late "ready" can't reopen a finished one.
TEST_F(ShopProceduresTest, TheReadyWriteLeavesFinishedOrdersAsTheyWere)
{
    for (const char *status : {"completed", "cancelled", "withdrawn"}) {
        su(QStringLiteral("update orders set status = '%1' where id = '{O2}'").arg(QLatin1String(status)));
        const Written w =
            write("shopA", "PATCH", "/rest/v1/orders?id=eq.{O2}&shop_id=eq.{A}&status=eq.preparing",
                  R"({"status":"ready"})");
        // An update that matches no row still answers 204, so the status alone can't tell; the row
        // count of 0 does.
        EXPECT_EQ(w.reply.status, 204) << status;
        EXPECT_EQ(w.rows, 0) << status;
        EXPECT_EQ(one("select status from orders where id = '{O2}'"), QLatin1String(status));
    }
}

} // namespace

// The customer's order procedures: each refusal from a real state, prices from the backend's own
// rows, the credit part written only as a difference, and the direct cancel and message writes.
#include "world.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace rulestest;

namespace {

// Every change of an order's credit part: the book's entries, and the changes a waiting order
// keeps until it reaches its shop.
const char kOrderCredit[] = "(select amount, description, created_at from debts union all "
                            "select amount, description, created_at from private.waiting_credit) d";

// A procedure's text result: a bare JSON string.
QString idFrom(const Reply &r)
{
    // The reply body is a quoted JSON string, so trimming it and removing the quotes leaves the
    // bare id. The status is not looked at: an error body would come back as text too, so it pays
    // to check for 200 before relying on the result.
    return QString::fromUtf8(r.body).trimmed().remove(QLatin1Char('"'));
}

// Fixture for tests that call the procedures and tables over REST as a named user, then read the
// rows back by SQL through su and one. Every test starts with shop {A} open, a credit limit of 100
// for {CUST} and an empty debts table, so queries over debts need no filter.
class CustomerOrders : public WorldTest
{
protected:
    // Also called by hand for each row of the refusal table, so it has to rebuild the state
    // however the last row left it, even with {PA} deleted. The base runs first because the
    // updates below act on rows that must already exist.
    void SetUp() override
    {
        WorldTest::SetUp();
        su("update shops set is_open = true where id = '{A}';"
           "update shop_customers set credit_enabled = true, credit_limit = 100 "
           " where shop_id = '{A}' and customer_id = '{CUST}';"
           "delete from debts");
    }
    // The procedure name goes into the path and args is the JSON body, whose keys are the
    // procedure's parameter names.
    Reply rpc(const QString &who, const QString &name, const QString &args)
    {
        return rest(who, "POST", QStringLiteral("/rest/v1/rpc/") + name, args);
    }
    // The refusal's message, or "ok".
    QString outcome(const QString &who, const QString &name, const QString &args)
    {
        // Any status below 300 counts as success: place_order answers 200 with an id, while
        // edit_order answers 204 with no body. A failure whose body has no message gives an empty
        // string, which matches none of the expected outcomes, so it cannot pass for a known
        // refusal.
        const Reply r = rpc(who, name, args);
        return r.status < 300 ? QStringLiteral("ok")
                              : r.json().object().value(QLatin1String("message")).toString();
    }
    // Items go in as raw JSON and kind as plain text, with no check, so a test can send an empty
    // list "[]" or an unknown kind. The three values are filled in by a single arg call, so a
    // percent sign inside one of them is not taken for a marker.
    static QString place(const QString &items, const QString &kind,
                         const QString &shop = QStringLiteral("{A}"))
    {
        return QStringLiteral(R"({"p_shop_id": "%1", "p_items": %2, "p_note": null, "p_payment_kind": "%3"})")
            .arg(shop, items, kind);
    }
    // A cart of one line. The price and subtotal are the client's claim, 10 a piece unless given,
    // and tests set them apart from the product's real price to show which one counts. Chained arg
    // calls fill the lowest marker left, so their order must follow %1 to %4.
    static QString line(const QString &product, double qty, double price = 10)
    {
        return QStringLiteral(R"([{"product_id": "%1", "quantity": %2, "unit_price": %3, "subtotal": %4}])")
            .arg(product)
            .arg(qty)
            .arg(price)
            .arg(qty * price);
    }
};

TEST_F(CustomerOrders, PlaceOrderRefusesFromRealStates)
{
    // One row of the table: setup is SQL run on the fresh world, empty when the fresh state will
    // do, and expected is "ok" or the exact refusal message.
    struct Case
    {
        const char *name;
        const char *setup;
        QString who;
        QString args;
        QString expected;
    };
    const QString ok = QStringLiteral("ok");
    // Several rows come in pairs around a boundary. Credit expiring today is already refused,
    // while tomorrow passes. Five pieces at 20 make 100 and pass the limit of 100; at 20.1 they
    // make 100.5 and are refused. The client claims 10 a piece in both, a total of 50, so a check
    // on the client's figures would let the second through.
    const QList<Case> cases{
        {"a non-member", "", QStringLiteral("customer"), place(line("{PB}", 1), "cash", "{B}"), "not_member"},
        {"a shop", "", QStringLiteral("shopA"), place(line("{PA}", 1), "cash"), "unauthorized"},
        {"no lines", "", QStringLiteral("customer"), place("[]", "cash"), "invalid_quantity"},
        {"a zero quantity", "", QStringLiteral("customer"), place(line("{PA}", 0), "cash"),
         "invalid_quantity"},
        {"a closed shop", "update shops set is_open = false where id = '{A}'", QStringLiteral("customer"),
         place(line("{PA}", 1), "cash"), "shop_closed"},
        {"another shop's product", "", QStringLiteral("customer"), place(line("{PB}", 1), "cash"),
         "product_missing"},
        {"a deleted product", "delete from products where id = '{PA}'", QStringLiteral("customer"),
         place(line("{PA}", 1), "cash"), "product_missing"},
        {"an expired product", "update products set expiry_date = current_date - 1 where id = '{PA}'",
         QStringLiteral("customer"), place(line("{PA}", 1), "cash"), "expired"},
        {"stock 1, asked 2", "update products set stock = 1 where id = '{PA}'", QStringLiteral("customer"),
         place(line("{PA}", 2), "cash"), "out_of_stock"},
        {"stock 1, asked 1", "update products set stock = 1 where id = '{PA}'", QStringLiteral("customer"),
         place(line("{PA}", 1), "cash"), ok},
        {"credit off",
         "update shop_customers set credit_enabled = false where customer_id = '{CUST}' and shop_id = '{A}'",
         QStringLiteral("customer"), place(line("{PA}", 1), "debt"), "credit_not_allowed"},
        {"expired credit",
         "update shop_customers set credit_expiry = current_date - 1 where customer_id = '{CUST}' and "
         "shop_id = '{A}'",
         QStringLiteral("customer"), place(line("{PA}", 1), "debt"), "credit_expired"},
        {"credit expiring today",
         "update shop_customers set credit_expiry = current_date where customer_id = '{CUST}' and "
         "shop_id = '{A}'",
         QStringLiteral("customer"), place(line("{PA}", 1), "debt"), "credit_expired"},
        {"credit expiring tomorrow",
         "update shop_customers set credit_expiry = current_date + 1 where customer_id = '{CUST}' and "
         "shop_id = '{A}'",
         QStringLiteral("customer"), place(line("{PA}", 1), "debt"), ok},
        {"a banned product", "update products set debt_banned = true where id = '{PA}'",
         QStringLiteral("customer"), place(line("{PA}", 1), "debt"), "debt_banned"},
        {"total 100 at limit 100", "update products set price = 20 where id = '{PA}'",
         QStringLiteral("customer"), place(line("{PA}", 5), "debt"), ok},
        {"total 100.5 at limit 100", "update products set price = 20.1 where id = '{PA}'",
         QStringLiteral("customer"), place(line("{PA}", 5), "debt"), "credit_limit"},
        {"an unknown kind", "", QStringLiteral("customer"), place(line("{PA}", 1), "gift"), "invalid_data"},
    };
    // Each row gets its own world, setup, call and check, so rows can be added or reordered
    // freely.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The framework runs SetUp once per test, not once per row; without this call one row's
        // closed shop or deleted product would decide the next row's outcome.
        SetUp();
        if (qstrlen(c.setup) > 0)
            su(QString::fromUtf8(c.setup));
        // Taken after the setup SQL, so the comparison below covers the call alone. A refusal must
        // leave the orders table as it was; an accepted row adds an order and is not compared.
        const QString before = fingerprint(QStringLiteral("orders"));
        EXPECT_EQ(outcome(c.who, QStringLiteral("place_order"), c.args), c.expected);
        if (c.expected != ok)
            EXPECT_EQ(fingerprint(QStringLiteral("orders")), before);
    }
}

// The client claims 1 a piece for a product the shop sells at a discount; the order, its line and
// the debt must all carry the backend's price.
TEST_F(CustomerOrders, PricesAndCreditComeFromTheBackend)
{
    // 12 less the discount of 2 gives the price of 10 expected below. The profit of 4 is stored on
    // the order line unchanged, not lowered by 2 again.
    su("update products set price = 12, discount_active = true, discount_value = 2, profit = 4 where id = "
       "'{PA}'");
    const Reply r = rpc("customer", "place_order", place(line("{PA}", 3, 1), "debt"));
    ASSERT_EQ(r.status, 200) << r.body.constData();
    const QString id = idFrom(r);
    ASSERT_FALSE(id.isEmpty());
    // The casts to float8 give plain numbers, so the comparisons do not depend on how many
    // decimals the columns keep.
    const QJsonObject order =
        su(QStringLiteral("select total::float8, credit_amount::float8, is_credit, note, status from orders "
                          "where id = '%1'")
               .arg(id))
            .at(0)
            .toObject();
    EXPECT_EQ(order["total"].toDouble(), 30.0); // 3 x (12 - 2), not the 1 the client sent
    EXPECT_EQ(order["credit_amount"].toDouble(), 30.0);
    EXPECT_TRUE(order["is_credit"].toBool());
    EXPECT_TRUE(order["note"].isNull());
    EXPECT_EQ(order["status"].toString(), "pending");
    EXPECT_EQ(
        one(QStringLiteral("select unit_price::float8 || '/' || profit::float8 || '/' || product_name_fr "
                           "from order_items where order_id = '%1'")
                .arg(id)),
        "10/4/p"); // the product's profit is already net of its discount
    // The aggregate has no filter, so it also shows that the order wrote a single entry. An order
    // placed on credit reaches debts at once, for its full total.
    EXPECT_EQ(one("select string_agg(amount::float8 || ' ' || description, ',') from debts"),
              "30 credit_purchase");
    // Stock is taken when the shop accepts, not here.
    EXPECT_EQ(one("select stock::float8 from products where id = '{PA}'"), "5");
}

// Moves the credit part of one cash order from 0 to 40, to 40 again and back to 0, and checks the
// entries left behind. The order is 5 x 10 = 50, which is the ceiling for the part.
TEST_F(CustomerOrders, TheCreditPartIsWrittenOnlyAsADifference)
{
    const Reply r = rpc("customer", "place_order", place(line("{PA}", 5), "cash"));
    ASSERT_EQ(r.status, 200) << r.body.constData();
    const QString args = QStringLiteral(R"({"p_order_id": "%1", "p_amount": %2})");
    const QString id = idFrom(r);
    EXPECT_EQ(outcome("customer", "record_purchase_debt", args.arg(id).arg(40)), "ok");
    // p_amount is the part's new value, not an addition to it. Repeating 40 is a difference of 0,
    // so it succeeds and writes nothing, which makes a resent call harmless: the list below still
    // has one entry.
    EXPECT_EQ(outcome("customer", "record_purchase_debt", args.arg(id).arg(40)), "ok");
    EXPECT_EQ(
        one(QStringLiteral(
                "select string_agg(amount::float8 || ' ' || description, ',' order by created_at) from %1")
                .arg(kOrderCredit)),
        "40 order_partial");
    // Half a unit above the order's total of 50, so the part cannot exceed what the order costs.
    EXPECT_EQ(outcome("customer", "record_purchase_debt", args.arg(id).arg(50.5)), "invalid_amount");
    // Another customer gets the same answer as for an order that can no longer change, so the
    // message does not tell whose order it is.
    EXPECT_EQ(outcome("stranger", "record_purchase_debt", args.arg(id).arg(10)), "order_finalized");
    // Going back to 0 adds an entry of -40 and keeps the first one. Sorting by amount below puts
    // 40 before -40 without relying on the two timestamps.
    EXPECT_EQ(outcome("customer", "record_purchase_debt", args.arg(id).arg(0)), "ok");
    EXPECT_EQ(
        one(QStringLiteral(
                "select string_agg(amount::float8 || ' ' || description, ',' order by amount desc) from %1")
                .arg(kOrderCredit)),
        "40 order_partial,-40 order_cancelled");
    EXPECT_EQ(
        one(QStringLiteral("select credit_amount::float8 || ' ' || is_credit from orders where id = '%1'")
                .arg(id)),
        "0 false");
    // The product is banned after it was ordered: raising the part from 0 to 10 is new debt, so
    // the ban applies to the existing order too.
    su("update products set debt_banned = true where id = '{PA}'");
    EXPECT_EQ(outcome("customer", "record_purchase_debt", args.arg(id).arg(10)), "debt_banned");
}

// Follows a full-credit order through a price rise, an edit that fits the limit and one that does
// not. Since the whole order is on credit, its credit part and the book move with its total: 20,
// then 42, then 63.
TEST_F(CustomerOrders, AnEditKeepsOrderedPricesAndMovesAFullCredit)
{
    su("insert into products (id, shop_id, name_ar, name_fr, price, stock) values "
       "('{NEW}', '{A}', 'n', 'n', 7, 9)");
    const Reply r = rpc("customer", "place_order", place(line("{PA}", 2), "debt"));
    ASSERT_EQ(r.status, 200) << r.body.constData();
    const QString id = idFrom(r);
    // Raised after two pieces were ordered at 10, so the kept price and the new price can be told
    // apart in the edited order.
    su("update products set price = 15 where id = '{PA}'");
    // Asks for one more {PA} and one {NEW}, with a claimed price of 1 for {NEW} that must not be
    // used: its line is expected at 7.
    const QString items = QStringLiteral(R"([{"product_id": "%1", "quantity": 3, "unit_price": 10},
                                             {"product_id": "%2", "quantity": 1, "unit_price": 1}])")
                              .arg(fill("{PA}"), fill("{NEW}"));
    EXPECT_EQ(
        outcome("customer", "edit_order",
                QStringLiteral(R"({"p_order_id": "%1", "p_items": %2, "p_note": "vite"})").arg(id, items)),
        "ok");
    // The two ordered keep their 10; the third added is priced as a new order, at 15
    // (kept_prices_test.cpp).
    EXPECT_EQ(one(QStringLiteral("select string_agg(quantity::text || 'x' || unit_price::float8::text, ',' "
                                 "order by unit_price) from order_items where order_id = '%1'")
                      .arg(id)),
              "1x7,2x10,1x15");
    // 2 x 10 + 1 x 15 + 1 x 7 = 42. The credit part grew from 20 to the same 42, and the note was
    // replaced by the edit's.
    EXPECT_EQ(
        one(QStringLiteral("select total::float8 || ' ' || credit_amount::float8 || ' ' || note from orders "
                           "where id = '%1'")
                .arg(id)),
        "42 42 vite");
    EXPECT_EQ(one("select sum(amount)::float8 from debts"), "42");
    // Up to the limit of 100 passes; above it the edit is refused and nothing changes.
    EXPECT_EQ(outcome("customer", "edit_order",
                      QStringLiteral(R"({"p_order_id": "%1", "p_items": [{"product_id": "%2", "quantity": 9}],
                                         "p_note": null})")
                          .arg(id, fill("{NEW}"))),
              "ok");
    // The edit before left 9 {NEW} at 7, which is 63. Adding 5 {PA} goes past 100 at either price,
    // 113 at 10 or 138 at 15. The quantities equal the stock of 5 and 9, so the limit is the
    // reason for the refusal, not the stock.
    EXPECT_EQ(outcome("customer", "edit_order",
                      QStringLiteral(R"({"p_order_id": "%1", "p_items": [{"product_id": "%2", "quantity": 5},
                                         {"product_id": "%3", "quantity": 9}], "p_note": null})")
                          .arg(id, fill("{PA}"), fill("{NEW}"))),
              "credit_limit");
    // Still the 63 of the last accepted edit: the refused one left no entry in the book.
    EXPECT_EQ(one("select sum(amount)::float8 from debts"), "63");
    EXPECT_EQ(
        outcome("customer", "edit_order",
                QStringLiteral(R"({"p_order_id": "{O2}", "p_items": [{"product_id": "%1", "quantity": 1}],
                                         "p_note": null})")
                    .arg(fill("{PA}"))),
        "order_finalized");
}

// The order of 50 has 40 on credit and is cut to 3 x 10 = 30. The part may not exceed the total,
// so it drops to 30 and the difference of -10 is written as its own entry.
TEST_F(CustomerOrders, AnEditBelowAPartlyPaidCreditPartGivesTheExcessBack)
{
    const Reply r = rpc("customer", "place_order", place(line("{PA}", 5), "cash"));
    ASSERT_EQ(r.status, 200) << r.body.constData();
    const QString id = idFrom(r);
    EXPECT_EQ(outcome("customer", "record_purchase_debt",
                      QStringLiteral(R"({"p_order_id": "%1", "p_amount": 40})").arg(id)),
              "ok");
    EXPECT_EQ(outcome("customer", "edit_order",
                      QStringLiteral(R"({"p_order_id": "%1", "p_items": %2, "p_note": null})")
                          .arg(id, line(fill("{PA}"), 3))),
              "ok");
    // is_credit stays true because a part of 30 remains; it turns false when the part reaches 0,
    // as in the test of differences above.
    EXPECT_EQ(one(QStringLiteral("select total::float8 || ' ' || credit_amount::float8 || ' ' || is_credit "
                                 "from orders where id = '%1'")
                      .arg(id)),
              "30 30 true");
    EXPECT_EQ(
        one(QStringLiteral(
                "select string_agg(amount::float8 || ' ' || description, ',' order by amount desc) from %1")
                .arg(kOrderCredit)),
        "40 order_partial,-10 order_cancelled");
}

// A cash order waits for its transfer's receipt: only its customer sees it until the receipt is
// filed, then the shop sees that same order; cancelled before, the shop never sees it.
TEST_F(CustomerOrders, ACashOrderReachesTheShopWithItsReceipt)
{
    // Counted through REST as the shop, so the number is what the shop itself can read, not what
    // the table holds.
    const QString shopPending = QStringLiteral("/rest/v1/orders?shop_id=eq.{A}&status=eq.pending&select=id");
    // The world may already hold pending orders, so later counts are compared with this one. A
    // negative value would make those comparisons meaningless, hence the assertion.
    const int pendingBefore = count("shopA", shopPending);
    ASSERT_GE(pendingBefore, 0);
    const QString cash = idFrom(rpc("customer", "place_order", place(line("{PA}", 2), "cash")));
    const QString credit = idFrom(rpc("customer", "place_order", place(line("{PA}", 1), "debt")));
    const QString byId = QStringLiteral("/rest/v1/orders?id=eq.%1&select=id,awaiting_proof");
    EXPECT_EQ(count("customer", byId.arg(cash)), 1) << "its customer lists it";
    EXPECT_EQ(count("shopA", byId.arg(cash)), 0) << "the shop does not, before its receipt";
    const QString lines = QStringLiteral("/rest/v1/order_items?order_id=eq.%1&select=id");
    EXPECT_EQ(count("shopA", lines.arg(cash)), 0);
    EXPECT_EQ(count("shopA", byId.arg(credit)), 1) << "a credit order needs no receipt";
    // Two orders were placed but the shop's list grew by one, the credit order.
    EXPECT_EQ(count("shopA", shopPending), pendingBefore + 1);
    EXPECT_EQ(one(QStringLiteral("select awaiting_proof::text from orders where id = '%1'").arg(cash)),
              "true");

    // The amount of 20 is the cash order's total, 2 x 10.
    const QString receipt = QStringLiteral(
        R"({"shop_id":"{A}","customer_id":"{CUST}","type":"order","order_id":"%1","bank":"sedad",)"
        R"("image_url":"{STORAGE}payment-receipts/customers/x/r.jpg",)"
        R"("amount":20})");
    EXPECT_LT(write("customer", "POST", "/rest/v1/payment_proofs", receipt.arg(cash)).reply.status, 300);
    EXPECT_EQ(count("shopA", byId.arg(cash)), 1) << "the receipt brings the same order to the shop";
    EXPECT_EQ(count("shopA", lines.arg(cash)), 1);
    EXPECT_EQ(count("shopA", shopPending), pendingBefore + 2);
    // The flag was cleared on the row that place_order created, so the id the customer holds stays
    // valid once the shop sees the order.
    EXPECT_EQ(one(QStringLiteral("select count(*)::text || ' ' || bool_or(awaiting_proof)::text from orders"
                                 " where customer_id = '{CUST}' and id = '%1'")
                      .arg(cash)),
              "1 false");

    // Cancelled while waiting: the customer's own, the shop never sees it.
    const QString dropped = idFrom(rpc("customer", "place_order", place(line("{PA}", 1), "cash")));
    // The filter is part of the rule under test: the PATCH touches a row only while it is this
    // customer's and pending, and the number of rows written tells whether the cancel took effect.
    const QString pendingOne =
        QStringLiteral("/rest/v1/orders?id=eq.%1&customer_id=eq.{CUST}&status=eq.pending");
    EXPECT_EQ(write("customer", "PATCH", pendingOne.arg(dropped), R"({"status": "cancelled"})").rows, 1);
    EXPECT_EQ(count("shopA", byId.arg(dropped)), 0);
    EXPECT_EQ(count("customer", byId.arg(dropped)), 1);
}

// Covers the writes around an order's end and the chat. Orders are moved into the needed status by
// SQL first, then the customer's own call is tried.
TEST_F(CustomerOrders, DeliveryCancelAndMessagesFollowTheirRules)
{
    su("update orders set status = 'ready' where id = '{O2}'");
    const Reply done = rpc("customer", "confirm_delivery", fill(R"({"p_order_id": "{O2}"})"));
    ASSERT_EQ(done.status, 200) << done.body.constData();
    // The procedure answers with the id of the order's shop, not of the order.
    EXPECT_EQ(idFrom(done), idOf("shopA"));
    EXPECT_EQ(one("select status from orders where id = '{O2}'"), "completed");
    EXPECT_EQ(outcome("customer", "confirm_delivery", fill(R"({"p_order_id": "{O1}"})")), "order_finalized");

    // The customer's cancel moves a pending order only, and gives back its credit part.
    su("update orders set status = 'accepted' where id = '{O1}'");
    // An accepted order does not match the status filter, so the cancel shows up as 0 rows
    // written. The status is read back by SQL to confirm that nothing moved.
    EXPECT_EQ(write("customer", "PATCH", "/rest/v1/orders?id=eq.{O1}&customer_id=eq.{CUST}&status=eq.pending",
                    R"({"status": "cancelled"})")
                  .rows,
              0);
    EXPECT_EQ(one("select status from orders where id = '{O1}'"), "accepted");
    const Reply placed = rpc("customer", "place_order", place(line("{PA}", 2), "debt"));
    const QString id = idFrom(placed);
    EXPECT_EQ(
        write("customer", "PATCH",
              QStringLiteral("/rest/v1/orders?id=eq.%1&customer_id=eq.{CUST}&status=eq.pending").arg(id),
              R"({"status": "cancelled"})")
            .rows,
        1);
    // The 20 charged by the order is balanced by an opposite entry. A sum over no rows would be
    // null, not 0, so the entries are kept and not deleted.
    EXPECT_EQ(one("select sum(amount)::float8 from debts"), "0");

    // Messages: the sender is pinned, a blocked pair is refused, ten images a day at most.
    EXPECT_GE(rest("customer", "POST", "/rest/v1/messages",
                   R"({"shop_id": "{A}", "customer_id": "{CUST}", "sender_id": "{A}", "content": "x",
                       "image_url": null})")
                  .status,
              400);
    // Moves the end of the block into the future on the rows already in the table; there is no
    // insert here, so the test needs the world to hold one for this pair.
    su("update conversation_blocks set blocked_until = now() + interval '1 day'");
    const Reply blocked = rest("customer", "POST", "/rest/v1/messages",
                               R"({"shop_id": "{A}", "customer_id": "{CUST}", "sender_id": "{CUST}",
                                   "content": "x", "image_url": null})");
    EXPECT_EQ(blocked.json().object()["message"].toString(), "conversation_blocked");
    // Lifted so that the next refusal can come from the image limit and not from the block.
    su("delete from conversation_blocks");
    for (int i = 0; i < 10; ++i)
        su("insert into messages (shop_id, customer_id, sender_id, image_url) values ('{A}', '{CUST}', "
           "'{CUST}', 'u')");
    // The ten images above were inserted by SQL, so this is the eleventh of the day and the first
    // sent through REST.
    const Reply limited = rest("customer", "POST", "/rest/v1/messages",
                               R"({"shop_id": "{A}", "customer_id": "{CUST}", "sender_id": "{CUST}",
                                   "content": null, "image_url": "{STORAGE}message-images/u.jpg"})");
    EXPECT_EQ(limited.json().object()["message"].toString(), "rate_limited");
    // read_at is the recipient's: the customer cannot mark its own message read.
    EXPECT_EQ(write("customer", "PATCH", "/rest/v1/messages?id=eq.{MSG}",
                    R"({"read_at": "2026-01-01T10:00:00+04:00"})")
                  .rows,
              0);
}

} // namespace

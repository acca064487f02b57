// Orders waiting for their receipt: the receipt of an order the shop sees stays, a rise of the
// cash waits for a receipt of the new amount, a wait ends by itself after 24 hours (the customer
// told), and until then the order is not there for its shop: not in its figures, counts, checks or
// actions.
#include "live_socket.h"
#include "world.h"

#include "gateway/gateway.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <functional>

using namespace rulestest;

namespace {

QString waitingPlacedId(const Reply &r)
{
    return QString::fromUtf8(r.body).trimmed().remove(QLatin1Char('"'));
}

class WaitingOrders : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Nothing else open between shop A and its customer: the world's two orders are delivered,
        // its debt and repayment proof gone.
        su("update shops set is_open = true where id = '{A}';"
           "update shop_customers set credit_enabled = true, credit_limit = 100 "
           " where shop_id = '{A}' and customer_id = '{CUST}';"
           "update orders set status = 'completed' where id in ('{O1}', '{O2}');"
           "delete from debts; delete from payment_proofs;"
           "update products set stock = 100 where id = '{PA}'");
    }
    Reply rpc(const QString &who, const QString &name, const QString &args)
    {
        return rest(who, "POST", QStringLiteral("/rest/v1/rpc/") + name, args);
    }
    static QString items(double quantity)
    {
        return QStringLiteral(R"([{"product_id": "{PA}", "quantity": %1, "unit_price": 10}])").arg(quantity);
    }
    // A cash order of the customer, waiting for its receipt.
    QString placeCash(double quantity)
    {
        const Reply r = rpc("customer", "place_order",
                            QStringLiteral(R"({"p_shop_id": "{A}", "p_items": %1, "p_note": null,
                                               "p_payment_kind": "cash"})")
                                .arg(items(quantity)));
        EXPECT_EQ(r.status, 200) << r.body.constData();
        return waitingPlacedId(r);
    }
    // Files the order's receipt as the app does; answers the receipt's id.
    QString fileReceipt(const QString &order, double amount)
    {
        const Written w =
            write("customer", "POST", "/rest/v1/payment_proofs",
                  QStringLiteral(
                      R"({"shop_id":"{A}","customer_id":"{CUST}","type":"order",)"
                      R"("order_id":"%1","bank":"sedad","image_url":)"
                      R"("{STORAGE}payment-receipts/customers/c/r.jpg",)"
                      R"("amount":%2})")
                      .arg(order)
                      .arg(amount));
        EXPECT_EQ(w.reply.status, 201) << w.reply.body.constData();
        return one(QStringLiteral("select id::text from payment_proofs where order_id = '%1' "
                                  "order by created_at desc limit 1")
                       .arg(order));
    }
    // Rows of the order the shop reads (-1 when refused).
    int shopSees(const QString &order)
    {
        return count("shopA", QStringLiteral("/rest/v1/orders?id=eq.%1&select=id").arg(order));
    }
    QString status(const QString &order)
    {
        return one(QStringLiteral("select status from orders where id = '%1'").arg(order));
    }
    // The gateway's hourly upkeep, run now.
    void upkeep()
    {
        testsupport::Backend::instance().onGateway([](backend::Gateway &gw) { gw.purgeDeletedAccounts(); });
    }
};

// Item 3: the receipt of an order the shop sees stays, and raising the order's cash takes the order
// back from the shop until a receipt of the new amount comes.
TEST_F(WaitingOrders, AShopsOrderKeepsItsReceiptAndARiseWaitsForANewOne)
{
    su("update products set price = 60 where id = '{PA}'");
    const QString order = placeCash(1);
    EXPECT_EQ(shopSees(order), 0);
    const QString receipt = fileReceipt(order, 60);
    EXPECT_EQ(shopSees(order), 1);

    const Written deleted =
        write("customer", "DELETE", QStringLiteral("/rest/v1/payment_proofs?id=eq.%1").arg(receipt));
    EXPECT_EQ(deleted.reply.status, 204) << deleted.reply.body.constData();
    EXPECT_EQ(deleted.rows, 0) << "the receipt of an order the shop sees is not deleted";
    EXPECT_EQ(one(QStringLiteral("select count(*) from payment_proofs where id = '%1'").arg(receipt)), "1");

    const QString forty = QStringLiteral(R"({"p_order_id": "%1", "p_items": %2, "p_note": null})");
    const Reply raised = rpc("customer", "edit_order", forty.arg(order, items(40)));
    EXPECT_EQ(raised.status, 204) << raised.body.constData();
    EXPECT_EQ(shopSees(order), 0) << "2,400 in cash waits for its receipt";
    EXPECT_EQ(count("shopA", QStringLiteral("/rest/v1/shop_order_profits?id=eq.%1&select=id").arg(order)), 0);
    const Reply mine = rest(
        "customer", "GET", QStringLiteral("/rest/v1/orders?id=eq.%1&select=total,awaiting_proof").arg(order));
    EXPECT_EQ(compact(mine.body), R"([{"awaiting_proof":true,"total":2400}])");

    // Waiting, the order is the customer's again: its receipt is corrected to the new amount (as the
    // app's payment form does), and the order is back with the shop.
    EXPECT_EQ(write("customer", "PATCH",
                    QStringLiteral("/rest/v1/payment_proofs?id=eq.%1&status=eq.pending").arg(receipt),
                    R"({"amount": 2400})")
                  .rows,
              1);
    EXPECT_EQ(shopSees(order), 1);
    EXPECT_EQ(one(QStringLiteral("select total::float8 || ' ' || awaiting_proof from orders where id = '%1'")
                      .arg(order)),
              "2400 false");
    // A lower total needs no new receipt.
    EXPECT_EQ(rpc("customer", "edit_order", forty.arg(order, items(30))).status, 204);
    EXPECT_EQ(shopSees(order), 1);
}

// Item 3: a credit part taken back raises the cash too; a receipt below the cash releases nothing.
TEST_F(WaitingOrders, AReceiptBringsTheOrderOnlyWhenItCoversTheCash)
{
    const QString order = placeCash(5);
    const QString part = QStringLiteral(R"({"p_order_id": "%1", "p_amount": %2})");
    EXPECT_EQ(rpc("customer", "record_purchase_debt", part.arg(order).arg(30)).status, 204);
    const QString receipt = fileReceipt(order, 10);
    EXPECT_EQ(shopSees(order), 0) << "10 of the 20 in cash";
    EXPECT_EQ(write("customer", "PATCH", QStringLiteral("/rest/v1/payment_proofs?id=eq.%1").arg(receipt),
                    R"({"amount": 20})")
                  .rows,
              1);
    EXPECT_EQ(shopSees(order), 1);
    EXPECT_EQ(rpc("customer", "record_purchase_debt", part.arg(order).arg(0)).status, 204);
    EXPECT_EQ(shopSees(order), 0) << "the credit part taken back is 30 more in cash";
    EXPECT_EQ(rpc("customer", "record_purchase_debt", part.arg(order).arg(30)).status, 204);
    EXPECT_EQ(shopSees(order), 1) << "the receipt of 20 covers the cash again";
}

// Once its shop sees the order, the receipt is the record of the money sent: it is not rewritten
// (before or after the acceptance), a correction is a new receipt, and no order is accepted on
// receipts that do not cover its cash part.
TEST_F(WaitingOrders, AReceiptTheShopSeesIsNotRewritten)
{
    su("update products set price = 100 where id = '{PA}'");
    const QString order = placeCash(1);
    const QString receipt = fileReceipt(order, 100);
    EXPECT_EQ(shopSees(order), 1);
    const QString path = QStringLiteral("/rest/v1/payment_proofs?id=eq.%1&status=eq.pending").arg(receipt);
    const QString other =
        QStringLiteral(R"({"amount": %1, "image_url": )"
                       R"("{STORAGE}payment-receipts/c/%2.jpg"})");
    const auto stored = [&] {
        return one(
            QStringLiteral("select amount::float8 || ' ' || image_url from payment_proofs where id = '%1'")
                .arg(receipt));
    };
    const QString before = stored();

    const Written lowered = write("customer", "PATCH", path, R"({"amount": 1})");
    EXPECT_EQ(lowered.reply.status, 400) << lowered.reply.body.constData();
    EXPECT_EQ(lowered.message(), "already_resolved");
    EXPECT_EQ(write("customer", "PATCH", path, other.arg(100).arg("other")).message(), "already_resolved");
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(shopSees(order), 1);

    const QString decision = QStringLiteral(R"({"p_order_id": "%1", "p_prep_minutes": 10})");
    const Reply accepted = rpc("shopA", "accept_order", decision.arg(order));
    EXPECT_EQ(accepted.status, 200) << accepted.body.constData();
    EXPECT_EQ(write("customer", "PATCH", path, other.arg(2).arg("again")).message(), "already_resolved");
    EXPECT_EQ(stored(), before);

    // A correction is a receipt of its own, beside the first.
    fileReceipt(order, 2);
    EXPECT_EQ(count("shopA", QStringLiteral("/rest/v1/payment_proofs?order_id=eq.%1&select=id").arg(order)),
              2);
    EXPECT_EQ(stored(), before);

    // A receipt lowered before this rule (here by hand) holds the acceptance back.
    const QString lowOrder = placeCash(1);
    const QString lowReceipt = fileReceipt(lowOrder, 100);
    su(QStringLiteral("update payment_proofs set amount = 1 where id = '%1'").arg(lowReceipt));
    const Reply refused = rpc("shopA", "accept_order", decision.arg(lowOrder));
    EXPECT_EQ(outcomeOf(refused), "amount_changed") << refused.body.constData();
    EXPECT_EQ(status(lowOrder), "pending");
    EXPECT_EQ(one("select stock::float8 from products where id = '{PA}'"), "99") << "no stock taken";
}

// Item 4: an order waiting for its receipt never blocks its shop's own checks.
TEST_F(WaitingOrders, AWaitingOrderNeverBlocksItsShop)
{
    const QString order = placeCash(2);
    const Reply removed = rpc("shopA", "remove_customer", R"({"p_customer_id": "{CUST}"})");
    EXPECT_EQ(removed.status, 204) << removed.body.constData();
    EXPECT_EQ(
        one("select is_active::text from shop_customers where shop_id = '{A}' and customer_id = '{CUST}'"),
        "false");

    const Reply deletion = rpc("shopA", "request_account_deletion", R"({"p_pin": "123456"})");
    EXPECT_EQ(deletion.status, 200) << deletion.body.constData();
    EXPECT_EQ(deletion.body.trimmed(), "\"ok\"");
    // Due, the shop goes with the hourly purge, its waiting order with it.
    su("update private.account_deletions set delete_after = now() - interval '1 minute'");
    int purged = -1;
    testsupport::Backend::instance().onGateway(
        [&](backend::Gateway &gw) { purged = gw.purgeDeletedAccounts(); });
    EXPECT_EQ(purged, 1);
    EXPECT_EQ(one("select count(*) from users where id = '{A}'"), "0");
    EXPECT_EQ(one(QStringLiteral("select count(*) from orders where id = '%1'").arg(order)), "0");

    // The customer's own checks still count it: the customer sees it.
    WorldTest::SetUp();
    su("update orders set status = 'completed' where id in ('{O1}', '{O2}'); delete from debts;"
       "delete from payment_proofs; update shops set is_open = true where id = '{A}'");
    placeCash(1);
    const Reply leave = rpc("customer", "request_account_deletion", R"({"p_pin": "123456"})");
    EXPECT_EQ(leave.body.trimmed(), "\"has_pending_orders\"");
}

// Item 4: a wait lasts 24 hours; the hourly upkeep then cancels the order, gives its credit part
// back and tells its customer in the app.
TEST_F(WaitingOrders, AnOrderWaitingADayIsCancelledAndItsCustomerTold)
{
    const QString order = placeCash(2);
    EXPECT_EQ(rpc("customer", "record_purchase_debt",
                  QStringLiteral(R"({"p_order_id": "%1", "p_amount": 5})").arg(order))
                  .status,
              204);
    EXPECT_EQ(one("select private.credit_in_use('{A}', '{CUST}')::float8"), "5");
    const QString paid = placeCash(1);
    fileReceipt(paid, 10);
    const QString since =
        QStringLiteral("update orders set awaiting_proof_since = now() - interval '%1', created_at = now() - "
                       "interval '%1' where id = '%2'");
    upkeep();
    EXPECT_EQ(status(order), "pending");
    su(since.arg(QStringLiteral("23 hours 50 minutes"), order));
    upkeep();
    EXPECT_EQ(status(order), "pending") << "within its day";

    su(since.arg(QStringLiteral("24 hours 1 minute"), order));
    su(QStringLiteral("update orders set created_at = now() - interval '3 days' where id = '%1'").arg(paid));
    upkeep();
    const Reply mine = rest(
        "customer", "GET", QStringLiteral("/rest/v1/orders?id=eq.%1&select=status,cancel_reason").arg(order));
    ASSERT_EQ(mine.status, 200);
    const QJsonObject row = mine.json().array().at(0).toObject();
    EXPECT_EQ(row.value(QLatin1String("status")), "cancelled");
    EXPECT_EQ(row.value(QLatin1String("cancel_reason")), QStringLiteral("لم يصل إيصال التحويل خلال 24 ساعة"));
    EXPECT_EQ(status(paid), "pending") << "an order with its receipt is the shop's to decide";
    // Its credit part never reached the book, and the credit limit counts it no more.
    EXPECT_EQ(one("select count(*) from debts"), "0");
    EXPECT_EQ(one("select private.credit_in_use('{A}', '{CUST}')::float8"), "0");
    EXPECT_EQ(shopSees(order), 0) << "the shop never saw it";

    const Reply told = rest("customer", "GET",
                            "/rest/v1/notifications?user_id=eq.{CUST}&type=eq.order_cancelled"
                            "&select=title,body,data");
    ASSERT_EQ(told.status, 200) << told.body.constData();
    const QJsonArray notices = told.json().array();
    ASSERT_EQ(notices.size(), 1);
    const QJsonObject notice = notices.at(0).toObject();
    EXPECT_EQ(notice.value(QLatin1String("title")), QStringLiteral("تم إلغاء طلبك"));
    EXPECT_TRUE(notice.value(QLatin1String("body")).toString().contains(order.left(8).toUpper()));
    EXPECT_EQ(notice.value(QLatin1String("data")).toObject().value(QLatin1String("order_id")), order);
    EXPECT_EQ(notice.value(QLatin1String("data")).toObject().value(QLatin1String("route")),
              "/customer/orders");

    // In French for a French customer; once only.
    su("update users set language = 'fr' where id = '{CUST}'");
    const QString later = placeCash(1);
    su(since.arg(QStringLiteral("2 days"), later));
    upkeep();
    upkeep();
    EXPECT_EQ(one(QStringLiteral("select cancel_reason from orders where id = '%1'").arg(later)),
              "Reçu du virement non reçu sous 24 heures");
    EXPECT_EQ(one("select string_agg(title, ',' order by created_at) from notifications "
                  "where type = 'order_cancelled'"),
              QStringLiteral("تم إلغاء طلبك,Commande annulée"));
}

// Item 5: until its receipt, the order is not there for its shop: no profit row, no count, no
// export line, and no decision on it; with its receipt it is.
TEST_F(WaitingOrders, AWaitingOrderIsNotThereForItsShop)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString spans =
        QStringLiteral(R"({"p_starts": ["%1", "%2"], "p_ends": ["%3", "%4"]})")
            .arg(now.addDays(-3).toString(Qt::ISODate), now.addSecs(-3600).toString(Qt::ISODate),
                 now.addDays(1).toString(Qt::ISODate), now.addSecs(3600).toString(Qt::ISODate));
    const auto counts = [&] {
        const Reply r = rpc("shopA", "shop_order_counts", spans);
        EXPECT_EQ(r.status, 200) << r.body.constData();
        return compact(r.body);
    };
    const auto exported = [&] {
        const Reply r = rpc("shopA", "export_my_data", "{}");
        EXPECT_EQ(r.status, 200) << r.body.constData();
        return r.json()
            .object()
            .value(QLatin1String("summary"))
            .toObject()
            .value(QLatin1String("orders_total"))
            .toInt();
    };
    const QByteArray countsBefore = counts();
    const int exportBefore = exported();

    const QString order = placeCash(2);
    const QString profits = QStringLiteral("/rest/v1/shop_order_profits?id=eq.%1&select=id,total,profit");
    EXPECT_EQ(compact(rest("shopA", "GET", profits.arg(order)).body), "[]");
    EXPECT_EQ(counts(), countsBefore);
    EXPECT_EQ(exported(), exportBefore);

    const QString decision = QStringLiteral(R"({"p_order_id": "%1", %2})");
    const Reply accepted = rpc("shopA", "accept_order", decision.arg(order, R"("p_prep_minutes": 10)"));
    EXPECT_EQ(accepted.status, 400) << accepted.body.constData();
    EXPECT_EQ(outcomeOf(accepted), "unauthorized");
    EXPECT_EQ(outcomeOf(rpc("staffA", "reject_order", decision.arg(order, R"("p_reason": "x")"))),
              "unauthorized");
    EXPECT_EQ(status(order), "pending");
    EXPECT_EQ(one("select stock::float8 from products where id = '{PA}'"), "100") << "no stock taken";
    EXPECT_EQ(
        one(QStringLiteral("select count(*) from private.order_stock where order_id = '%1'").arg(order)),
        "0");

    fileReceipt(order, 20);
    EXPECT_EQ(compact(rest("shopA", "GET", profits.arg(order)).body),
              QStringLiteral(R"([{"id":"%1","profit":0,"total":20}])").arg(order).toUtf8());
    EXPECT_NE(counts(), countsBefore);
    const QJsonArray after = QJsonDocument::fromJson(counts()).array();
    const QJsonArray before = QJsonDocument::fromJson(countsBefore).array();
    EXPECT_EQ(after.at(0).toInt(), before.at(0).toInt() + 1);
    EXPECT_EQ(after.at(1).toInt(), before.at(1).toInt() + 1);
    EXPECT_EQ(exported(), exportBefore + 1);
    const Reply now200 = rpc("shopA", "accept_order", decision.arg(order, R"("p_prep_minutes": 10)"));
    EXPECT_EQ(now200.status, 200) << now200.body.constData();
    EXPECT_EQ(one("select stock::float8 from products where id = '{PA}'"), "98");
}

// While an order waits for its receipt, its receipts are its customer's alone as the order is:
// not in the shop's reads, live changes or export; with the receipt that brings the order, the
// shop sees them all.
TEST_F(WaitingOrders, AWaitingOrdersReceiptsAreNotThereForItsShop)
{
    LiveSocket live;
    ASSERT_TRUE(live.isOpen());
    const QJsonArray bindings{QJsonObject{{"event", "*"},
                                          {"schema", "public"},
                                          {"table", "payment_proofs"},
                                          {"filter", fill("shop_id=eq.{A}")}}};
    ASSERT_EQ(live.join(QStringLiteral("realtime:shop-payments"), tokenOf("shopA"), bindings).size(), 1);
    ASSERT_FALSE(live.next(QStringLiteral("system")).isEmpty());
    // Its customer follows them too. The feed judges a change for every channel when it reads it:
    // once the customer has a receipt's change, the shop's verdict on it is in as well.
    LiveSocket own;
    ASSERT_TRUE(own.isOpen());
    ASSERT_EQ(own.join(QStringLiteral("realtime:my-payments"), tokenOf("customer"), bindings).size(), 1);
    ASSERT_FALSE(own.next(QStringLiteral("system")).isEmpty());
    const auto recordId = [](const QJsonArray &frame) {
        return frame.at(4)[QLatin1String("data")][QLatin1String("record")][QLatin1String("id")].toString();
    };
    const auto exportedPayments = [&] {
        const Reply r = rpc("shopA", "export_my_data", "{}");
        EXPECT_EQ(r.status, 200) << r.body.constData();
        return r.json().object().value(QLatin1String("payments")).toArray().size();
    };

    const QString order = placeCash(20);
    const QString small = fileReceipt(order, 50);
    // So the shop's verdict on this change is taken while the order waits: read only once the order
    // is the shop's, the change would be the shop's to see by then.
    EXPECT_EQ(recordId(own.next(QStringLiteral("postgres_changes"))), small) << "its customer's, live";
    const QString byOrder =
        QStringLiteral("/rest/v1/payment_proofs?order_id=eq.%1&select=id,customer_id,amount");
    const struct
    {
        const char *name, *path;
    } reads[] = {
        {"by its order", "/rest/v1/payment_proofs?order_id=eq.{ORDER}&select=id,customer_id,amount"},
        {"by its id", "/rest/v1/payment_proofs?id=eq.{RECEIPT}&select=id"},
        {"every receipt of the shop", "/rest/v1/payment_proofs?shop_id=eq.{A}&select=id"},
        {"embedded in its customer", "/rest/v1/users?id=eq.{CUST}&select=id,payment_proofs(id)"},
    };
    for (const auto &read : reads) {
        SCOPED_TRACE(read.name);
        const Reply r = rest("shopA", "GET",
                             QString::fromUtf8(read.path)
                                 .replace(QLatin1String("{ORDER}"), order)
                                 .replace(QLatin1String("{RECEIPT}"), small));
        EXPECT_EQ(r.status, 200) << r.body.constData();
        EXPECT_FALSE(r.body.contains(small.toUtf8())) << r.body.constData();
    }
    EXPECT_EQ(exportedPayments(), 0);
    EXPECT_EQ(count("customer", byOrder.arg(order)), 1) << "the customer's own";
    EXPECT_EQ(shopSees(order), 0);

    // The receipt that covers the order brings it, and both receipts, to the shop; the live change
    // that reaches the shop first is that receipt's.
    const QString covering = fileReceipt(order, 200);
    EXPECT_EQ(shopSees(order), 1);
    EXPECT_EQ(count("shopA", byOrder.arg(order)), 2);
    EXPECT_EQ(exportedPayments(), 2);
    EXPECT_EQ(recordId(live.next(QStringLiteral("postgres_changes"))), covering);
}

// While an order waits for its receipt, the credit its customer moves onto it and back is the
// order's alone as the order is: not in the book (the shop's or its customer's), clients' figures,
// period figures, export or the balance the shop's settling and its confirming of a repayment
// read. The receipt that brings the order writes it into the book.
TEST_F(WaitingOrders, AWaitingOrdersCreditEntriesAreNotThereForItsShop)
{
    // The shop's own offline book would count in its figures and export.
    su("delete from offline_debts");
    const QString order = placeCash(20);
    fileReceipt(order, 50);
    ASSERT_EQ(outcomeOf(rpc("customer", "record_purchase_debt",
                            QStringLiteral(R"({"p_order_id": "%1", "p_amount": 100})").arg(order))),
              "ok");
    ASSERT_EQ(outcomeOf(rpc("customer", "record_purchase_debt",
                            QStringLiteral(R"({"p_order_id": "%1", "p_amount": 60})").arg(order))),
              "ok");
    ASSERT_EQ(shopSees(order), 0);
    // A repayment the shop confirms meanwhile is refused: the book holds none of it.
    const QString repayment = uuidOf(74, 1);
    su(QStringLiteral("insert into payment_proofs (id, shop_id, customer_id, type, bank, image_url, amount)"
                      " select '%1', '{A}', '{CUST}', 'debt', 'sedad', image_url, 30 from payment_proofs"
                      "  where order_id = '%2' limit 1")
           .arg(repayment, order));
    const Reply confirmed =
        rpc("shopA", "confirm_payment_proof", QStringLiteral(R"({"p_proof_id": "%1"})").arg(repayment));
    EXPECT_EQ(outcomeOf(confirmed), "balance_changed") << confirmed.body.constData();

    // What the shop reads of its book: entries, owed, repaid, and how many.
    struct Book
    {
        int entries;
        double owed, repaid;
    };
    struct Read
    {
        const char *name;
        std::function<Book()> read;
    };
    const auto figuresOf = [](const QJsonArray &rows) {
        Book b{0, 0, 0};
        for (const QJsonValue &row : rows) {
            b.entries += row[QLatin1String("entries")].toInt();
            b.owed += row[QLatin1String("owed")].toDouble();
            b.repaid += row[QLatin1String("repaid")].toDouble();
        }
        return b;
    };
    const QList<Read> reads{
        {"its book",
         [&] {
             Book b{0, 0, 0};
             const Reply r = rest("shopA", "GET", "/rest/v1/debts?shop_id=eq.{A}&select=amount");
             EXPECT_EQ(r.status, 200) << r.body.constData();
             for (const QJsonValue &row : r.json().array()) {
                 const double amount = row[QLatin1String("amount")].toDouble();
                 ++b.entries;
                 (amount > 0 ? b.owed : b.repaid) += std::abs(amount);
             }
             return b;
         }},
        {"its clients' figures",
         [&] { return figuresOf(rpc("shopA", "shop_client_figures", R"({"p_shop_id": "{A}"})").json().array()); }},
        {"its clients' figures of one",
         [&] {
             return figuresOf(rpc("shopA", "shop_client_figures_of",
                                  R"({"p_shop_id": "{A}", "p_customer_ids": ["{CUST}"]})")
                                  .json()
                                  .array());
         }},
        {"its period's book",
         [&] {
             return figuresOf(rpc("shopA", "shop_debt_period_sums",
                                  R"({"p_shop_id": "{A}", "p_start": "2000-01-01T00:00:00Z",)"
                                  R"( "p_end": "2100-01-01T00:00:00Z"})")
                                  .json()
                                  .object()
                                  .value(QLatin1String("clients"))
                                  .toArray());
         }},
        {"its period figures",
         [&] {
             const QJsonObject f = rpc("shopA", "shop_finance_summaries",
                                       R"({"p_shop_id": "{A}", "p_periods": [{}]})")
                                       .json()
                                       .array()
                                       .at(0)
                                       .toObject();
             return Book{f.value(QLatin1String("debt_added")).toDouble() > 0 ? 1 : 0,
                         f.value(QLatin1String("debt_added")).toDouble(), 0};
         }},
        {"its export",
         [&] {
             Book b{0, 0, 0};
             for (const QJsonValue &row :
                  rpc("shopA", "export_my_data", "{}").json().object().value(QLatin1String("debts")).toArray()) {
                 const double amount = row[QLatin1String("amount")].toDouble();
                 ++b.entries;
                 (amount > 0 ? b.owed : b.repaid) += std::abs(amount);
             }
             return b;
         }},
    };
    for (const Read &read : reads) {
        SCOPED_TRACE(read.name);
        const Book b = read.read();
        EXPECT_EQ(b.entries, 0);
        EXPECT_EQ(b.owed, 0);
        EXPECT_EQ(b.repaid, 0);
    }
    // Nor are they in its customer's own book: the book is one. The order carries its part, which
    // the credit limit counts; the shop's settling finds nothing owed.
    EXPECT_EQ(count("customer", "/rest/v1/debts?shop_id=eq.{A}&select=id"), 0);
    EXPECT_EQ(one(QStringLiteral("select credit_amount::float8 from orders where id = '%1'").arg(order)),
              "60");
    EXPECT_EQ(one("select private.credit_in_use('{A}', '{CUST}')::float8"), "60");
    const Reply settled = rpc("shopA", "settle_debt", R"({"p_customer_id": "{CUST}", "p_amount": 30})");
    EXPECT_EQ(settled.status, 200) << settled.body.constData();
    EXPECT_EQ(settled.body.trimmed().toDouble(), 0) << settled.body.constData();

    // The receipt that covers the cash part brings the order and its entries.
    fileReceipt(order, 140);
    ASSERT_EQ(shopSees(order), 1);
    for (const Read &read : reads) {
        SCOPED_TRACE(read.name);
        const Book b = read.read();
        if (QLatin1String(read.name) == QLatin1String("its period figures")) {
            EXPECT_EQ(b.owed, 100);
            continue;
        }
        EXPECT_EQ(b.entries, 2);
        EXPECT_EQ(b.owed, 100);
        EXPECT_EQ(b.repaid, 40);
    }
}

} // namespace

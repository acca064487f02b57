// The orders area's typed writes against the gateway (lines, payment kinds and statuses as the
// database then holds them), and which failures of a read with the lines' photos read it again.
#include "shop_fixture.h"

#include "app_harness.h"

#include "core/services/type_error.h"
#include "data/repositories/orders_repository.h"

#include "supabase/errors.h"

#include <QUuid>

using namespace shoptest;
using namespace Qt::StringLiterals;

namespace {

// Exercises OrdersRepository in two ways. The fixture tests write through a signed-in shop or
// customer client, then read the stored rows back by SQL as joined text, so amounts, units and
// statuses are compared as the database holds them. The fallback tests replace the database with a
// scripted server, through ScriptedOrders, and count the requests a read makes after a given first
// answer. In both, the task returned by the repository is awaited before anything is checked.
class OrderWritesTest : public ShopControllerTest
{
protected:
    void SetUp() override
    {
        ShopControllerTest::SetUp();
        // The shop is opened and the customer gets credit up to 1000, which leaves room for the
        // debts made below: 20 and 15 at the counter, or 40 for an order.
        su("update shops set is_open = true where id = '{A}';"
           "update shop_customers set credit_enabled = true, credit_limit = 1000 where customer_id = '{U}'");
        // Price 40 and stock 10 are the base of the figures expected below. The id is generated by
        // the database, so it is read back for the product model.
        const QString id = one("insert into products (shop_id, name_ar, name_fr, price, stock, unit_type) "
                               "values ('{A}', 'لحم', 'Viande', 40, 10, 'par_kg') returning id::text");
        // What a line takes of its product: the id and the names.
        meat = ProductModel(ProductModel::Fields{.id = id, .nameAr = u"لحم"_s, .nameFr = u"Viande"_s});
    }
    // The customer's client exists only in tests that called asCustomer. It is settled and
    // destroyed here, before the base fixture takes down what it set up.
    void TearDown() override
    {
        if (customerClient) {
            servicetest::settle(customerClient.get());
            customerClient.reset();
        }
        ShopControllerTest::TearDown();
    }
    // Starts the customer's client on first use from the customer's refresh token and returns the
    // same one afterwards, so tests that act as the shop alone do not sign in a second user.
    supabase::Client &asCustomer()
    {
        if (!customerClient)
            customerClient =
                testsupport::startAppClient(backend.url(), backend.publishableKey(), customer.refreshToken);
        return *customerClient;
    }
    // The order's lines as "product name|unit|quantity|unit price|subtotal", in name order.
    QString linesOf(const QString &orderId)
    {
        return one(
            "select string_agg(concat_ws('|', product_name_fr, unit_type, quantity, unit_price, subtotal), "
            "',' order by product_name_fr, quantity) from order_items where order_id = '" +
            orderId + "'");
    }
    QString debtsOfU()
    {
        // string_agg over no rows is null; coalesce turns it into an empty text, which is what the
        // cash sale expects.
        return one(
            "select coalesce(string_agg(description || ':' || amount, ',' order by created_at, amount), '')"
            " from debts where customer_id = '{U}'");
    }

    ProductModel meat;
    std::unique_ptr<supabase::Client> customerClient;
};

TEST_F(OrderWritesTest, ASaleAtTheCounterSendsItsLinesAndItsPaymentKind)
{
    const struct
    {
        const char *what;
        SalePayment payment;
        Decimal debt;
        // Cumulative: the cases share one database, so each row lists the debts left by the
        // earlier sales too.
        QString debts; // the customer's debts after the sale
    } cases[] = {
        {"in cash", SalePayment::Cash, Decimal(), ""},
        {"on credit", SalePayment::Debt, Decimal(), "pos_credit:20"},
        {"in part", SalePayment::Part, 15_dec, "pos_credit:20,pos_partial:15"},
    };
    const OrdersRepository orders(*client);
    for (const auto &c : cases) {
        // Each sale gets a fresh UUID, so the three otherwise similar sales are sent as distinct
        // ones.
        const QString id = servicetest::await(
            orders.posSale(shopA.id, customer.id, {OrderLine::of(meat, 0.5_dec, 40_dec, u"par_kg"_s)},
                           c.payment, c.debt, QUuid::createUuid()));
        // Half a kilo at 40 gives a subtotal of 20. The line is the same for all three payment
        // kinds; what differs is the debt.
        EXPECT_EQ(linesOf(id), "Viande|par_kg|0.5|40|20") << c.what;
        // On credit the whole 20 becomes a debt, while a part payment records just the 15 passed
        // as debt. Cash adds none.
        EXPECT_EQ(debtsOfU(), c.debts) << c.what;
    }
    // Three sales of 0.5 take 1.5 from the stock of 10, whatever the payment kind.
    EXPECT_EQ(one("select stock from products where id = '" + meat.id() + "'"), "8.5");
}

TEST_F(OrderWritesTest, ACustomersOrderIsPlacedEditedAndCancelledWithItsTypes)
{
    const OrdersRepository orders(asCustomer());
    const QString onCredit = servicetest::await(orders.place(
        shopA.id, {OrderLine::of(meat, 1_dec, 40_dec, u"par_kg"_s)}, u"vite"_s, SalePayment::Debt, {}));
    // On credit, the whole total of 40 is the credit amount and no payment proof is awaited. The
    // cash order further down shows the reverse: no credit amount, and a proof awaited.
    EXPECT_EQ(one("select concat_ws('|', status, is_credit, credit_amount, note, awaiting_proof) from orders "
                  "where id = '" +
                  onCredit + "'"),
              "pending|t|40|vite|f");
    EXPECT_EQ(linesOf(onCredit), "Viande|par_kg|1|40|40");

    // An edit replaces the lines and the note together: 0.25 at 40 makes the subtotal 10, and the
    // empty note is stored as null, which the query shows as a dash.
    servicetest::await(
        orders.edit(onCredit, {OrderLine::of(meat, 0.25_dec, 40_dec, u"par_kg"_s)}, QString()));
    EXPECT_EQ(linesOf(onCredit), "Viande|par_kg|0.25|40|10");
    EXPECT_EQ(one("select coalesce(note, '-') from orders where id = '" + onCredit + "'"), "-");

    const QString inCash = servicetest::await(orders.place(
        shopA.id, {OrderLine::of(meat, 1_dec, 40_dec, u"par_kg"_s)}, QString(), SalePayment::Cash, {}));
    EXPECT_EQ(one("select concat_ws('|', status, is_credit, credit_amount, awaiting_proof) from orders "
                  "where id = '" +
                  inCash + "'"),
              "pending|f|0|t");
    // isPending is asked before and after the cancellation, so its answer is seen to follow the
    // stored status and not merely the order's existence.
    EXPECT_TRUE(servicetest::await(orders.isPending(customer.id, inCash)));
    servicetest::await(orders.cancelPending(customer.id, inCash));
    EXPECT_EQ(one("select status from orders where id = '" + inCash + "'"), "cancelled");
    EXPECT_FALSE(servicetest::await(orders.isPending(customer.id, inCash)));

    // An order is paid in cash or on credit: a part payment is the counter's only.
    try {
        // The failure may come as any standard exception; refusalOf sorts it, and InvalidData is
        // the kind expected. Without an exception the next line records the failure.
        servicetest::await(orders.place(shopA.id, {OrderLine::of(meat, 1_dec, 40_dec, u"par_kg"_s)},
                                        QString(), SalePayment::Part, {}));
        ADD_FAILURE() << "an order in part was placed";
    } catch (const std::exception &e) {
        EXPECT_EQ(refusalOf(e), Refusal::InvalidData) << e.what();
    }
}

TEST_F(OrderWritesTest, OnlyAPreparingOrderIsMarkedReady)
{
    const OrdersRepository orders(*client);
    const QString preparing = order("preparing");
    const QString accepted = order("accepted");
    // A successful change answers the customer of the order. For the accepted order the answer is
    // nullopt instead of an exception, so a caller has to check it.
    EXPECT_EQ(servicetest::await(orders.markReady(shopA.id, preparing)), std::optional(customer.id));
    EXPECT_EQ(servicetest::await(orders.markReady(shopA.id, accepted)), std::nullopt);
    // The statuses are read in alphabetical order, which makes the text independent of the order
    // of insertion. The accepted order is unchanged.
    EXPECT_EQ(one("select string_agg(status, ',' order by status) from orders"), "accepted,ready");
}

// A client of the scripted server signed in as a shop, with the orders' reads answered by `answers`.
struct ScriptedOrders
{
    // The client is started before the orders' answers are queued, so its start does not go
    // through this queue. The handler answers further requests with an empty list: a second read
    // of the orders then succeeds with no rows.
    explicit ScriptedOrders(QList<testsupport::ScriptedResponse> answers)
    {
        scripted.start(kShop);
        for (const testsupport::ScriptedResponse &answer : answers)
            scripted.server.enqueue(answer);
        scripted.server.handler = [](const testsupport::RecordedRequest &) {
            return testsupport::ScriptedResponse::json(200, "[]");
        };
    }
    // Lists the decoded queries of the requests to the orders table, in the order received. Other
    // paths are left out so that they cannot disturb the count, and decoding lets the tests search
    // for the plain text of the photo embed.
    QList<QByteArray> selects() const
    {
        QList<QByteArray> list;
        for (const testsupport::RecordedRequest &r : scripted.server.requests) {
            if (r.path().endsWith("/orders"))
                list.append(QUrl::fromPercentEncoding(r.query()).toUtf8());
        }
        return list;
    }

    static inline const QString kShop = u"00000000-0000-4000-8000-0000000000aa"_s;
    kit::ScopedClock noClock{nullptr};
    servicetest::ScriptedBackend scripted;
};

TEST(OrderReadsFallbackTest, OnlyARefusedPhotoEmbedReadsAgainWithoutPhotos)
{
    using testsupport::ScriptedResponse;
    // Cut after the answer's head: a connection closed before it is sent again by Qt itself.
    ScriptedResponse dropped = ScriptedResponse::json(200, "[{}, {}, {}]");
    dropped.dropAfterHeaders = true;
    const struct
    {
        const char *what;
        ScriptedResponse first;
        // Also decides the outcome: a read made again ends with the empty list, one not made again
        // passes its failure on.
        bool readAgain;
    } cases[] = {
        {"products not readable",
         ScriptedResponse::json(403, R"({"code":"42501","message":"permission denied"})"), true},
        {"no relation to products",
         ScriptedResponse::json(400, R"({"code":"PGRST200","message":"no relationship"})"), true},
        {"a dropped connection", dropped, false},
        {"a server failure", ScriptedResponse::json(503, R"({"code":"57P01","message":"down"})"), false},
        {"another refusal", ScriptedResponse::json(400, R"({"code":"22P02","message":"invalid input"})"),
         false},
    };
    using Read = std::function<QCoro::Task<QList<OrderModel>>(const OrdersRepository &)>;
    // Three reads share the fallback, so each is run against each of the five first answers. The
    // task is created inside the loop, on that case's own repository.
    const QList<std::pair<const char *, Read>> reads{
        {"the shop's current orders",
         [](const OrdersRepository &r) {
             return r.list(OrdersRepository::Side::Shop, ScriptedOrders::kShop, false);
         }},
        {"the customer's history",
         [](const OrdersRepository &r) { return r.list(OrdersRepository::Side::Customer, u"c1"_s, true); }},
        {"the shop's live orders",
         [](const OrdersRepository &r) {
             return r.shopLive(ScriptedOrders::kShop, QDateTime::currentDateTime());
         }},
    };
    for (const auto &[readName, read] : reads) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(readName) + ": " + c.what);
            // A new server for each pair starts with one scripted answer and no recorded requests,
            // so the count below belongs to this read alone.
            ScriptedOrders server({c.first});
            const OrdersRepository orders(*server.scripted.client);
            bool failed = false;
            try {
                EXPECT_TRUE(servicetest::await(read(orders)).isEmpty());
            } catch (const std::exception &) {
                failed = true;
            }
            // Swallowing a dropped connection or a server failure would show here as a read that
            // did not fail.
            EXPECT_EQ(failed, !c.readAgain);
            const QList<QByteArray> selects = server.selects();
            // An assertion, because first and last below need a list that is not empty.
            ASSERT_EQ(selects.size(), c.readAgain ? 2 : 1);
            // The first request asks for the photos; the second must have no products embed at
            // all, since a refusal of that table would otherwise repeat.
            EXPECT_TRUE(selects.first().contains("products(photo_url)"));
            if (c.readAgain)
                EXPECT_FALSE(selects.last().contains("products(")) << selects.last().toStdString();
            server.scripted.settle();
        }
    }
}

TEST(OrderReadsFallbackTest, AnOrderPlacedWithoutAnIdIsATypeError)
{
    // The call succeeds with status 200 but its body carries no id, so the failure has to come
    // from reading the answer and not from the transport.
    ScriptedOrders server({testsupport::ScriptedResponse::json(200, "null")});
    const OrdersRepository orders(*server.scripted.client);
    EXPECT_THROW(
        servicetest::await(orders.place(ScriptedOrders::kShop, {}, QString(), SalePayment::Cash, {})),
        TypeError);
    server.scripted.settle();
}

} // namespace

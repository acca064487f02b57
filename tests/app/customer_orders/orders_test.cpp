// Checkout on credit and in cash, the payment form's draft, editing, cancelling, delivery and the
// order reads, against the real gateway and database.
#include "customer_fixture.h"
#include "wait.h"

#include "core/utils/app_snackbar.h"

#include "kit/navigator_view.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include "supabase/client.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTest>

#include <vector>

namespace customertest {
namespace {

// SetUp inserts the product under this fixed id, so the SQL and the liveProduct lookups name the
// same row. At its price of 50, the usual cart of two costs 100.
const QString kProduct = QStringLiteral("00000000-0000-4000-8000-0000000000a1");

// offAllNamed yields a QVariant while the task spawned here yields nothing, so this wrapper awaits
// the route and drops its result. It takes the task by value: the coroutine's frame then owns it
// for as long as the route runs, where a reference could dangle after the calling statement.
QCoro::Task<> leave(QCoro::Task<QVariant> route)
{
    co_await std::move(route);
}

// Adds to the controller fixture a router with three routes, a customer with credit at shop A, one
// product, and a log of the request paths that have finished. Tests usually start from withCart,
// run one controller call, then compare the controller, the route and the database.
class CustomerOrdersTest : public CustomerControllerTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because the steps below use the fixture's client and database
        // helpers.
        CustomerControllerTest::SetUp();
        QList<kit::RoutePage> pages;
        // A plain label per route is enough, since the tests look at the router's current route
        // and argument and never at a screen's content.
        for (const char *name : {"/customer/cart", "/customer/shops", "/customer/payment"}) {
            const QString route = QString::fromLatin1(name);
            pages.append({route, [route](const QVariant &) { return new QLabel(route); }, {}, {}});
        }
        router.setPages(pages);
        // The route runs as a spawned task, so the wait below is what guarantees that each test
        // starts on the cart. Without it, a late arrival there could overwrite the route a test is
        // checking.
        kit::spawn(leave(router.offAllNamed(QStringLiteral("/customer/cart"))), "test route");
        ASSERT_TRUE(waitFor([&] { return router.currentRoute() == QStringLiteral("/customer/cart"); }));
        // Credit limit 500, price 50 and stock 10: a cart of two costs 100 and fits both limits,
        // so a test that wants a refusal has to tighten something itself. Only %1 is filled in
        // here; the braced names are left for su.
        su(QStringLiteral(
               "update shop_customers set credit_enabled = true, credit_limit = 500 where shop_id = "
               "'{A}' and customer_id = '{U}';"
               "insert into products (id, shop_id, name_ar, name_fr, price, stock, is_available) "
               "values ('%1', '{A}', 'ع', 'Riz', 50, 10, true)")
               .arg(kProduct));
        // A path is logged when its reply finishes, not when the request starts, so the list is in
        // order of completion. path() leaves the query out, which lets the tests match a table
        // whatever its filters. With the client as context, the connection ends with it.
        QObject::connect(client->network(), &QNetworkAccessManager::finished, client.get(),
                         [this](QNetworkReply *r) { requests.append(r->url().path()); });
    }
    // The router is one instance for the whole process and outlives the test, so its view is
    // dropped here, once the base has been torn down.
    void TearDown() override
    {
        CustomerControllerTest::TearDown();
        // A complete type: the view's destructor must run to drop its screens and event filter.
        delete router.view();
    }

    // An idle controller with the shops read, shop A active, its catalogue and `qty` in the cart.
    InspectableCustomerController *withCart(Decimal qty)
    {
        // The order matters: the shops must be read before shop A can be found among them, and the
        // catalogue before its product can be looked up.
        InspectableCustomerController *c = idleController();
        servicetest::await(c->loadMyShops());
        servicetest::await(c->loadAllDebts());
        // setActiveShop takes the loaded model rather than an id, hence the search. If shop A were
        // not in the list, no shop would be activated here.
        for (const ShopModel &shop : c->myShops())
            if (shop.id() == shopA.id)
                servicetest::await(c->setActiveShop(shop));
        servicetest::await(c->loadCatalog(shopA.id));
        // The lookup is dereferenced directly, so it relies on the catalogue loaded just above
        // containing kProduct.
        c->addToCart(*c->liveProduct(kProduct), qty);
        return c;
    }
    bool routeIs(const QString &name)
    {
        // Navigation may end after the controller call that started it, so the name is awaited
        // instead of compared once. False means that it did not arrive in time.
        return waitFor([&] { return router.currentRoute() == name; }, 3000);
    }
    int requestsTo(const QString &table) const
    {
        // Counts whole paths that are equal, so a call to a function under /rest/v1/rpc/ does not
        // count as a read of a table.
        return int(requests.count(QStringLiteral("/rest/v1/") + table));
    }

    // Shared by all the tests in the process, which is why SetUp sets the pages and the starting
    // route again each time.
    kit::Router &router = kit::Router::instance();
    QStringList requests;
};

// The plain success case: two at 50 make 100, under the limit of 500 with nothing owed before.
TEST_F(CustomerOrdersTest, ACreditCheckoutPlacesNotifiesClearsAndLeaves)
{
    InspectableCustomerController *c = withCart(2_dec);
    c->setCartNote(QStringLiteral("sans sucre"));
    // Taken while the cart still exists, so that the check after the order asks the settings for
    // the very key of this cart.
    const QString key = *c->_cartKey();
    servicetest::await(c->placeOrder(SalePayment::Debt));
    EXPECT_EQ(c->error(), std::nullopt);
    EXPECT_FALSE(c->isLoading());
    EXPECT_TRUE(c->cart().isEmpty());
    // The saved copy has to go along with the one in memory, or the ordered cart could come back
    // from the settings.
    EXPECT_FALSE(QSettings().contains(key));
    ASSERT_EQ(c->myOrders().size(), 1);
    const OrderModel order = c->myOrders().at(0);
    EXPECT_EQ(order.total(), 100.0_dec);
    EXPECT_EQ(order.note(), std::optional<QString>(QStringLiteral("sans sucre")));
    // The shop had no debt before, so this single one comes from the order on credit.
    EXPECT_EQ(c->debts().size(), 1);
    // The reloads ran one after the other after the order was placed: orders, debts, shops. The
    // screen the route leads to may load its own rows meanwhile, so each is found after the last.
    const qsizetype placed = requests.indexOf(QStringLiteral("/rest/v1/rpc/place_order"));
    // Each search starts at the previous match, which skips the debts and shops that withCart read
    // before the order. A missing step gives -1 and fails the comparison below, so an absent
    // reload cannot pass as an ordered one.
    const qsizetype orders = requests.indexOf(QStringLiteral("/rest/v1/orders"), placed);
    const qsizetype debts = requests.indexOf(QStringLiteral("/rest/v1/debts"), orders);
    const qsizetype shops = requests.indexOf(QStringLiteral("/rest/v1/shop_customers"), debts);
    EXPECT_TRUE(placed >= 0 && orders > placed && debts > orders && shops > debts)
        << requests.join(' ').toStdString();
    EXPECT_TRUE(routeIs(QStringLiteral("/customer/shops")));

    // placeOrder can return before its notice is stored, so the notice is awaited separately.
    ASSERT_TRUE(waitFor([&] { return notificationsOf(shopA.id).size() == 1; }));
    const QJsonObject note = notificationsOf(shopA.id).at(0).toObject();
    EXPECT_EQ(note[QStringLiteral("type")].toString(), QStringLiteral("new_order"));
    // Whole objects are compared, so an extra key fails as well as a missing one. The order's id
    // is expected under both keys.
    EXPECT_EQ(note[QStringLiteral("data")].toObject(),
              (QJsonObject{{QStringLiteral("route"), QStringLiteral("/shop/orders")},
                           {QStringLiteral("order_id"), order.id()},
                           {QStringLiteral("highlightOrderId"), order.id()}}));
}

TEST_F(CustomerOrdersTest, APlacedOrderStandsWhenItsReloadFails)
{
    InspectableCustomerController *c = withCart(2_dec);
    // The order is placed through the place_order function, which still works without this right;
    // only the later read of the orders table is refused. That separates a failed reload from a
    // failed order.
    su(QStringLiteral("revoke select on public.orders from authenticated"));
    servicetest::await(c->placeOrder(SalePayment::Debt));
    EXPECT_EQ(c->error(), std::nullopt);
    EXPECT_FALSE(c->isLoading());
    EXPECT_TRUE(c->cart().isEmpty());
    // Counted in the database, because the controller can no longer read the table. The empty cart
    // matters here: keeping it would invite a second order for the same goods.
    EXPECT_EQ(one(QStringLiteral("select count(*) from orders")), QStringLiteral("1"));
    EXPECT_TRUE(routeIs(QStringLiteral("/customer/shops")));
}

TEST_F(CustomerOrdersTest, ACreditRefusalSendsToRepayOnlyWhenMoneyIsOwed)
{
    // credit_limit with 250 owed: the repayment form; nothing owed: only the code.
    su(QStringLiteral(
        "update shop_customers set credit_limit = 300 where shop_id = '{A}' and customer_id = '{U}';"
        "insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', 250)"));
    // Built after the debt is inserted, so its first read of the debts already holds the 250. The
    // cart adds 100, and 350 exceeds the limit of 300.
    InspectableCustomerController *c = withCart(2_dec);
    servicetest::await(c->placeOrder(SalePayment::Debt));
    EXPECT_EQ(c->error(), Failure::refused(Refusal::CreditLimit));
    EXPECT_FALSE(c->isLoading());
    // A refusal keeps the cart, so the customer can order again after repaying.
    EXPECT_EQ(c->cart().size(), 1);
    ASSERT_TRUE(routeIs(QStringLiteral("/customer/payment")));
    // The amount is the whole balance of 250, not the 50 by which the order exceeds the limit.
    EXPECT_EQ(router.currentArgument().toMap(),
              (QVariantMap{{QStringLiteral("type"), QStringLiteral("debt")},
                           {QStringLiteral("shopId"), shopA.id},
                           {QStringLiteral("amount"), 250.0},
                           {QStringLiteral("shopName"), QStringLiteral("Alpha")},
                           {QStringLiteral("warning"), QStringLiteral("pay_debt_first")}}));

    // Back to the cart first: if the route were still the payment form, the next check could not
    // tell whether the second refusal had opened it.
    kit::spawn(leave(router.offAllNamed(QStringLiteral("/customer/cart"))), "test route");
    ASSERT_TRUE(routeIs(QStringLiteral("/customer/cart")));
    // Now nothing is owed but the limit is 50, so the same cart of 100 gets the same refusal code
    // with no debt to repay.
    su(QStringLiteral(
        "delete from debts; update shop_customers set credit_limit = 50 where shop_id = '{A}'"));
    servicetest::await(c->placeOrder(SalePayment::Debt));
    EXPECT_EQ(c->error(), Failure::refused(Refusal::CreditLimit));
    // A route change would have started before placeOrder ended.
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/customer/cart"));

    // debt_banned: no balance is read at all.
    su(QStringLiteral("update products set debt_banned = true"));
    // The live reload that the deleted debts started must not count as a balance read: it has
    // landed once the controller's debts are empty.
    ASSERT_TRUE(testsupport::waitFor([&] { return c->debts().isEmpty(); }));
    // Requests are logged when they finish, so one still in flight would land in the list after it
    // is cleared and be counted against the next checkout.
    servicetest::settle(client.get());
    requests.clear();
    servicetest::await(c->placeOrder(SalePayment::Debt));
    // The cart of 100 still exceeds the limit of 50, so both refusals apply and the ban is the one
    // reported.
    EXPECT_EQ(c->error(), Failure::refused(Refusal::DebtBanned));
    EXPECT_EQ(requestsTo(QStringLiteral("debts")), 0) << requests.join(' ').toStdString();
    // None of the three refused checkouts may leave an order behind.
    EXPECT_EQ(one(QStringLiteral("select count(*) from orders")), QStringLiteral("0"));
}

// A cash order is written only when the payment form asks for it, and the draft belongs to the
// cart's content: the same cart gives the same order, a changed or cancelled one a new order.
TEST_F(CustomerOrdersTest, ACashCheckoutPlacesOneDraftPerCart)
{
    InspectableCustomerController *c = withCart(2_dec);
    // For cash this only opens the form; the count of 0 below shows that no order exists yet.
    servicetest::await(c->placeOrder(SalePayment::Cash));
    ASSERT_TRUE(routeIs(QStringLiteral("/customer/payment")));
    const QVariantMap args = router.currentArgument().toMap();
    EXPECT_EQ(args.value(QStringLiteral("type")), QStringLiteral("order"));
    EXPECT_EQ(args.value(QStringLiteral("draft")), true);
    EXPECT_EQ(args.value(QStringLiteral("amount")), 100.0);
    EXPECT_EQ(args.value(QStringLiteral("creditAvailable")), true);
    // The whole limit of 500 is left, as nothing is owed and the cart itself is not deducted.
    EXPECT_EQ(args.value(QStringLiteral("creditRemaining")), 500.0);
    EXPECT_EQ(one(QStringLiteral("select count(*) from orders")), QStringLiteral("0"));

    const std::optional<QString> first = servicetest::await(c->placeCashOrderForPayment());
    ASSERT_TRUE(first);
    // Puts 40 of the 100 on credit. The controller remembers that part with the draft, which the
    // next check reads.
    EXPECT_TRUE(servicetest::await(c->recordPurchaseDebt(*first, 40_dec)));
    EXPECT_EQ(c->draftCreditPart(), 40.0_dec);
    // Asking again with an unchanged cart must return the first id and write nothing, so a
    // repeated attempt at paying cannot order twice.
    EXPECT_EQ(servicetest::await(c->placeCashOrderForPayment()), first);
    EXPECT_EQ(one(QStringLiteral("select count(*) from orders")), QStringLiteral("1"));
    EXPECT_EQ(c->cart().size(), 1); // the form empties it once the order stands

    // Changing the cart breaks its link with the first draft. The next call makes a second order
    // whose credit part starts again at 0, and the 40 stays with the first.
    c->addToCart(*c->liveProduct(kProduct), 3_dec);
    const std::optional<QString> second = servicetest::await(c->placeCashOrderForPayment());
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(c->draftCreditPart(), 0.0_dec);
    EXPECT_EQ(one(QStringLiteral("select count(*) from orders")), QStringLiteral("2"));

    // Cancelling the draft forgets it: the same cart then makes a new order.
    servicetest::await(c->cancelOrder(*second));
    // The cart has not changed since the second order, so only the cancellation can explain a new
    // id.
    const std::optional<QString> third = servicetest::await(c->placeCashOrderForPayment());
    EXPECT_TRUE(third && third != second);
}

TEST_F(CustomerOrdersTest, AnEditKeepsOrderedPricesAndOpensThePaymentWithItsProof)
{
    // The order still waits for a receipt that covers it: its receipt of 50 is corrected.
    const QString orderId = QStringLiteral("00000000-0000-4000-8000-00000000e001");
    // The ordered price is 40 while the catalogue says 50, so a cart priced anew would show. The
    // second line has no product any more and cannot return to the cart. awaiting_proof is set
    // last, once the receipt of 50 against a total of 80 is in place.
    su(QStringLiteral(
           "insert into orders (id, shop_id, customer_id, status, total, note) values "
           "('%1', '{A}', '{U}', 'pending', 80, 'vite');"
           "insert into order_items (order_id, product_id, product_name_ar, product_name_fr, unit_type, "
           "quantity, unit_price, subtotal) values ('%1', '%2', 'ع', 'Riz', 'par_unite', 2, 40, 80), "
           "('%1', null, 'x', 'Gone', 'par_unite', 1, 5, 5);"
           "insert into payment_proofs (shop_id, customer_id, order_id, type, bank, bank_phone, "
           "image_url, amount) values ('{A}', '{U}', '%1', 'order', 'bankily', '2222', 'http://127.0.0.1:9/i/r.png', "
           "50);"
           "update orders set awaiting_proof = true where id = '%1'")
           .arg(orderId, kProduct));
    InspectableCustomerController *c = withCart(1_dec);
    servicetest::await(c->loadMyOrders());
    ASSERT_EQ(c->myOrders().size(), 1);
    // Editing replaces the cart instead of adding to it: the one unit from withCart disappears,
    // leaving the order's line of 2 at 40.
    servicetest::await(c->startEditOrder(c->myOrders().at(0)));
    EXPECT_TRUE(c->isEditingOrder());
    ASSERT_EQ(c->cart().size(), 1);
    EXPECT_EQ(c->cart().at(0).unitPrice(), 40.0_dec);
    EXPECT_EQ(c->cart().at(0).quantity(), 2.0_dec);
    EXPECT_EQ(c->cartNote(), QStringLiteral("vite"));
    EXPECT_TRUE(routeIs(QStringLiteral("/customer/cart")));

    // A refused edit keeps the order being edited and its cart.
    su(QStringLiteral("update orders set status = 'ready' where id = '%1'").arg(orderId));
    // The status was changed directly in the database after the order was loaded, so the refusal
    // has to come from the backend. What the customer edited must survive it.
    servicetest::await(c->editOrder());
    EXPECT_EQ(c->error(), Failure::refused(Refusal::OrderFinalized));
    EXPECT_EQ(c->editingOrderId(), std::optional<QString>(orderId));
    EXPECT_EQ(c->cart().size(), 1);

    su(QStringLiteral("update orders set status = 'pending' where id = '%1'").arg(orderId));
    // The same call now succeeds without starting the edit again, which proves that the refusal
    // left the state usable.
    servicetest::await(c->editOrder());
    EXPECT_EQ(c->error(), std::nullopt);
    EXPECT_FALSE(c->isEditingOrder());
    EXPECT_TRUE(c->cart().isEmpty());
    // The cast to float8 makes the text 40 whatever number of decimals the column keeps.
    EXPECT_EQ(
        one(QStringLiteral("select unit_price::float8 from order_items where order_id = '%1'").arg(orderId)),
        QStringLiteral("40"));
    ASSERT_TRUE(routeIs(QStringLiteral("/customer/payment")));
    const QVariantMap args = router.currentArgument().toMap();
    EXPECT_EQ(args.value(QStringLiteral("orderId")), orderId);
    // The form asks for the order's total, 2 at 40, and not the 50 on the old receipt. The bank,
    // phone and image come from that receipt, so the customer corrects it instead of starting
    // afresh.
    EXPECT_EQ(args.value(QStringLiteral("amount")), 80.0);
    EXPECT_EQ(args.value(QStringLiteral("bank")), QStringLiteral("bankily"));
    EXPECT_EQ(args.value(QStringLiteral("bankPhone")), QStringLiteral("2222"));
    EXPECT_EQ(args.value(QStringLiteral("imageUrl")), QStringLiteral("http://127.0.0.1:9/i/r.png"));
    EXPECT_EQ(args.value(QStringLiteral("editing")), true);
    // The database chose this id, so only its presence can be checked.
    EXPECT_TRUE(args.contains(QStringLiteral("proofId")));
}

TEST_F(CustomerOrdersTest, AnEditTheShopsReceiptStillCoversAsksForNothing)
{
    // The shop sees the order and its receipt of 80; the edit keeps the total, so the receipt
    // stays as sent and no correction is asked for.
    const QString orderId = QStringLiteral("00000000-0000-4000-8000-00000000e002");
    su(QStringLiteral(
           "insert into orders (id, shop_id, customer_id, status, total) values "
           "('%1', '{A}', '{U}', 'pending', 80);"
           "insert into order_items (order_id, product_id, product_name_ar, product_name_fr, unit_type, "
           "quantity, unit_price, subtotal) values ('%1', '%2', 'ع', 'Riz', 'par_unite', 2, 40, 80);"
           "insert into payment_proofs (shop_id, customer_id, order_id, type, bank, bank_phone, "
           "image_url, amount) values ('{A}', '{U}', '%1', 'order', 'bankily', '2222', "
           "'http://127.0.0.1:9/i/r.png', 80)")
           .arg(orderId, kProduct));
    std::vector<QString> bars;
    // Collects the messages instead of showing them; the list compared below must hold exactly
    // one.
    AppSnackbar::setPresenter([&](AppSnackbar::Kind, const QString &message) { bars.push_back(message); });
    InspectableCustomerController *c = withCart(1_dec);
    servicetest::await(c->loadMyOrders());
    ASSERT_EQ(c->myOrders().size(), 1);
    // The receipt of 80 covers the total of 80, so the order waits for nothing even before the
    // edit.
    EXPECT_FALSE(c->waitsForReceipt(orderId));
    servicetest::await(c->startEditOrder(c->myOrders().at(0)));
    servicetest::await(c->editOrder());
    AppSnackbar::setPresenter({});
    EXPECT_EQ(c->error(), std::nullopt);
    EXPECT_FALSE(c->isEditingOrder());
    // The route tells the two outcomes apart: a covered edit goes to the shops, one that needs a
    // receipt opens the payment form.
    EXPECT_TRUE(routeIs(QStringLiteral("/customer/shops")));
    EXPECT_EQ(bars, std::vector<QString>{QStringLiteral("تم تعديل الطلب، والإيصال المرسل يغطي مبلغه")});
    EXPECT_EQ(one(QStringLiteral("select amount::text from payment_proofs where order_id = '%1'").arg(orderId)),
              QStringLiteral("80"));
}

TEST_F(CustomerOrdersTest, CancelDeliveryAndTheOrderReads)
{
    const QString accepted = QStringLiteral("00000000-0000-4000-8000-00000000c001");
    const QString ready = QStringLiteral("00000000-0000-4000-8000-00000000c002");
    const QString done = QStringLiteral("00000000-0000-4000-8000-00000000c003");
    // One order still in progress, one ready for delivery and one already closed, the last at shop
    // B.
    su(QStringLiteral("insert into orders (id, shop_id, customer_id, status, total) values "
                      "('%1', '{A}', '{U}', 'accepted', 10), ('%2', '{A}', '{U}', 'ready', 20), "
                      "('%3', '{B}', '{U}', 'cancelled', 30)")
           .arg(accepted, ready, done));
    InspectableCustomerController *c = idleController();
    // The shop has accepted this order, so cancelling leaves its status alone; the call still ends
    // without throwing.
    servicetest::await(c->cancelOrder(accepted));
    EXPECT_EQ(one(QStringLiteral("select status from orders where id = '%1'").arg(accepted)),
              QStringLiteral("accepted"));
    EXPECT_EQ(c->myOrders().size(), 3); // reloaded all the same

    EXPECT_TRUE(servicetest::await(c->confirmDelivery(ready)));
    EXPECT_EQ(one(QStringLiteral("select status from orders where id = '%1'").arg(ready)),
              QStringLiteral("completed"));
    ASSERT_TRUE(waitFor([&] { return notificationsOf(shopA.id).size() == 1; }));
    EXPECT_EQ(notificationsOf(shopA.id).at(0)[QStringLiteral("type")].toString(),
              QStringLiteral("order_completed"));
    // Only the ready order could be confirmed. The accepted one is refused with the code that also
    // refuses an edit of a ready order.
    EXPECT_FALSE(servicetest::await(c->confirmDelivery(accepted)));
    EXPECT_EQ(c->error(), Failure::refused(Refusal::OrderFinalized));

    // Without the product photos the history is read again without them.
    su(QStringLiteral("revoke select on public.products from authenticated"));
    servicetest::await(c->loadOrderHistory());
    // The history holds the order completed above and the cancelled one; the accepted order is
    // still running and stays out.
    ASSERT_EQ(c->orderHistory().size(), 2);
    EXPECT_EQ(c->orderHistory().at(0).shopName(), std::optional<QString>(QStringLiteral("Alpha")));
    // Emptied so that the check at the end sees only what findOrderById sends: an order already
    // loaded must be found without asking the gateway.
    requests.clear();
    const std::optional<OrderModel> found = servicetest::await(c->findOrderById(done));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->status(), QStringLiteral("cancelled"));
    EXPECT_TRUE(requests.isEmpty()) << requests.join(' ').toStdString();
}

} // namespace
} // namespace customertest

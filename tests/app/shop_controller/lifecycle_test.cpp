// The controller's life: one per session, nine channels only after a full reload succeeded,
// everything it owns closed at logout.
#include "app_harness.h"
#include "shop_fixture.h"

#include "presentation/controllers/common/role_controller_support.h"
#include "presentation/controllers/gate/app_gate_controller.h"

#include "data/backend/supabase_service.h"

#include "kit/spawn.h"

#include "supabase/auth.h"
#include "supabase/errors.h"
#include "supabase/realtime.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QTimer>

#include <stdexcept>

using namespace shoptest;

namespace {

// List equality depends on order: expectedChannels() keeps the order given here and the tests
// compare its result with channelNames() by EXPECT_EQ. A new prefix therefore has to go in at its
// alphabetical place, and the literal 9 in the tests has to change with it.
const QStringList kChannelPrefixes{"shop-clients-", "shop-credit-",   "shop-data-",
                                   "shop-debts-",   "shop-msgs-",     "shop-offline-",
                                   "shop-orders-",  "shop-payments-", "shop-products-"};

QStringList expectedChannels(const QString &shopId)
{
    QStringList names;
    for (const QString &prefix : kChannelPrefixes)
        names << prefix + shopId;
    return names;
}

// Startup is checked first, then a second request for the same session's controller, then the end
// of the session. The order matters because the last part destroys what the first two look at.
TEST_F(ShopControllerTest, TheSessionKeepsOneControllerAndItsEndClosesIt)
{
    // The row exists before the controller starts, so a product count of 1 comes from the first
    // load and not from a live event.
    su("insert into products (shop_id, name_ar, name_fr, price, stock) values ('{A}', 'p', 'p', 10, 5)");
    ShopController *first = startController();
    ASSERT_TRUE(first);
    EXPECT_EQ(channelNames(true), expectedChannels(shopA.id));
    EXPECT_EQ(first->shop()->shopName(), "Alpha");
    EXPECT_EQ(first->products().size(), 1);
    // The QPointer turns null if the timer is destroyed along with its owner. The check after
    // logout can then accept either a destroyed or a stopped timer without touching a dangling
    // pointer.
    const QPointer<kit::ClockTimer> sweep = first->findChild<kit::ClockTimer *>();
    ASSERT_TRUE(sweep);
    EXPECT_TRUE(sweep->isActive());
    EXPECT_EQ(sweep->interval(), std::chrono::milliseconds(15000));

    // Asking again must give the same object. A second controller would show as a different
    // pointer, and a repeated start as more than nine channels.
    EXPECT_EQ(session().shop(), first);
    EXPECT_EQ(first->products().size(), 1);
    EXPECT_EQ(channelNames().size(), 9);

    endSession();
    EXPECT_TRUE(!sweep || !sweep->isActive());
    // Closing the channels and deleting the controller may both finish after endSession() has
    // returned, so both are polled instead of being checked once.
    EXPECT_TRUE(waitFor([this] { return client->realtime().channels().isEmpty(); }));
    EXPECT_TRUE(waitFor([this] { return !controller; }));
}

// One refused table makes the full reload fail while other lists still load. The test goes through
// three states: some lists loaded, a refused refresh, and a refresh that succeeds once the right
// is granted again.
TEST_F(ShopControllerTest, AFailingLoadLeavesNoChannelUntilAFullReloadSucceeds)
{
    su("insert into products (shop_id, name_ar, name_fr, price, stock) values ('{A}', 'p', 'p', 10, 5)");
    order("pending");
    su("revoke select on public.credit_requests from authenticated");
    controller = session().shop();
    // These two lists do not need the revoked table, so they fill normally. That separates "some
    // lists have loaded" from "the full reload succeeded": only the second may open channels.
    controller->want(ShopList::Orders);
    controller->want(ShopList::Products);
    ASSERT_TRUE(
        waitFor([this] { return controller->orders().size() == 1 && controller->products().size() == 1; }));
    // Absence is checked after settling, since a channel opened slightly late would slip past an
    // immediate check.
    servicetest::settle(client.get());
    EXPECT_TRUE(channelNames().isEmpty());

    bool failed = false;
    try {
        servicetest::await(controller->refresh());
    } catch (const std::exception &e) {
        // The flag rises only for the expected refusal. A refresh that returns normally, or throws
        // with another message, leaves it false and fails the test.
        failed = QString::fromUtf8(e.what()).contains("permission denied");
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(channelNames().isEmpty());

    su("grant select on public.credit_requests to authenticated");
    // Two successful refreshes in a row must still end with nine channels, not eighteen: the
    // second one finds them open and adds none.
    servicetest::await(controller->refresh());
    servicetest::await(controller->refresh());
    EXPECT_TRUE(waitFor([this] { return channelNames(true).size() == 9; }));
    EXPECT_EQ(channelNames(), expectedChannels(shopA.id));

    // A further refresh keeps the joined channels: a fresh join would miss the changes made meanwhile.
    const auto live = client->realtime().channels();
    servicetest::await(controller->refresh());
    servicetest::settle(client.get());
    // The count alone would also pass if all nine had been closed and opened again. Comparing with
    // the list taken before the refresh catches such a replacement.
    EXPECT_EQ(client->realtime().channels(), live);
    EXPECT_EQ(channelNames(true).size(), 9);
}

// Orders are read together with product data that the signed-in role may no longer select. await()
// rethrows what the load throws, so the test needs loadOrders() both to end normally and to
// deliver the order.
TEST_F(ShopControllerTest, AProductPhotoEmbedFailureStillLoadsTheOrders)
{
    order("pending");
    su("revoke select on public.products from authenticated");
    ShopController idle(testsupport::appClient(), shopA.id);
    servicetest::await(idle.loadOrders());
    EXPECT_EQ(idle.orders().size(), 1);
}

// The order is inserted after startup and the test calls no load itself, so the list can only grow
// through the live channel. The empty check beforehand rules out an order left from the first
// load.
TEST_F(ShopControllerTest, ACustomersNewOrderReachesTheListLive)
{
    startController();
    EXPECT_TRUE(controller->orders().isEmpty());
    const QString id = order("pending");
    EXPECT_TRUE(waitFor([&] { return controller->orders().size() == 1; }));
    EXPECT_EQ(controller->orders().value(0).id(), id);
}

TEST_F(ShopControllerTest, OperationsFailBeforeSendingWhenNobodyIsSignedIn)
{
    servicetest::await(client->auth().signOut());
    ShopController idle(testsupport::appClient(), shopA.id);
    // The braced list deduces one pointer-to-member type, so a load can be added here only if its
    // signature is the same as the others'.
    for (auto load :
         {&ShopController::loadProducts, &ShopController::loadClients, &ShopController::loadOrders}) {
        bool failed = false;
        try {
            servicetest::await((idle.*load)());
        } catch (const std::exception &) {
            failed = true;
        }
        EXPECT_TRUE(failed);
    }
}

TEST_F(ShopControllerTest, AControllerSpeaksOnlyForTheShopItWasBuiltFor)
{
    su(QStringLiteral("update shops set shop_name = 'Beta' where id = '{B}'"));
    ShopController forA(testsupport::appClient(), shopA.id);
    // The same client now signed in as another shop: nothing of that shop reaches A's controller.
    servicetest::await(client->auth().setSession(shopB.refreshToken));
    // ADD_FAILURE() is reached only when a load returns normally, and it does not stop the loop,
    // so the remaining loads are still tried. An exception of another type escapes the catch and
    // fails the test.
    for (auto load : {&ShopController::loadShop, &ShopController::loadProducts, &ShopController::loadOrders,
                      &ShopController::loadBankNumbers}) {
        try {
            servicetest::await((forA.*load)());
            ADD_FAILURE() << "a load ran for another shop";
        } catch (const supabase::AuthException &refused) {
            EXPECT_EQ(refused.code, QStringLiteral("session_missing"));
        }
    }
    EXPECT_FALSE(forA.shop().has_value());
    EXPECT_TRUE(forA.products().isEmpty());
    // Built for B, the controller reads B.
    ShopController forB(testsupport::appClient(), shopB.id);
    servicetest::await(forB.loadShop());
    // ASSERT rather than EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(forB.shop().has_value());
    EXPECT_EQ(forB.shop()->shopName(), QStringLiteral("Beta"));
}

TEST_F(ShopControllerTest, AControllerGivenNoClientNeverFallsBackToTheProcesssOne)
{
    // Signed in, and the process has a client: only the one given counts.
    ShopController unbound(nullptr, shopA.id);
    // A null client must surface as std::logic_error from the awaited task, even though a
    // signed-in client exists in the process. Falling back to that one would let the loads succeed
    // and fill the lists.
    for (auto load : {&ShopController::loadShop, &ShopController::loadProducts, &ShopController::loadClients,
                      &ShopController::loadOrders, &ShopController::loadOfflineCustomers}) {
        EXPECT_THROW(servicetest::await((unbound.*load)()), std::logic_error);
    }
    EXPECT_EQ(unbound.products().size(), 0);
    EXPECT_FALSE(unbound.shop().has_value());
}

namespace {

// Decides when a held load goes on.
class Release : public QObject
{
    Q_OBJECT
public:
    // The zero timer emits from the event loop, after now() has returned, so the waiting coroutine
    // resumes while the test is polling and not inside this call.
    void now() { QTimer::singleShot(0, this, &Release::released); }
Q_SIGNALS:
    // A signal is not remembered: a coroutine that starts waiting after the emission would wait
    // forever. The load has to be spawned before now() is called.
    void released();
};

// A load that waits for `release` and then fails as a load does once the session is gone.
QCoro::Task<> failingLoad(Release *release, bool *ended)
{
    // Both pointers refer to locals of the test, which must outlive this coroutine. That is why
    // the test waits for `ended` before a loop pass finishes.
    co_await qCoro(release, &Release::released);
    *ended = true;
    throw supabase::AuthException(QStringLiteral("Auth session missing!"), 401, QStringLiteral("session_missing"));
}

} // namespace

TEST_F(ShopControllerTest, ALoadCutShortBySigningOutIsNoFailureButOneWhileSignedInIs)
{
    // The signed-in case runs first, because signing out ends the session for the rest of the
    // test.
    for (const bool signOutFirst : {false, true}) {
        Release release;
        bool ended = false;
        // The counter is not reset between passes, so each pass compares with its own starting
        // value: one more when signed in, no change when signed out.
        const int failures = kit::spawnFailureCount();
        roles::spawnLoad(testsupport::appClient(), shopA.id, failingLoad(&release, &ended), "test load");
        if (signOutFirst)
            servicetest::await(client->auth().signOut());
        release.now();
        ASSERT_TRUE(waitFor([&] { return ended; })) << signOutFirst;
        // `ended` is set just before the throw, so the events are processed once more to let the
        // failure be counted before it is compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(kit::spawnFailureCount(), failures + (signOutFirst ? 0 : 1)) << signOutFirst;
    }
}

TEST_F(ShopControllerTest, TimesAreWrittenWithTheirOffset)
{
    // The test program runs with TZ=Asia/Dubai.
    const QDateTime local(QDate(2025, 3, 5), QTime(14, 7, 9, 123));
    EXPECT_EQ(ShopController::isoLocal(local), "2025-03-05T14:07:09.123+04:00");
    EXPECT_EQ(ShopController::rpcDate(local), "2025-03-05");
    // The year is not padded to four digits, while month and day are padded to two.
    EXPECT_EQ(ShopController::rpcDate(QDateTime(QDate(987, 1, 2), QTime(0, 0))), "987-01-02");
}

TEST_F(ShopControllerTest, TheShopRowAndItsBankNumbers)
{
    su("update shops set photo_url = 'http://photo' where id = '{A}';"
       "insert into shop_bank_accounts (shop_id, bank, number) values ('{A}', 'sedad', '111'), ('{A}', "
       "'click', '222')");
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    // The row has not been loaded yet, so there is no state to flip, and the call must leave the
    // table alone. After loadShop() the same call turns false into true, both in the model and in
    // the table.
    servicetest::await(shop.toggleShopStatus());
    EXPECT_EQ(one("select is_open from shops where id = '{A}'"), "false")
        << "nothing sent before the row loads";

    servicetest::await(shop.loadShop());
    servicetest::await(shop.toggleShopStatus());
    EXPECT_TRUE(shop.shop()->isOpen());
    EXPECT_EQ(one("select is_open from shops where id = '{A}'"), "true");

    servicetest::await(shop.updateShopInfo("Alpha 2"));
    EXPECT_EQ(shop.shop()->shopName(), "Alpha 2");
    // Only a name was passed, so the stored photo must survive the update instead of being written
    // as empty.
    EXPECT_EQ(one("select photo_url from shops where id = '{A}'"), "http://photo");

    servicetest::await(shop.loadBankNumbers());
    EXPECT_EQ(shop.bankNumbers(), (QMap<QString, QString>{{"sedad", "111"}, {"click", "222"}}));
    su("delete from shop_bank_accounts where bank = 'click'");
    servicetest::await(shop.loadBankNumbers());
    // A load replaces the map instead of merging into it; otherwise the deleted 'click' entry
    // would stay.
    EXPECT_EQ(shop.bankNumbers(), (QMap<QString, QString>{{"sedad", "111"}}));
}

} // namespace

#include "lifecycle_test.moc"

// The gate and the role controllers through the real client, gateway and PostgreSQL: who reads and
// writes "app_settings", a service-role change reaching the screen live, the user channel
// following the session and delivering only the caller's row, and no stranger's order.
#include "shell_test_support.h"

#include "services_test_support.h"

#include "app_harness.h"
#include "backend_fixture.h"
#include "gateway_client.h"
#include "test_environment.h"

#include "gate_view.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/controllers/shop/shop_controller.h"

#include "data/backend/supabase_service.h"
#include "data/services/auth_service.h"

#include "kit/navigator_view.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include "supabase/auth.h"
#include "supabase/realtime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <gtest/gtest.h>

using servicetest::await;
using testsupport::Backend;
using testsupport::TestUser;

namespace {

// Awaits the route's task and drops its QVariant, which gives kit::spawn a task without a result.
// The task is taken by value so that it lives in this coroutine's frame for as long as the wait
// lasts.
QCoro::Task<> leave(QCoro::Task<QVariant> route)
{
    co_await std::move(route);
}

class GateGatewayTest : public ::testing::Test
{
protected:
    // The reply observer is connected after the client has started, so replies that finished
    // during the start are not in `paths`. The client is the context object of the connection,
    // which therefore ends with it.
    void SetUp() override
    {
        b.resetDatabase();
        client = testsupport::startAppClient(b.url(), b.publishableKey(), sessionStore);
        QObject::connect(client->network(), &QNetworkAccessManager::finished, client.get(),
                         [this](QNetworkReply *reply) { paths.append(reply->url().path()); });
    }

    // The order matters: the registry lets go of the controllers while the client they use still
    // exists, the channels are removed through that same client, and only then is it destroyed.
    void TearDown() override
    {
        registry.clear();
        // A logout may have opened a route with no window around the navigator.
        delete kit::Router::instance().view();
        servicetest::settle(client.get());
        await(client->realtime().removeAllChannels());
        client.reset();
        environment.restore();
    }

    // Uses up the user's refresh token, which is good for one sign-in. A test that signs the same
    // user in twice has to go through the PIN, as the order test below does.
    void signIn(const TestUser &user) { await(client->auth().setSession(user.refreshToken)); }
    void signOut() { await(client->auth().signOut()); }

    // The channels of the client named `name`.
    int channels(const QString &name) const
    {
        // Counts matches instead of stopping at the first one, so that a channel left over from an
        // earlier session shows up as 2. The client's topics carry the prefix "realtime:" before
        // the name.
        int count = 0;
        for (const supabase::RealtimeChannel *channel : client->realtime().channels())
            count += channel->topic() == QStringLiteral("realtime:") + name ? 1 : 0;
        return count;
    }

    // A null channel counts as not joined, so a test can poll this before the controller has
    // opened the channel or after it has dropped it.
    static bool joined(const supabase::RealtimeChannel *channel)
    {
        return channel && channel->state() == supabase::RealtimeChannel::State::Joined;
    }

    // Counts finished calls of the profile function. The tests take a number before a change and
    // compare it afterwards, which tells how many user-row events led to a new profile read.
    int profileReads() const { return int(paths.count(QStringLiteral("/rest/v1/rpc/get_my_profile"))); }

    // Sends no user token; the service key travels in the "apikey" header. With "return=minimal"
    // the answer has no body, so callers judge by the status alone, such as 201 for an inserted
    // row.
    static Reply asService(const QByteArray &method, const QString &path, const QByteArray &body = {})
    {
        return call(method, path, body, QString(),
                    {{"apikey", Backend::instance().serviceKey().toUtf8()}, {"Prefer", "return=minimal"}});
    }

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    Backend &b = Backend::instance();
    kit::Registry &registry = kit::Registry::instance();
    // Belongs to the fixture object, which the test framework builds anew for each test, so a
    // stored session does not carry over into the next one.
    std::shared_ptr<supabase::MemoryLocalStorage> sessionStore =
        std::make_shared<supabase::MemoryLocalStorage>();
    std::unique_ptr<supabase::Client> client;
    // Paths of the finished replies without their query, in the order of finishing. A request
    // still under way is not in here, so a count is only meaningful once the call in question has
    // been awaited.
    QStringList paths;
};

TEST_F(GateGatewayTest, SettingsAreReadByAnonAndUsersAndWrittenByNeither)
{
    // Inserted directly through SQL, because the clients under test are expected to be unable to
    // write this row.
    b.sql(QStringLiteral(
        "INSERT INTO public.app_settings (key, value) VALUES ('force_update', '{\"enabled\": false}')"));
    const TestUser user = b.createUser(QStringLiteral("customer"));
    const QString rows = QStringLiteral("/rest/v1/app_settings?select=key,value");
    // The empty token is the anonymous caller, the second one a signed-in customer; both must get
    // the same answers.
    for (const QString &token : {QString(), user.accessToken}) {
        const Reply read = call("GET", rows, {}, token);
        EXPECT_EQ(read.status, 200) << read.body.constData();
        EXPECT_EQ(compact(read.body), QByteArray(R"([{"key":"force_update","value":{"enabled":false}}])"));
        EXPECT_GE(call("POST", QStringLiteral("/rest/v1/app_settings"),
                       R"({"key":"whats_new","value":{"enabled":true}})", token)
                      .status,
                  400);
        const Reply patched = call("PATCH", QStringLiteral("/rest/v1/app_settings?key=eq.force_update"),
                                   R"({"value":{"enabled":true}})", token);
        // An update that matches no row the caller may change is a success for the REST layer,
        // which answers 204. The status therefore cannot prove that nothing was written; the SQL
        // check after the loop does.
        EXPECT_TRUE(patched.status >= 400 || patched.status == 204) << patched.status;
        call("DELETE", QStringLiteral("/rest/v1/app_settings?key=eq.force_update"), {}, token);
    }
    // Compares the whole table, so one assertion covers all three writes: a second row would mean
    // the POST got through, no row the DELETE, and "true" the PATCH. The ->> operator yields text,
    // hence the string "false" and not a JSON boolean.
    EXPECT_EQ(b.sql(QStringLiteral("SELECT key, value->>'enabled' AS enabled FROM public.app_settings")),
              QJsonDocument::fromJson(R"([{"key":"force_update","enabled":"false"}])").array());
}

TEST_F(GateGatewayTest, ReloadTakesOnlyTheJsonTrueAndTheSlidesList)
{
    b.sql(QStringLiteral(
        "INSERT INTO public.app_settings (key, value) VALUES "
        "('force_update', '{\"enabled\": \"true\", \"min_version\": \"99.0\"}'), "
        "('whats_new', '{\"enabled\": true, \"rev\": \"r1\", \"slides\": [], \"images\": [\"a.png\"]}'), "
        "('welcome', '{\"title_fr\": \"Bienvenue\", \"images\": [\"w.png\"]}')"));
    AppGateController gate;
    // Set by hand so that the comparison does not depend on the version the project is built with.
    gate.appVersion = QStringLiteral("1.0.0");
    await(gate.reload());
    EXPECT_FALSE(gate.forceUpdate().enabled);
    EXPECT_EQ(gate.forceUpdate().minVersion, QStringLiteral("99.0"));
    // 1.0.0 is older than 99.0, so it is only the flag, a string instead of a JSON true, that
    // keeps the update from being required.
    EXPECT_FALSE(gate.mustUpdate());
    EXPECT_TRUE(gate.whatsNew().enabled);
    EXPECT_EQ(gate.whatsNew().rev, QStringLiteral("r1"));
    // The row has an empty "slides" list and one image. The list is present, so it wins and the
    // image is not used.
    EXPECT_TRUE(gate.whatsNew().slides.isEmpty());
    // Without a "slides" key the images are turned into slides, here one for "w.png".
    ASSERT_EQ(gate.welcome().slides.size(), 1);
    EXPECT_EQ(gate.welcome().title(false), QStringLiteral("Bienvenue"));
}

TEST_F(GateGatewayTest, AServiceRoleChangeSwapsInTheUpdateScreenLive)
{
    kit::Router &router = kit::Router::instance();
    router.setPages({{QStringLiteral("/auth/username"), &shelltest::standInScreenFor, {}, {}}});
    // Spawned and not awaited, so the test goes on while the route stays open.
    kit::spawn(leave(router.offAllNamed(QStringLiteral("/auth/username"))));
    // GateView is given no pointer to the controller, so the controller is registered before the
    // view is built.
    AppGateController *gate = registry.put(new AppGateController, true);
    QWidget window;
    auto *view = new GateView(router.view(), &window);
    window.resize(480, 800);
    view->resize(480, 800);
    window.show();
    // The change below has to come over the channel, and a channel carries only what happens after
    // it has joined.
    ASSERT_TRUE(shelltest::waitFor([&] { return joined(gate->settingsChannel()); }, 10000));
    EXPECT_EQ(gate->appVersion, QStringLiteral("1.0.0")) << "the project's version";
    EXPECT_EQ(view->updateScreen(), nullptr);

    Reply r = asService("POST", QStringLiteral("/rest/v1/app_settings"),
                        R"({"key":"force_update","value":{"enabled":true,"min_version":"99.0.0"}})");
    ASSERT_EQ(r.status, 201) << r.body.constData();
    ASSERT_TRUE(shelltest::waitFor([&] { return view->updateScreen() != nullptr; }, 10000));
    EXPECT_TRUE(gate->mustUpdate());

    // The flag stays true and only the minimum drops. 1.0.0 against 0.9 is decided by the first
    // piece, 1 over 0, so the version alone takes the update screen away.
    r = asService("PATCH", QStringLiteral("/rest/v1/app_settings?key=eq.force_update"),
                  R"({"value":{"enabled":true,"min_version":"0.9"}})");
    ASSERT_LT(r.status, 300) << r.body.constData();
    ASSERT_TRUE(shelltest::waitFor([&] { return view->updateScreen() == nullptr; }, 10000));
    EXPECT_TRUE(router.view()->isVisible());

    // A deleted row leaves the last value in force until the next start.
    asService("PATCH", QStringLiteral("/rest/v1/app_settings?key=eq.force_update"),
              R"({"value":{"enabled":true,"min_version":"99.0.0"}})");
    ASSERT_TRUE(shelltest::waitFor([&] { return view->updateScreen() != nullptr; }, 10000));
    asService("DELETE", QStringLiteral("/rest/v1/app_settings?key=eq.force_update"));
    // Serves as a marker. It is written after the deletion, so once the new "rev" has reached the
    // gate, the deletion has had its turn and the last check says something.
    asService("POST", QStringLiteral("/rest/v1/app_settings"),
              R"({"key":"welcome","value":{"rev":"after"}})");
    ASSERT_TRUE(shelltest::waitFor([&] { return gate->welcome().rev == QLatin1String("after"); }, 10000));
    EXPECT_NE(view->updateScreen(), nullptr);
}

TEST_F(GateGatewayTest, TheUserChannelFollowsTheSessionAndCarriesOnlyTheCallersRow)
{
    const TestUser amina = b.createUser(QStringLiteral("shop"));
    const TestUser other = b.createUser(QStringLiteral("customer"));
    registry.put(new AuthController(testsupport::appClient()), true);
    AppGateController *gate = registry.put(new AppGateController, true);
    ASSERT_TRUE(shelltest::waitFor([&] { return joined(gate->settingsChannel()); }, 10000));
    EXPECT_EQ(channels(QStringLiteral("user_gate")), 0) << "none while signed out";

    signIn(amina);
    ASSERT_TRUE(shelltest::waitFor([&] { return joined(gate->userChannel()); }, 10000));
    EXPECT_EQ(channels(QStringLiteral("user_gate")), 1);
    // Taken once the channel has joined, so that profile reads belonging to the sign-in are left
    // out of the comparison.
    const int before = profileReads();
    // Another user's row first, then the caller's: only the caller's reaches the ban check.
    b.sql(QStringLiteral("UPDATE public.users SET name = 'Other' WHERE id = $1"), {other.id});
    b.sql(QStringLiteral("UPDATE public.users SET name = 'Amina' WHERE id = $1"), {amina.id});
    ASSERT_TRUE(shelltest::waitFor([&] { return profileReads() > before; }, 10000));
    // waitFor returns at the first new read. The pause gives a second one time to arrive, so if
    // both updates were delivered the count would be before + 2.
    QTest::qWait(300);
    EXPECT_EQ(profileReads(), before + 1);

    signOut();
    ASSERT_TRUE(shelltest::waitFor([&] { return channels(QStringLiteral("user_gate")) == 0; }));
    EXPECT_EQ(gate->userChannel(), nullptr);

    // Signed in as someone else: one channel again, for the new id.
    signIn(other);
    ASSERT_TRUE(shelltest::waitFor([&] { return joined(gate->userChannel()); }, 10000));
    EXPECT_EQ(channels(QStringLiteral("user_gate")), 1);
    const int reads = profileReads();
    // The roles are swapped: the row that counted before now belongs to a stranger, and its update
    // must not add a read.
    b.sql(QStringLiteral("UPDATE public.users SET name = 'Amina again' WHERE id = $1"), {amina.id});
    b.sql(QStringLiteral("UPDATE public.users SET name = 'Other again' WHERE id = $1"), {other.id});
    ASSERT_TRUE(shelltest::waitFor([&] { return profileReads() > reads; }, 10000));
    QTest::qWait(300);
    EXPECT_EQ(profileReads(), reads + 1);
}

TEST_F(GateGatewayTest, FindOrderByIdNeverAnswersAStrangersOrder)
{
    const TestUser shop = b.createUser(QStringLiteral("shop"));
    // Also a shop, so what sets it apart from the first one is not its role but that the order is
    // not its own.
    const TestUser stranger = b.createUser(QStringLiteral("shop"));
    const TestUser customer = b.createUser(QStringLiteral("customer"));
    const TestUser otherCustomer = b.createUser(QStringLiteral("customer"));
    const QString orderId =
        b.sql(QStringLiteral("INSERT INTO public.orders (shop_id, customer_id, status, total) "
                             "VALUES ($1, $2, 'pending', 300) RETURNING id::text AS id"),
              {shop.id, customer.id})
            .at(0)
            .toObject()
            .value(QStringLiteral("id"))
            .toString();
    b.sql(QStringLiteral(
              "INSERT INTO public.order_items (order_id, product_name_ar, product_name_fr, unit_type, "
              "quantity, unit_price, subtotal) VALUES ($1, 'أرز', 'Riz', 'par_unite', 2, 150, 300)"),
          {orderId});
    // Well formed, but no order has this id. It differs from "not-a-uuid" in the table below,
    // which the database could not even read as an id.
    const QString unknown = QStringLiteral("00000000-0000-4000-8000-000000000000");

    struct Case
    {
        const TestUser *who;
        // Chooses the controller that searches: the shop's when true, the customer's when false.
        bool shopSide;
        QString id;
        bool found;
    };
    // Each side finds its own order, and a stranger of the same role does not. An unknown or
    // malformed id gives an empty result as well, so the caller cannot tell a foreign order from a
    // missing one.
    const Case cases[] = {
        {&shop, true, orderId, true},      {&stranger, true, orderId, false},
        {&customer, false, orderId, true}, {&otherCustomer, false, orderId, false},
        {&shop, true, unknown, false},     {&customer, false, QStringLiteral("not-a-uuid"), false},
    };
    for (const Case &c : cases) {
        // A fresh session each time, through the PIN sign-in (refresh tokens are single use).
        await(AuthService(SupabaseService::instance()).login(c.who->username, c.who->pin));
        std::optional<OrderModel> order;
        if (c.shopSide) {
            // Built after the login, because the user id is read and handed over at construction.
            ShopController controller(testsupport::appClient(), testsupport::appUserId());
            order = await(controller.findOrderById(c.id));
        } else {
            CustomerController controller(testsupport::appClient(), testsupport::appUserId());
            order = await(controller.findOrderById(c.id));
        }
        EXPECT_EQ(order.has_value(), c.found) << c.who->username.toStdString() << " " << c.id.toStdString();
        // Finding the order is not enough: it must come with the customer's name and its one line,
        // both kept in other tables than the order itself.
        if (order && c.shopSide) {
            EXPECT_EQ(order->customerName(), QStringLiteral("Test ") + customer.username);
            ASSERT_EQ(order->orderItems().size(), 1);
        }
        if (order && !c.shopSide)
            EXPECT_EQ(order->shopName(), QStringLiteral("Shop ") + shop.username);
        signOut();
    }

    // Signed out: nothing, and no request.
    ShopController signedOut(testsupport::appClient(), testsupport::appUserId());
    // The id below is that of a real order, so an empty result can only come from the missing
    // session. The unchanged number of replies shows that the backend was not asked.
    const int before = int(paths.size());
    EXPECT_FALSE(await(signedOut.findOrderById(orderId)).has_value());
    EXPECT_EQ(paths.size(), before);
}

TEST_F(GateGatewayTest, FindOrderByIdTakesTheControllersListsFirst)
{
    // These ids exist only in the lists set below, and nobody is signed in, so an order that is
    // found must come from the controller's memory.
    OrderModel::Fields current;
    current.id = QStringLiteral("current-1");
    current.status = QStringLiteral("pending");
    OrderModel::Fields finished;
    finished.id = QStringLiteral("history-1");
    finished.status = QStringLiteral("completed");
    ShopController shop(testsupport::appClient(), testsupport::appUserId());
    shop.orders.set(QList<OrderModel>{OrderModel(current)});
    shop.orderHistory.set(QList<OrderModel>{OrderModel(finished)});
    CustomerController customer(testsupport::appClient(), testsupport::appUserId());
    // Only the history is filled here, so the customer's lookup has to search that list too.
    customer.orderHistory.set(QList<OrderModel>{OrderModel(finished)});
    const int before = int(paths.size());
    EXPECT_EQ(await(shop.findOrderById(QStringLiteral("current-1")))->status(), QStringLiteral("pending"));
    EXPECT_EQ(await(shop.findOrderById(QStringLiteral("history-1")))->status(), QStringLiteral("completed"));
    EXPECT_EQ(await(customer.findOrderById(QStringLiteral("history-1")))->id(), QStringLiteral("history-1"));
    EXPECT_EQ(paths.size(), before) << "no backend read for an order already held";
}

} // namespace

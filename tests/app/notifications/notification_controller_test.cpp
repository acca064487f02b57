// The notifications controller through the real client, gateway and PostgreSQL: the 100 newest,
// live rows from another user's notify, reads and deletes (local first), the backend's session
// check, the channel replaced on return to the front, and a fresh controller after logout.
#include "services_test_support.h"
#include "wait.h"

#include "app_harness.h"
#include "backend_fixture.h"
#include "gateway_client.h"
#include "test_environment.h"

#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/controllers/notifications/notification_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/shared/notifications_card.h"
#include "presentation/screens/shared/notifications_screen.h"
#include "routes/app_pages.h"

#include "data/backend/supabase_service.h"

#include "kit/clock.h"
#include "kit/lazy_list.h"
#include "kit/lifecycle.h"
#include "kit/navigator_view.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include "supabase/auth.h"
#include "supabase/realtime.h"

#include <QJsonDocument>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <gtest/gtest.h>

using servicetest::await;
using testsupport::TestUser;

namespace {

using testsupport::standIn;

// Signs a customer in and logs the requests of that client, so a test can check both what the
// controller holds and which calls it made. Rows are written straight into PostgreSQL by insert(),
// the controller is obtained through started(), and count() reads the log.
class NotificationControllerTest : public ::testing::Test
{
protected:
    // The order counts: the database is reset before the users are made, the client exists before
    // its network is watched, and the session is set from the customer's token before the auth
    // controller is created.
    void SetUp() override
    {
        b.resetDatabase();
        platform::install<platform::SecureStore>(secure);
        shop = b.createUser(QStringLiteral("shop"));
        customer = b.createUser(QStringLiteral("customer"));
        b.sql(QStringLiteral("INSERT INTO public.shop_customers (shop_id, customer_id) VALUES ($1, $2)"),
              {shop.id, customer.id});
        client = testsupport::startAppClient(b.url(), b.publishableKey(), sessionStore);
        // Logged when the reply finishes, so a call still under way is not in the list yet. The
        // client as context object ends the connection with it, as the lambda holds the fixture's
        // this pointer.
        QObject::connect(
            client->network(), &QNetworkAccessManager::finished, client.get(), [this](QNetworkReply *r) {
                // Qt keeps the verb of sendCustomRequest in this attribute; get(), post() and
                // deleteResource() leave it empty, and the operation names the verb instead. PATCH
                // has no operation of its own in Qt, so it is read from the attribute.
                QByteArray verb = r->request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
                if (verb.isEmpty())
                    verb = r->operation() == QNetworkAccessManager::GetOperation      ? "GET"
                           : r->operation() == QNetworkAccessManager::PostOperation   ? "POST"
                           : r->operation() == QNetworkAccessManager::DeleteOperation ? "DELETE"
                                                                                      : "OTHER";
                // The path leaves out the query, so a read with filters is still logged as "GET
                // /rest/v1/notifications" and can be counted by that text.
                sent.append(QString::fromLatin1(verb) + QLatin1Char(' ') + r->url().path());
            });
        router.setPages(
            {standIn(QStringLiteral("/auth/username")), standIn(QStringLiteral("/customer/home"))});
        await(client->auth().setSession(customer.refreshToken));
        auth = registry.put(new AuthController(testsupport::appClient()), true);
        // The user is filled in by hand rather than loaded. The id has to be the one whose token
        // opened the session, as the rows and the channel's topic are keyed by it.
        UserModel::Fields me;
        me.id = customer.id;
        me.username = customer.username;
        me.role = UserRole::Customer;
        me.emailVerified = true;
        auth->currentUser = UserModel(me);
        open(QStringLiteral("/customer/home"));
    }

    // Controllers go first, while the client they use still exists; then the channels are removed,
    // which needs a live client, and after that the client is released. The restore comes last.
    void TearDown() override
    {
        registry.clear();
        delete kit::Router::instance().view();
        servicetest::settle(client.get());
        await(client->realtime().removeAllChannels());
        client.reset();
        environment.restore();
    }

    // Replaces the whole stack with one route and waits up to 3 seconds for it. A failed ASSERT in
    // a helper returns from the helper, not from the test that called it.
    void open(const QString &name)
    {
        testsupport::navigate(router.offAllNamed(name));
        ASSERT_TRUE(testsupport::waitFor([&] { return router.currentRoute() == name; }, 3000));
    }

    // Writes a row for the customer by SQL, not through the client, so nothing is added to the
    // request log. A larger secondsAgo is an older row: with 10, 20 and 30 the list reads in that
    // order, newest first. data is JSON text, cast to jsonb by the statement.
    void insert(const QString &type, const QString &data, int secondsAgo = 0, bool read = false)
    {
        b.sql(QStringLiteral(
                  "INSERT INTO public.notifications (user_id, type, title, body, data, is_read, "
                  "created_at) VALUES ($1, $2, 't', 'b', $3::jsonb, $4, now() - make_interval(secs => $5))"),
              {customer.id, type, data, read, secondsAgo});
    }

    // A started controller, loaded and with its channel joined.
    NotificationController *started()
    {
        // Rows written before the start reach the change feed's subscribers of that moment (none).
        // A feed still reconnecting to this test's fresh database would otherwise hand them to the
        // channel opened below, as changes it missed.
        EXPECT_TRUE(testsupport::waitFor(
            [&] { return b.sql(QStringLiteral("SELECT 1 AS x FROM realtime.changes")).isEmpty(); }, 5000));
        NotificationController *c = Session::of(auth->session()).notifications();
        // Both are needed: a loaded list without a joined channel could miss a row inserted right
        // after, and a joined channel with a load still running could have its list replaced under
        // the test.
        EXPECT_TRUE(testsupport::waitFor([&] { return !c->loading() && joined(c); }, 5000));
        servicetest::settle(client.get());
        return c;
    }

    static bool joined(const NotificationController *c)
    {
        // The channel may be null while none is open, hence the test before its state is read.
        return c->channel() && c->channel()->state() == supabase::RealtimeChannel::State::Joined;
    }

    // Compares whole entries, verb and path together, over what has been logged since the last
    // sent.clear().
    int count(const QString &request) const { return int(sent.count(request)); }

    int channels() const
    {
        // Counts the client's channels on this customer's topic, which is the channel's name,
        // notifications- and the user id, after "realtime:". In the sum, + binds before == and ==
        // before ?:, so a match adds 1 and another topic 0.
        int n = 0;
        for (const supabase::RealtimeChannel *channel : client->realtime().channels())
            n += channel->topic() == QStringLiteral("realtime:notifications-") + customer.id ? 1 : 0;
        return n;
    }

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    testsupport::Backend &b = testsupport::Backend::instance();
    kit::Registry &registry = kit::Registry::instance();
    kit::Router &router = kit::Router::instance();
    std::shared_ptr<servicetest::MemorySecureStore> secure =
        std::make_shared<servicetest::MemorySecureStore>();
    std::shared_ptr<supabase::MemoryLocalStorage> sessionStore =
        std::make_shared<supabase::MemoryLocalStorage>();
    std::unique_ptr<supabase::Client> client;
    // Put in the registry by SetUp and not deleted here; TearDown clears the registry.
    AuthController *auth = nullptr;
    TestUser shop, customer;
    // One "VERB /path" per finished request, in order of finishing; tests clear it just before the
    // step whose calls they count.
    QStringList sent;
};

TEST_F(NotificationControllerTest, HoldsThe100NewestNewestFirst)
{
    // Row i is i minutes old, so n1 is the newest and n100 the hundredth; n101 to n150 must be
    // left out. The unread count is of the rows held, 100, not of the 150 stored.
    b.sql(QStringLiteral("INSERT INTO public.notifications (user_id, type, title, created_at) "
                         "SELECT $1, 'general', 'n' || i, now() - make_interval(mins => i) "
                         "FROM generate_series(1, 150) i"),
          {customer.id});
    // Belongs to the shop, so it must not take one of the hundred places.
    b.sql(QStringLiteral("INSERT INTO public.notifications (user_id, title) VALUES ($1, 'other')"),
          {shop.id});
    NotificationController *c = started();
    ASSERT_EQ(c->items().size(), 100);
    EXPECT_EQ(c->items().first().title(), QStringLiteral("n1"));
    EXPECT_EQ(c->items().last().title(), QStringLiteral("n100"));
    EXPECT_EQ(c->unreadCount(), 100);
    EXPECT_FALSE(c->loading());
}

TEST_F(NotificationControllerTest, AnotherUsersNotifyArrivesThroughTheChannel)
{
    NotificationController *c = started();
    ASSERT_TRUE(c->items().isEmpty());
    // Sent with the shop's token for the customer's id, so sender and recipient differ. The list
    // was empty once loaded and nothing in the test reloads it, so the controller has to learn of
    // the row by itself.
    const Reply r = call("POST", QStringLiteral("/functions/v1/notify"),
                         QJsonDocument(QJsonObject{{"user_id", customer.id},
                                                   {"type", "order_ready"},
                                                   {"title", "Commande prête"},
                                                   {"body", "Votre commande est prête"},
                                                   {"data", QJsonObject{{"route", "/customer/orders"}}}})
                             .toJson(),
                         shop.accessToken);
    ASSERT_EQ(r.status, 200) << r.body.constData();
    ASSERT_TRUE(testsupport::waitFor([&] { return c->items().size() == 1; }, 5000));
    EXPECT_EQ(c->items().first().type(), QStringLiteral("order_ready"));
    EXPECT_EQ(c->items().first().data().value("route"), QStringLiteral("/customer/orders"));
    EXPECT_EQ(c->unreadCount(), 1);
}

TEST_F(NotificationControllerTest, AThirdUserWithTheSameFilterGetsNothing)
{
    NotificationController *c = started();
    const TestUser stranger = b.createUser(QStringLiteral("customer"));
    // A store of its own keeps the stranger's session apart from the customer's, which lives in
    // sessionStore.
    supabase::ClientOptions options =
        SupabaseService::clientOptions(std::make_shared<supabase::MemoryLocalStorage>());
    options.auth.autoRefreshToken = false;
    supabase::Client other(b.url(), b.publishableKey(), options);
    await(other.initialize());
    await(other.auth().setSession(stranger.refreshToken));
    int seen = 0;
    // Same channel name and same user_id filter as the customer's own, so neither of them can keep
    // the rows away: the server has to decide by whose token is behind the subscription.
    supabase::RealtimeChannel *spy = other.channel(QStringLiteral("notifications-") + customer.id);
    spy->onPostgresChanges(QStringLiteral("*"), QStringLiteral("public"), QStringLiteral("notifications"),
                           QStringLiteral("user_id=eq.") + customer.id,
                           [&seen](const supabase::PostgresChangePayload &) { ++seen; });
    spy->subscribe();
    // A zero count would prove nothing for a channel that had not joined yet.
    ASSERT_TRUE(
        testsupport::waitFor([&] { return spy->state() == supabase::RealtimeChannel::State::Joined; }, 5000));
    insert(QStringLiteral("general"), QStringLiteral("{}"));
    // The row reaching the customer shows that the change went out; the 300 ms after it give a
    // copy for the stranger time to turn up before the count is read.
    ASSERT_TRUE(testsupport::waitFor([&] { return c->items().size() == 1; }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(seen, 0);
    servicetest::settle(&other);
    // The callback writes to seen, a local that is destroyed before other, so the channels go
    // before the test returns.
    await(other.realtime().removeAllChannels());
}

TEST_F(NotificationControllerTest, ReadsAreLocalFirstAndCallOnlyWhenNeeded)
{
    // Newest first, index 0 is the read row (10 s old), 1 and 2 are unread (20 s and 30 s); the
    // calls below rely on these places.
    insert(QStringLiteral("general"), QStringLiteral("{}"), 10, true);
    insert(QStringLiteral("general"), QStringLiteral("{}"), 20);
    insert(QStringLiteral("general"), QStringLiteral("{}"), 30);
    NotificationController *c = started();
    ASSERT_EQ(c->items().size(), 3);
    sent.clear();
    await(c->markRead(c->items().at(0).id()));
    EXPECT_EQ(count(QStringLiteral("PATCH /rest/v1/notifications")), 0) << "already read";
    // Unread goes from 2 to 1 with one PATCH; markAllRead then brings the total to 2 with a single
    // further call.
    await(c->markRead(c->items().at(1).id()));
    EXPECT_EQ(count(QStringLiteral("PATCH /rest/v1/notifications")), 1);
    EXPECT_EQ(c->unreadCount(), 1);
    await(c->markAllRead());
    EXPECT_EQ(count(QStringLiteral("PATCH /rest/v1/notifications")), 2) << "one PATCH for all";
    EXPECT_EQ(c->unreadCount(), 0);
    // No user filter is needed: the database was reset and the customer's three rows are what the
    // test put in. The count shows that the calls reached the table and not just the local list.
    EXPECT_EQ(b.sql(QStringLiteral("SELECT count(*)::int AS n FROM public.notifications WHERE NOT is_read"))
                  .at(0)[QStringLiteral("n")]
                  .toInt(),
              0);
    // The list goes from 3 to 2, then clearAll empties it, and the table has to agree at the end.
    await(c->remove(c->items().at(0).id()));
    EXPECT_EQ(c->items().size(), 2);
    await(c->clearAll());
    EXPECT_TRUE(c->items().isEmpty());
    EXPECT_EQ(b.sql(QStringLiteral("SELECT count(*)::int AS n FROM public.notifications"))
                  .at(0)[QStringLiteral("n")]
                  .toInt(),
              0);
}

TEST_F(NotificationControllerTest, AFailedCallKeepsTheLocalChange)
{
    insert(QStringLiteral("general"), QStringLiteral("{}"), 10);
    insert(QStringLiteral("general"), QStringLiteral("{}"), 20);
    NotificationController *c = started();
    ASSERT_EQ(c->unreadCount(), 2);
    // The recipient may only set "is_read": a PATCH of another column fails, as a broken call would.
    b.sql(QStringLiteral("REVOKE UPDATE (is_read) ON public.notifications FROM authenticated"));
    // The error reaches the caller, yet the unread count is 0: the rows were marked before the
    // call and are not put back when it fails.
    EXPECT_ANY_THROW(await(c->markAllRead()));
    EXPECT_EQ(c->unreadCount(), 0);
    b.sql(QStringLiteral("REVOKE DELETE ON public.notifications FROM authenticated"));
    // Copied first, since the item it comes from leaves the list.
    const QString id = c->items().first().id();
    // Same rule for a delete: the call throws and the list has still gone from 2 to 1.
    EXPECT_ANY_THROW(await(c->remove(id)));
    EXPECT_EQ(c->items().size(), 1);
    b.sql(QStringLiteral("GRANT DELETE, UPDATE (is_read) ON public.notifications TO authenticated"));
}

TEST_F(NotificationControllerTest, SecurityNoticeChecksTheSession)
{
    // A security row from before the start, to update and delete.
    insert(QStringLiteral("security"), QStringLiteral(R"({"action":"session_check"})"), 60);
    // Guarded, because the controller is deleted with its session near the end of this test; the
    // pointer then turns null, which is what the last check waits for.
    const QPointer<NotificationController> c = started();
    // The order matters: the update needs a security row in place, and the delete removes such
    // rows afterwards. $1 is the customer's id in each statement.
    const struct
    {
        const char *what;
        const char *sql;
    } others[] = {
        {"another action", "INSERT INTO public.notifications (user_id, type, data) VALUES ($1, 'security', "
                           "'{\"action\":\"other\"}')"},
        {"another type", "INSERT INTO public.notifications (user_id, type, data) VALUES ($1, 'general', "
                         "'{\"action\":\"session_check\"}')"},
        {"update of a security row", "UPDATE public.notifications SET is_read = true WHERE user_id = $1 AND "
                                     "type = 'security'"},
        {"delete of a security row",
         "DELETE FROM public.notifications WHERE user_id = $1 AND type = 'security'"},
    };
    for (const auto &o : others) {
        SCOPED_TRACE(o.what);
        sent.clear();
        b.sql(QString::fromLatin1(o.sql), {customer.id});
        // The reload shows that the change has arrived and been handled; before it, the absence of
        // a token call would mean nothing. The 200 ms leave room for a late one.
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return count(QStringLiteral("GET /rest/v1/notifications")) >= 1; }, 5000));
        QTest::qWait(200);
        EXPECT_EQ(count(QStringLiteral("POST /auth/v1/token")), 0) << "no session check";
        EXPECT_EQ(router.currentRoute(), QStringLiteral("/customer/home"));
    }

    // A good session: refreshed, nothing else.
    sent.clear();
    // Type and action both match this time. One POST to the token path is the session being
    // refreshed, and the short wait after it would reveal a sign-out that followed.
    insert(QStringLiteral("security"), QStringLiteral(R"({"action":"session_check"})"));
    ASSERT_TRUE(
        testsupport::waitFor([&] { return count(QStringLiteral("POST /auth/v1/token")) == 1; }, 5000));
    QTest::qWait(200);
    EXPECT_TRUE(client->auth().currentSession());
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/customer/home"));
    // The notice is also an ordinary change of the table, so the list is read again as well.
    EXPECT_GE(count(QStringLiteral("GET /rest/v1/notifications")), 1);

    // A revoked one: signed out to the username screen.
    ASSERT_TRUE(testsupport::waitFor([&] { return joined(c); }, 5000));
    // Revoked before the notice goes out, so the refresh it causes is refused. The channel has to
    // be joined by now for the notice to arrive live.
    b.sql(QStringLiteral("UPDATE auth.sessions SET revoked_at = now() WHERE user_id = $1"), {customer.id});
    insert(QStringLiteral("security"), QStringLiteral(R"({"action":"session_check"})"));
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return router.currentRoute() == QStringLiteral("/auth/username"); }, 5000));
    EXPECT_FALSE(client->auth().currentSession());
    EXPECT_TRUE(testsupport::waitFor([&] { return !c; }, 3000)) << "gone with its session";
}

TEST_F(NotificationControllerTest, BackInFrontReplacesTheChannelAndReloads)
{
    NotificationController *c = started();
    // A QPointer, since the old channel may be deleted: data() is then null, and joined(c) has
    // already required a non-null channel, so the comparison still holds.
    QPointer<supabase::RealtimeChannel> first = c->channel();
    // Drops the opening load from the log, so the GET awaited below is the reload.
    sent.clear();
    kit::Lifecycle::instance().setApplicationState(Qt::ApplicationHidden);
    kit::Lifecycle::instance().setApplicationState(Qt::ApplicationActive);
    ASSERT_TRUE(testsupport::waitFor([&] { return joined(c) && c->channel() != first.data(); }, 5000));
    // A joined new channel is not enough: the old one must be gone from the client, or two would
    // listen on the same topic.
    EXPECT_TRUE(testsupport::waitFor([&] { return channels() == 1; }, 5000));
    // The reload and the new channel's join go out side by side: either may land first.
    EXPECT_TRUE(
        testsupport::waitFor([&] { return count(QStringLiteral("GET /rest/v1/notifications")) >= 1; }, 5000));

    // Still live on the new channel.
    insert(QStringLiteral("general"), QStringLiteral("{}"));
    EXPECT_TRUE(testsupport::waitFor([&] { return c->items().size() == 1; }, 5000));
}

TEST_F(NotificationControllerTest, LogoutClosesItAndTheNextUseIsFresh)
{
    QPointer<NotificationController> c = started();
    // Three things end with the logout: the session, the controller made for it and its channel.
    // The last two may take a moment, hence the waits further down.
    await(auth->logout());
    ASSERT_EQ(router.currentRoute(), QStringLiteral("/auth/username"));
    EXPECT_FALSE(auth->session());
    EXPECT_TRUE(testsupport::waitFor([&] { return !c; }, 3000));
    EXPECT_TRUE(testsupport::waitFor([&] { return channels() == 0; }, 5000));

    await(client->auth().setSession(shop.refreshToken));
    // Stored before the controller is asked for, so its opening load can find it. One row, and the
    // shop's, shows that nothing of the customer's list was carried over.
    b.sql(QStringLiteral("INSERT INTO public.notifications (user_id, title) VALUES ($1, 'for the shop')"),
          {shop.id});
    NotificationController *next = Session::of(auth->session()).notifications();
    ASSERT_TRUE(testsupport::waitFor([&] { return next->items().size() == 1; }, 5000));
    EXPECT_EQ(next->items().first().title(), QStringLiteral("for the shop"));
}

// A notice of an order the gateway refuses to read: the tap says so and opens the orders list, as
// for an order not found; readable again, the same tap opens the order.
TEST_F(NotificationControllerTest, ATappedOrderThatCannotBeReadIsSaid)
{
    // Archived: no list of the customer holds it, so the tap reads it.
    const QString orderId =
        b.sql(QStringLiteral("INSERT INTO public.orders (shop_id, customer_id, status, total, "
                             "is_archived) VALUES ($1, $2, 'completed', 50, true) "
                             "RETURNING id::text AS id"),
              {shop.id, customer.id})
            .at(0)
            .toObject()
            .value(QStringLiteral("id"))
            .toString();
    // The notice gives the order's id and no route, so order_id has to be enough to lead to the
    // order.
    insert(QStringLiteral("order_status"), QStringLiteral(R"({"order_id": "%1"})").arg(orderId));
    testsupport::TestEnvironment::Bars bars;
    testsupport::TestEnvironment::recordBars(&bars, true);
    // Replaces the two pages of SetUp. The notifications page is the real one from the route
    // table, as the test clicks a card on it.
    router.setPages({standIn(QStringLiteral("/auth/username")), standIn(QStringLiteral("/customer/home")),
                     standIn(QStringLiteral("/customer/orders")), standIn(QStringLiteral("/order/details")),
                     AppPages::page(*AppPages::route(QStringLiteral("/notifications")))});
    // The view gets a size and is shown so that the list lays out its rows and a click can land on
    // one.
    router.view()->resize(480, 800);
    router.view()->show();
    NotificationController *c = started();
    ASSERT_EQ(c->items().size(), 1);
    struct Row
    {
        const char *name;
        const char *sql;
        const char *route;
        int errors;
    };
    // The order matters: the second row grants back the right that the first takes away.
    const Row rows[] = {
        {"refused", "REVOKE SELECT ON public.orders FROM authenticated", "/customer/orders", 1},
        {"readable again", "GRANT SELECT ON public.orders TO authenticated", "/order/details", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        b.sql(QString::fromLatin1(row.sql));
        open(QStringLiteral("/notifications"));
        auto *screen = qobject_cast<NotificationsScreen *>(router.currentScreen());
        ASSERT_NE(screen, nullptr);
        NotificationCard *card = nullptr;
        // The first row may not be built yet when the screen is current; the cast then yields null
        // and the wait goes on. The assignment inside the lambda keeps the card for the click.
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return (card = qobject_cast<NotificationCard *>(screen->list()->rowWidget(0))); }, 3000));
        // Leaves the messages caused by this tap, not those of the opening or of the pass before.
        bars.clear();
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return router.currentRoute() == QString::fromLatin1(row.route); }, 5000))
            << router.currentRoute().toStdString();
        servicetest::settle(client.get());
        // An error bar adds 1 and another kind 0, as the comparison is a bool. The refused read
        // must give one error, the allowed one none.
        int errors = 0;
        for (const auto &bar : bars)
            errors += bar.first == AppSnackbar::Kind::Error;
        EXPECT_EQ(errors, row.errors);
        if (row.errors)
            EXPECT_EQ(bars.last().second, QStringLiteral("حدث خطأ، حاول مرة أخرى"));
    }
}

} // namespace

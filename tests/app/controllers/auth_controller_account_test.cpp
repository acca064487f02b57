// The signed-in side of the account controller: logout (single entry, offline, after a session
// ended elsewhere), the ban refresh, the language switch and the account operations.
#include "auth_controller_fixture.h"

#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"

#include "presentation/errors/friendly_error.h"

#include "kit/ui_locale.h"

#include "app_harness.h"
#include "supabase/auth.h"

#include <QSettings>
#include <QTest>

using servicetest::await;
using testsupport::TestUser;

namespace authtest {
namespace {

// Starts a logout nobody waits for yet; its end is read from `done`.
QCoro::Task<> logoutInto(AuthController *controller, bool *done)
{
    // A QCoro task starts running when it is called and goes on after the returned Task is
    // dropped. The flag is written through a pointer at the end, so it has to outlive the logout.
    co_await controller->logout();
    *done = true;
}

TEST_F(AuthControllerTest, LogoutRunsOnceAndLeavesNothingBehind)
{
    const TestUser user = backend.createUser(QStringLiteral("shop"), QStringLiteral("leaving_shop"), kPin,
                                             QStringLiteral("leaving@korvani.test"));
    backend.sql(QStringLiteral("UPDATE public.users SET terms_accepted_at = now() WHERE id = $1"), {user.id});
    // Gives the shop a staff PIN different from kPin. Signing in with it below is what puts the
    // controller in staff mode, so the logout has that state to clear as well.
    backend.sql(
        QStringLiteral("UPDATE private.user_secrets SET staff_pin_hash = private.hash_secret('654321') "
                       "WHERE user_id = $1"),
        {user.id});
    signIn(user, QStringLiteral("654321"));
    EXPECT_TRUE(controller->staffMode());
    // Staff mode is also kept in the settings, beyond the controller's own flag.
    EXPECT_TRUE(QSettings().value(QStringLiteral("session_is_staff")).toBool());
    ASSERT_EQ(route(), QStringLiteral("/shop/dashboard"));
    ASSERT_TRUE(controller->session());
    // QPointer turns null when its object is destroyed, so these pointers can show after the
    // logout that the session's controllers are gone.
    QPointer<CustomerController> customer = controller->session()->customer();
    // Planted by hand so that the logout meets a PIN left over from a sign-in step.
    controller->pendingPin = kPin;
    QPointer<ShopController> shop = controller->session()->findChild<ShopController *>();
    // Without this check, a shop controller that was never found would pass the later test for its
    // destruction.
    ASSERT_TRUE(shop);

    // Two logouts at once: the second returns at once, and the sign-out event of the first
    // starts no third.
    bool first = false;
    bool second = false;
    logoutInto(controller, &first);
    logoutInto(controller, &second);
    // No event loop has run since the call, so the second logout must have returned without
    // suspending. The first is still under way, as loggingOut shows.
    EXPECT_TRUE(second);
    EXPECT_TRUE(controller->loggingOut);
    ASSERT_TRUE(waitFor([&] { return first; }));
    // Leaves time for a late sign-out event to be handled before counting; a further logout would
    // otherwise start unseen after the checks.
    QTest::qWait(20);
    // A single visit to the username screen and a single logout request show that the three
    // possible triggers led to one run.
    EXPECT_EQ(entered(QStringLiteral("/auth/username")), 1);
    EXPECT_EQ(requests(QStringLiteral("/auth/v1/logout")), 1);
    EXPECT_FALSE(shop);
    EXPECT_FALSE(customer);
    expectSignedOut();
}

TEST_F(AuthControllerTest, LogoutCompletesOffline)
{
    // A session kept for a backend that cannot be reached.
    start(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("00000000-0000-0000-0000-000000000001"));
    // The profile cannot be loaded from an unreachable backend, so the signed-in state is built by
    // hand.
    controller->currentUser =
        UserModel::fromMap({{QStringLiteral("id"), QStringLiteral("00000000-0000-0000-0000-000000000001")},
                            {QStringLiteral("username"), QStringLiteral("far_away")},
                            {QStringLiteral("role"), QStringLiteral("customer")},
                            {QStringLiteral("name"), QStringLiteral("Far")},
                            {QStringLiteral("created_at"), QStringLiteral("2025-01-01T10:00:00Z")}});
    // These leftovers, with the stored username below, give the logout something to clear in
    // memory and in secure storage.
    controller->pendingUsername = QStringLiteral("far_away");
    controller->staffMode = true;
    secure->items.insert(QStringLiteral("auth_username"), QStringLiteral("far_away"));
    ASSERT_TRUE(controller->session());
    QPointer<CustomerController> customer = controller->session()->customer();
    // The client must really hold a session, or the logout would have no server call to fail.
    ASSERT_TRUE(client->auth().currentSession());

    // The await has to end although the server cannot answer: a network failure must not keep the
    // user signed in on this device.
    await(controller->logout());
    EXPECT_EQ(entered(QStringLiteral("/auth/username")), 1);
    expectSignedOut();
    // Waits because the session's objects may be destroyed only after the logout has returned.
    EXPECT_TRUE(waitFor([&] { return !customer; }));
}

TEST_F(AuthControllerTest, SessionEndedElsewhereLogsOutOnce)
{
    const TestUser user = backend.createUser(QStringLiteral("customer"), QStringLiteral("ended_user"), kPin,
                                             QStringLiteral("ended@korvani.test"));
    backend.sql(QStringLiteral("UPDATE public.users SET terms_accepted_at = now() WHERE id = $1"), {user.id});
    signIn(user);
    ASSERT_EQ(route(), QStringLiteral("/customer/home"));

    // The client drops the session by itself (as when the server refuses its refresh).
    await(client->auth().signOut());
    // The sign-out above went to the client and not through the controller, so the move to the
    // username screen has to come from the controller reacting to the event. The reaction is
    // asynchronous, hence the wait.
    ASSERT_TRUE(waitFor([this] { return route() == QStringLiteral("/auth/username"); }));
    QTest::qWait(20);
    EXPECT_EQ(entered(QStringLiteral("/auth/username")), 1);
    expectSignedOut();

    // Signed out already: another sign-out event does nothing.
    await(client->auth().signOut());
    // An unwanted second logout would come through the event loop, so the loop has to run before
    // the count means anything.
    QTest::qWait(20);
    EXPECT_EQ(entered(QStringLiteral("/auth/username")), 1);
}

TEST_F(AuthControllerTest, BanRefreshMovesOnlyToAndFromTheBanScreen)
{
    const TestUser user = backend.createUser(QStringLiteral("customer"), QStringLiteral("watched_user"), kPin,
                                             QStringLiteral("watched@korvani.test"));
    backend.sql(QStringLiteral("UPDATE public.users SET terms_accepted_at = now() WHERE id = $1"), {user.id});
    signIn(user);

    // The rows share one user and run in order, so each starts from the ban state the previous one
    // left: "still banned" relies on the two bans before it, and the last row on the lifts.
    // Reordering them changes what they test.
    struct Row
    {
        const char *name;
        QString from;
        QString change; // SQL on the user's row
        QString to;
    };
    const QString ban = QStringLiteral("UPDATE public.users SET is_banned = true, banned_until = now() + "
                                       "interval '1 day' WHERE id = $1");
    const QString lift =
        QStringLiteral("UPDATE public.users SET is_banned = false, banned_until = NULL WHERE id = $1");
    // Changes the name on every use, so a profile that was not read again can be told from a fresh
    // one.
    const QString rename = QStringLiteral("UPDATE public.users SET name = name || '+' WHERE id = $1");
    const Row rows[] = {
        {"ban set on the lock screen", QStringLiteral("/auth/lock"), ban, QStringLiteral("/auth/banned")},
        {"ban set on the home", QStringLiteral("/customer/home"), ban, QStringLiteral("/auth/banned")},
        {"still banned", QStringLiteral("/auth/banned"), rename, QStringLiteral("/auth/banned")},
        {"lifted on the ban screen", QStringLiteral("/auth/banned"), lift, QStringLiteral("/customer/home")},
        {"lifted elsewhere", QStringLiteral("/auth/lock"), lift, QStringLiteral("/auth/lock")},
        {"not banned, other change", QStringLiteral("/auth/lock"), rename, QStringLiteral("/auth/lock")},
    };
    for (const Row &row : rows) {
        // Sets only the starting screen; the ban state comes from the database row.
        openOnly(row.from);
        backend.sql(row.change, {user.id});
        // Read after the change, so the comparison below proves that the refresh fetched the
        // profile even in rows where the screen stays put.
        const QJsonValue name = userColumn(user.id, QStringLiteral("name"));
        await(controller->refreshBanState());
        // A ban moves the user from either starting screen to the ban screen. Lifting it moves
        // only a user who is on that screen; on the lock screen the PIN is still to be entered, so
        // the route holds.
        EXPECT_EQ(route(), row.to) << row.name;
        ASSERT_TRUE(controller->currentUser()) << row.name;
        EXPECT_EQ(controller->currentUser()->name(), name.toString()) << row.name;
    }

    // Signed out: nothing is asked.
    await(controller->logout());
    // Earlier steps made requests of their own, so the check compares two counts and does not
    // expect zero.
    const int before = requests();
    await(controller->refreshBanState());
    EXPECT_EQ(requests(), before);

    // A profile read still running when the user logs out does not sign the user in again. The
    // read is held by a lock on the PIN table until the logout has finished.
    for (const bool language : {false, true}) {
        // Needed in both rounds, since each one ends signed out.
        signIn(user);
        // In PostgreSQL an ACCESS EXCLUSIVE lock blocks plain reads too. There is no COMMIT, so
        // the transaction stays open after this call and a profile read that touches the table has
        // to wait.
        backend.sql(QStringLiteral("BEGIN; LOCK TABLE private.user_secrets IN ACCESS EXCLUSIVE MODE;"));
        // The operation starts here, before the logout, and is kept without being awaited.
        // Awaiting it now would hang on the lock.
        QCoro::Task<> reading =
            language ? controller->setLanguage(QStringLiteral("fr")) : controller->refreshBanState();
        await(controller->logout());
        backend.sql(QStringLiteral("SELECT 1")); // ends the locking transaction
        // The read finishes only now, with the user already signed out. Dropping this await would
        // run the checks before the late result arrives.
        await(std::move(reading));
        // The late profile must be discarded: storing it would bring back a user whose session has
        // ended.
        EXPECT_FALSE(controller->currentUser()) << (language ? "language" : "ban refresh");
        EXPECT_EQ(route(), QStringLiteral("/auth/username"));
    }
}

TEST_F(AuthControllerTest, LanguageSwitchesAndReachesTheProfileOnlyWhenSignedIn)
{
    await(controller->setLanguage(QStringLiteral("fr")));
    EXPECT_EQ(kit::Locale::instance().language(), QStringLiteral("fr"));
    EXPECT_EQ(QSettings().value(QStringLiteral("lang")).toString(), QStringLiteral("fr"));
    // Lets requests still in flight finish first, so that a count of zero is not just a count
    // taken too early.
    servicetest::settle(client.get());
    EXPECT_EQ(requests(), 0);

    const TestUser user = backend.createUser(QStringLiteral("customer"), QStringLiteral("speaking_user"),
                                             kPin, QStringLiteral("speaking@korvani.test"));
    backend.sql(QStringLiteral("UPDATE public.users SET terms_accepted_at = now() WHERE id = $1"), {user.id});
    signIn(user);
    // Switches to a language other than the current one, so the column read below shows a real
    // write.
    await(controller->setLanguage(QStringLiteral("ar")));
    EXPECT_EQ(kit::Locale::instance().language(), QStringLiteral("ar"));
    EXPECT_EQ(userColumn(user.id, QStringLiteral("language")), QStringLiteral("ar"));
    await(controller->setLanguage(QStringLiteral("fr")));
    EXPECT_EQ(userColumn(user.id, QStringLiteral("language")), QStringLiteral("fr"));
    // The profile held in memory has to follow the server's column, not only the interface
    // setting.
    EXPECT_EQ(controller->currentUser()->language(), QStringLiteral("fr"));

    // A refused write is ignored; the interface switches anyway.
    await(controller->setLanguage(QStringLiteral("xx")));
    EXPECT_EQ(kit::Locale::instance().language(), QStringLiteral("fr"));
    // The setting keeps the requested code although the interface reports "fr" and the profile
    // write was refused.
    EXPECT_EQ(QSettings().value(QStringLiteral("lang")).toString(), QStringLiteral("xx"));
    // The failed write raises no message, unlike the refused username change in the account test.
    EXPECT_TRUE(bars.isEmpty());
}

TEST_F(AuthControllerTest, AccountOperations)
{
    const TestUser user = backend.createUser(QStringLiteral("shop"), QStringLiteral("owner_shop"), kPin,
                                             QStringLiteral("owner@korvani.test"));
    backend.sql(QStringLiteral("UPDATE public.users SET terms_accepted_at = now() WHERE id = $1"), {user.id});
    signIn(user);

    // The owner-PIN group answers the refusal and shows nothing; the user stays signed in.
    const std::optional<Failure> refused = await(controller->logoutEverywhere(kWrongPin));
    // An empty optional means success in this group of operations and a value is the failure, the
    // reverse of the calls below that answer true for success.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->refusal, Refusal::PinIncorrect);
    // The caller gets the refusal as a value and decides how to show it, so neither a bar nor the
    // shared error text may appear.
    EXPECT_TRUE(bars.isEmpty());
    EXPECT_EQ(controller->errorText(), QString());
    EXPECT_TRUE(controller->currentUser());
    EXPECT_EQ(route(), QStringLiteral("/shop/dashboard"));
    EXPECT_EQ(await(controller->setEmailNotifications(false)), std::nullopt);
    // The change is visible in the profile in memory as soon as the call has ended.
    EXPECT_FALSE(controller->currentUser()->emailNotifications());

    // Contact details, then the username: kept for the lock screen and the username screen.
    EXPECT_TRUE(await(controller->updateContact(QStringLiteral("Owner B."), QStringLiteral("+22244000009"))));
    EXPECT_EQ(controller->currentUser()->name(), QStringLiteral("Owner B."));
    EXPECT_TRUE(await(controller->changeUsername(QStringLiteral("owner_renamed"), kPin)));
    EXPECT_EQ(controller->currentUser()->username(), QStringLiteral("owner_renamed"));
    // The stored name has to follow the rename, because getLastUsername answers with it and
    // unlocking with a PIN depends on it.
    EXPECT_EQ(secure->items.value(QStringLiteral("auth_username")), QStringLiteral("owner_renamed"));
    EXPECT_EQ(await(controller->getLastUsername()), QStringLiteral("owner_renamed"));
    EXPECT_FALSE(await(controller->changeUsername(QStringLiteral("owner_again"), kPin)));
    // This group reports failure in the other way: the call answers false, and the controller sets
    // its error text and shows one bar.
    EXPECT_FALSE(controller->errorText().isEmpty());
    // Exactly one also confirms that the successful operations before it showed nothing.
    EXPECT_EQ(bars.size(), 1);
    // A refused change must not overwrite the stored name, or the next unlock would use a username
    // the account does not have.
    EXPECT_EQ(secure->items.value(QStringLiteral("auth_username")), QStringLiteral("owner_renamed"));

    // PIN checks and changes; a locked account names the minutes left.
    EXPECT_TRUE(await(controller->verifyCurrentPin(kPin)));
    // From here on 222222 is the account's PIN, so the later attempts give the right one and can
    // fail only because of the lock.
    EXPECT_TRUE(await(controller->changePin(kPin, QStringLiteral("222222"))));
    EXPECT_FALSE(controller->lockedUntil());
    // Locks the account directly on the server. The controller knows nothing of it until its next
    // PIN request is refused.
    backend.sql(QStringLiteral("UPDATE private.user_secrets SET locked_until = now() + interval '5 minutes' "
                               "WHERE user_id = $1"),
                {user.id});
    EXPECT_FALSE(await(controller->changePin(QStringLiteral("222222"), QStringLiteral("333333"))));
    // The refusal has to bring the end of the lock with it; the clock step below is computed from
    // that value.
    ASSERT_TRUE(controller->lockedUntil());
    // Puts the clock 150 seconds before the end of the lock. That is 2.5 minutes, and the text
    // expected below says 3, so a started minute counts as a whole one.
    clock.setNow(controller->lockedUntil()->addSecs(-150));
    EXPECT_FALSE(await(controller->changePin(QStringLiteral("222222"), QStringLiteral("333333"))));
    EXPECT_EQ(controller->errorText(), lockoutText(3));
    // The loading flag has to be released after a refusal too, or the interface would keep
    // waiting.
    EXPECT_FALSE(controller->isLoading());
}

TEST_F(AuthControllerTest, UnlockWithoutAKeptUsernameAsksNothing)
{
    // Nothing is stored yet, so there is no account to check the PIN against: the call answers
    // false without a request and the lock screen stays.
    EXPECT_FALSE(await(controller->unlockWithPin(kPin)));
    EXPECT_EQ(requests(), 0);
    EXPECT_EQ(route(), QStringLiteral("/auth/lock"));

    // A wrong PIN shows the server's message and stays on the lock screen.
    const TestUser user = backend.createUser(QStringLiteral("customer"), QStringLiteral("locking_user"), kPin,
                                             QStringLiteral("locking@korvani.test"));
    // Stored by hand in place of a sign-in, so the unlock finds a username and really asks the
    // server.
    secure->items.insert(QStringLiteral("auth_username"), user.username);
    EXPECT_FALSE(await(controller->unlockWithPin(kWrongPin)));
    // Compares with the text built from the same refusal, so the check holds in whichever language
    // is active.
    EXPECT_EQ(controller->errorText(), friendlyError(Failure::refused(Refusal::PinIncorrect)));
    EXPECT_EQ(route(), QStringLiteral("/auth/lock"));
    EXPECT_FALSE(controller->isLoading());
}

} // namespace
} // namespace authtest

// The app lock after 30 minutes away, the presence timer and the secure username entry, all on
// the kit's manual clock.
#include "services_test_support.h"
#include "wait.h"

#include "data/services/auth_service.h"
#include "data/services/presence_service.h"
#include "presentation/controllers/auth/lock_service.h"

#include "data/backend/supabase_service.h"
#include "kit/clock.h"
#include "kit/lifecycle.h"
#include "kit/registry.h"
#include "kit/router.h"

#include <QJsonDocument>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using servicetest::await;

namespace {

// Counts the recorded PATCHes to the users table whose body names last_seen and passes over other
// traffic of the client. The list belongs to the scripted server, which stays when the client is
// recreated, so the number only grows within a test and the checks compare running totals.
int presenceWrites(const testsupport::ScriptedServer &server)
{
    int writes = 0;
    for (const auto &request : server.requests)
        if (request.method == "PATCH" && request.path() == "/rest/v1/users" &&
            request.body.contains("last_seen"))
            ++writes;
    return writes;
}

// Verification with scripted answers. The fixture shares it with the lock service, so a test can
// change a field between two calls and read back what the service passed in.
class FakeVerification : public platform::UserVerification
{
public:
    QCoro::Task<bool> isDeviceSupported() override { co_return supported; }
    QCoro::Task<bool> canCheckBiometrics() override { co_return true; }
    QCoro::Task<QStringList> enrolledBiometrics() override { co_return enrolled; }
    QCoro::Task<bool> authenticate(QString reason, platform::VerificationOptions options) override
    {
        // The arguments are recorded before the throw, so a failing call still leaves its reason
        // and options behind.
        lastReason = reason;
        lastOptions = options;
        if (throwing)
            throw platform::PlatformException(QStringLiteral("NotAvailable"));
        co_return answer;
    }

    bool supported = true;
    QStringList enrolled{QStringLiteral("fingerprint")};
    bool throwing = false;
    bool answer = true;
    QString lastReason;
    platform::VerificationOptions lastOptions{false, false, false, true};
};

// Members are built in declaration order: the manual clock is in place before the lifecycle,
// router and lock service exist, and the lock service, declared last, goes before the objects it
// was built from.
class LockServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend.answerAll(204);
        backend.start(QStringLiteral("user-1"));
        const auto page = [](const QString &name) {
            return kit::RoutePage{name, [](const QVariant &) { return new QWidget; }, {}, {}};
        };
        // Blank widgets will do as pages, since the tests look only at route names and at the
        // stack.
        router.setPages({page(QStringLiteral("/home")), page(LockService::lockRoute)});
        router.offAllNamed(QStringLiteral("/home"));
        // Has to follow backend.start(), which installs the client taken here.
        lock.start(&SupabaseService::instance().client());
    }

    // Away for `away`, then back.
    void leaveFor(std::chrono::milliseconds away)
    {
        // The clock moves between the two state changes, so the pause carries the earlier time and
        // the return sees the whole absence. No real time passes.
        lifecycle.setApplicationState(Qt::ApplicationHidden);
        clock.advance(away);
        lifecycle.setApplicationState(Qt::ApplicationActive);
    }

    // Counts over the whole stack: a second lock screen pushed over the first would show as 2,
    // while currentRoute() would look the same.
    int lockScreens() const { return int(router.stack().count(LockService::lockRoute)); }

    kit::ManualClock clock;
    kit::ScopedClock scoped{&clock};
    servicetest::ScriptedBackend backend;
    kit::Lifecycle lifecycle;
    kit::Registry registry;
    kit::Router router{registry};
    std::shared_ptr<servicetest::MemorySecureStore> store =
        std::make_shared<servicetest::MemorySecureStore>();
    std::shared_ptr<FakeVerification> verification = std::make_shared<FakeVerification>();
    LockService lock{lifecycle, router, store, verification};
};

TEST_F(LockServiceTest, LocksOnceAfterThirtyMinutesAway)
{
    // One second short of the limit does not lock; exactly 30 minutes, below, does. The limit is
    // inclusive.
    leaveFor(29min + 59s);
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/home"));
    EXPECT_FALSE(lock.isLocking());

    leaveFor(30min);
    EXPECT_EQ(router.currentRoute(), LockService::lockRoute);
    EXPECT_TRUE(lock.isLocking());

    // Away again while the lock screen is up: still one.
    leaveFor(1h);
    EXPECT_EQ(lockScreens(), 1);

    // Unlocked: the lock screen leaves, the next long absence locks again.
    ASSERT_TRUE(router.back());
    // The ASSERT before this matters: with the old lock screen still on the stack, the count of 1
    // below would hold even if no new one had opened.
    EXPECT_FALSE(lock.isLocking());
    leaveFor(45min);
    EXPECT_EQ(lockScreens(), 1);
}

TEST_F(LockServiceTest, NoLockWhenSignedOutOrAlreadyLocked)
{
    // Started without a user, the new client has no stored session, so an hour away leaves the
    // home page up.
    backend.start();
    leaveFor(1h);
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/home"));

    // Start-up opened the lock screen itself.
    backend.start(QStringLiteral("user-1"));
    router.toNamed(LockService::lockRoute);
    leaveFor(1h);
    EXPECT_EQ(lockScreens(), 1);
    // The test pushed this lock screen, not the service. isLocking() speaks only of a lock the
    // service opened, so it stays false although the route is on the stack.
    EXPECT_FALSE(lock.isLocking());
}

// Calls the lifecycle callback directly, which lets the test give sequences such as two returns or
// two pauses in a row.
TEST_F(LockServiceTest, OnlyAPauseStartsTheAbsence)
{
    // A return without a pause before it, then a pause reported twice keeps the later time.
    lock.didChangeAppLifecycleState(kit::Lifecycle::State::Foreground);
    // An hour between two returns is no absence: with no pause recorded there is no time to
    // measure from.
    clock.advance(1h);
    lock.didChangeAppLifecycleState(kit::Lifecycle::State::Foreground);
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/home"));

    lock.didChangeAppLifecycleState(kit::Lifecycle::State::Background);
    clock.advance(10min);
    // The second pause replaces the first. From the first one the return comes after 10 + 25 = 35
    // minutes and would lock; from the second it is 25 minutes and does not.
    lock.didChangeAppLifecycleState(kit::Lifecycle::State::Background);
    clock.advance(25min);
    lock.didChangeAppLifecycleState(kit::Lifecycle::State::Foreground);
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/home"));
}

TEST_F(LockServiceTest, UsernameEntryAndUserVerification)
{
    await(lock.saveUsername(QStringLiteral("amina")));
    EXPECT_EQ(store->items.value(LockService::usernameKey), QStringLiteral("amina"));
    EXPECT_EQ(await(lock.savedUsername()), QStringLiteral("amina"));
    await(lock.clearUsername());
    EXPECT_EQ(await(lock.savedUsername()), std::nullopt);

    // From here each store operation throws. Saving and clearing swallow the failure, and reading
    // gives nullopt, the same answer as for an empty store, so callers cannot tell the two apart.
    store->failing = true;
    EXPECT_NO_THROW(await(lock.saveUsername(QStringLiteral("amina"))));
    EXPECT_NO_THROW(await(lock.clearUsername()));
    EXPECT_EQ(await(lock.savedUsername()), std::nullopt);

    EXPECT_TRUE(await(lock.canUseBiometrics()));
    // Device support stays true; an empty list of enrolled biometrics alone is enough for a no.
    verification->enrolled.clear();
    EXPECT_FALSE(await(lock.canUseBiometrics()));

    EXPECT_TRUE(await(lock.authenticate(QStringLiteral("Unlock Korvani"))));
    EXPECT_EQ(verification->lastReason, QStringLiteral("Unlock Korvani"));
    EXPECT_TRUE(verification->lastOptions.useErrorDialogs);
    EXPECT_TRUE(verification->lastOptions.stickyAuth);
    EXPECT_TRUE(verification->lastOptions.sensitiveTransaction);
    EXPECT_FALSE(verification->lastOptions.biometricOnly);
    // A PlatformException from the platform comes back as a plain false, like a refused
    // verification.
    verification->throwing = true;
    EXPECT_FALSE(await(lock.authenticate(QStringLiteral("Unlock Korvani"))));
}

TEST(PresenceService, OneTimerStampsEveryMinuteInUtc)
{
    kit::ManualClock clock;
    kit::ScopedClock scoped(&clock);
    servicetest::ScriptedBackend backend;
    backend.answerAll(204);
    backend.start(QStringLiteral("user-1"));
    // Taken after the backend is up, so timers the client may hold are part of the baseline and
    // the difference is the presence timer alone.
    const int timersBefore = clock.activeTimerCount();

    AuthService auth(SupabaseService::instance());
    PresenceService presence(auth);
    presence.start();
    presence.start();
    EXPECT_EQ(clock.activeTimerCount(), timersBefore + 1);
    // The first stamp comes from start() itself, with the clock not yet moved. The request still
    // travels in real time, hence the bounded wait.
    ASSERT_TRUE(testsupport::waitFor([&] { return presenceWrites(backend.server) == 1; }, 5000));

    const testsupport::RecordedRequest first = backend.server.requests.last();
    EXPECT_EQ(first.query(), "id=eq.user-1");
    const QString stamp =
        QJsonDocument::fromJson(first.body).object().value(QStringLiteral("last_seen")).toString();
    // Checked apart from the value: QDateTime compares instants, so a stamp written with another
    // offset would pass the next comparison.
    EXPECT_TRUE(stamp.endsWith(QLatin1Char('Z'))) << stamp.toStdString();
    EXPECT_EQ(QDateTime::fromString(stamp, Qt::ISODateWithMs), clock.now().toUTC());

    clock.advance(59s);
    // 59 s after the start no second write may come; the one second added next completes the
    // minute and brings it.
    EXPECT_FALSE(QTest::qWaitFor([&] { return presenceWrites(backend.server) > 1; }, 100));
    clock.advance(1s);
    ASSERT_TRUE(testsupport::waitFor([&] { return presenceWrites(backend.server) == 2; }, 5000));
    clock.advance(60s);
    ASSERT_TRUE(testsupport::waitFor([&] { return presenceWrites(backend.server) == 3; }, 5000));

    // Signed out: the ticks go on and write nothing.
    backend.start();
    clock.advance(120s);
    // Runs the event loop for a moment, so that a write wrongly sent by the two ticks would be
    // recorded before the count is read.
    QTest::qWait(50);
    EXPECT_EQ(presenceWrites(backend.server), 3);
}

// Every return to the foreground stamps presence, whether or not the lock follows; going away does
// not.
TEST(PresenceService, EveryReturnStamps)
{
    kit::ManualClock clock;
    kit::ScopedClock scoped(&clock);
    servicetest::ScriptedBackend backend;
    backend.answerAll(204);
    backend.start(QStringLiteral("user-1"));
    // Declared before the presence service, which is given its address, so it outlives the
    // service.
    kit::Lifecycle lifecycle;
    AuthService auth(SupabaseService::instance());
    PresenceService presence(auth, &lifecycle);
    presence.start();
    ASSERT_TRUE(testsupport::waitFor([&] { return presenceWrites(backend.server) == 1; }, 5000));
    // Short absences, within the first minute: the timer does not stamp meanwhile.
    for (const auto away : {10s, 20s, 25s}) {
        lifecycle.setApplicationState(Qt::ApplicationHidden);
        clock.advance(away);
        lifecycle.setApplicationState(Qt::ApplicationActive);
    }
    // Waiting for at least 4 lets the late requests arrive; the exact check after a short pause
    // then catches any surplus write. The absences add up to 10 + 20 + 25 = 55 s, short of the
    // first tick.
    EXPECT_TRUE(testsupport::waitFor([&] { return presenceWrites(backend.server) >= 4; }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(presenceWrites(backend.server), 4) << "the start and three returns";
}

} // namespace

// The session store over the secure store, and the e-mail code cooldown over the preferences.
#include "services_test_support.h"

#include "core/services/otp_cooldown.h"
#include "data/backend/secure_local_storage.h"

#include "kit/clock.h"

#include "supabase/auth.h"

#include <QSettings>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using servicetest::await;

namespace {

const QString kKey = QStringLiteral("sb-korvani-auth-token");

// The preferences come first, so that each plain QSettings() here opens the test's own folder. The
// tests keep a hold on the secure store and look at its items directly, past the storage under
// test.
class SecureLocalStorageTest : public ::testing::Test
{
protected:
    servicetest::ScopedPreferences preferences;
    std::shared_ptr<servicetest::MemorySecureStore> secure =
        std::make_shared<servicetest::MemorySecureStore>();
    SecureLocalStorage storage{kKey, secure};
};

// The key is built from the first label of the backend's host, here "korvani". Were it to differ
// from the client's own default, a session stored under the default name would not be found.
TEST_F(SecureLocalStorageTest, KeyIsTheClientsDefault)
{
    const auto store = SecureLocalStorage::forBackend(QUrl(QStringLiteral("https://korvani.supabase.co")));
    EXPECT_EQ(store->persistSessionKey(), kKey);
}

TEST_F(SecureLocalStorageTest, MovesAPlainSessionOnce)
{
    const QString old = servicetest::sessionJson(QStringLiteral("user-1"));
    QSettings().setValue(kKey, old);
    // Initializing copies the plain session into the secure store and removes it from the
    // preferences, so one copy is left.
    await(storage.initialize());
    EXPECT_EQ(secure->items.value(kKey), old);
    EXPECT_FALSE(QSettings().contains(kKey));
    EXPECT_TRUE(await(storage.hasAccessToken()));
    EXPECT_EQ(await(storage.accessToken()), old);

    // A newer session in the secure store is never replaced by a plain one.
    QSettings().setValue(kKey, QStringLiteral("stale"));
    await(storage.initialize());
    EXPECT_EQ(secure->items.value(kKey), old);
    // The plain entry is left alone here: it is removed only when it has been moved.
    EXPECT_TRUE(QSettings().contains(kKey));
}

TEST_F(SecureLocalStorageTest, TheClientRestoresAMovedSessionAndLogoutRemovesIt)
{
    QSettings().setValue(kKey, servicetest::sessionJson(QStringLiteral("user-1")));
    testsupport::ScriptedServer server;
    server.handler = [](const testsupport::RecordedRequest &) {
        return testsupport::ScriptedResponse::json(204, {});
    };
    // A second storage over the same secure store, because the client options take a shared
    // pointer. What the client reads and removes is therefore visible in `secure`.
    auto shared = std::make_shared<SecureLocalStorage>(kKey, secure);
    supabase::ClientOptions options;
    options.auth.autoRefreshToken = false;
    options.auth.localStorage = shared;
    options.auth.storageKey = kKey;
    supabase::Client client(server.url(), QStringLiteral("sb_publishable_test"), options);
    await(client.initialize());
    // ASSERT, since the next line dereferences the session.
    ASSERT_TRUE(client.auth().currentSession());
    EXPECT_EQ(client.auth().currentSession()->user.id, QStringLiteral("user-1"));

    await(client.auth().signOut());
    EXPECT_FALSE(secure->items.contains(kKey));
    EXPECT_FALSE(QSettings().contains(kKey));
}

TEST_F(SecureLocalStorageTest, FailuresNeverFallBackToPlainPreferences)
{
    QSettings().setValue(kKey, QStringLiteral("old"));
    secure->failing = true;
    // A failed move at start-up is swallowed, so the application still starts, while a failed save
    // below reaches the caller.
    EXPECT_NO_THROW(await(storage.initialize()));
    EXPECT_TRUE(QSettings().contains(kKey)); // left where it was, not lost

    QSettings().remove(kKey);
    EXPECT_THROW(await(storage.persistSession(QStringLiteral("new"))), platform::PlatformException);
    EXPECT_FALSE(QSettings().contains(kKey));

    // No secure store installed at all: nothing is kept anywhere.
    platform::install<platform::SecureStore>(nullptr);
    // Built without a store of its own, after the installed one has been removed.
    SecureLocalStorage orphan(kKey);
    EXPECT_THROW(await(orphan.persistSession(QStringLiteral("new"))), platform::PlatformException);
    EXPECT_NO_THROW(await(orphan.initialize()));
    EXPECT_FALSE(QSettings().contains(kKey));
}

TEST(OtpCooldown, CountsFromTheStoredDeadline)
{
    servicetest::ScopedPreferences preferences;
    kit::ManualClock clock;
    {
        kit::ScopedClock scoped(&clock);
        EXPECT_EQ(await(OtpCooldown::remaining(QStringLiteral("verify_u1"))), 0);
        await(OtpCooldown::start(QStringLiteral("verify_u1"), 60));
        // The deadline is kept as absolute milliseconds since the epoch, so 60 s is stored as now
        // + 60000 and needs no running timer.
        EXPECT_EQ(QSettings().value(QStringLiteral("otp_deadline_verify_u1")).toLongLong(),
                  clock.now().toMSecsSinceEpoch() + 60000);
        EXPECT_EQ(await(OtpCooldown::remaining(QStringLiteral("verify_u1"))), 60);
        // One millisecond is left and is rounded up to 1 s; 0 appears only once the deadline is
        // reached, so a caller never sees 0 too early.
        clock.advance(59999ms);
        EXPECT_EQ(await(OtpCooldown::remaining(QStringLiteral("verify_u1"))), 1);
        clock.advance(1ms);
        EXPECT_EQ(await(OtpCooldown::remaining(QStringLiteral("verify_u1"))), 0);
        // Five seconds past the deadline the answer is still 0, not a negative number.
        clock.advance(5s);
        EXPECT_EQ(await(OtpCooldown::remaining(QStringLiteral("verify_u1"))), 0);
        // Each key has its own deadline: the wait of one does not show under another.
        EXPECT_EQ(await(OtpCooldown::remaining(QStringLiteral("reset_amina"))), 0);
    }
    // A restart: a new clock 20 s after the start of a 45 s wait still finds 25 s.
    kit::ManualClock later(clock.now());
    kit::ScopedClock scoped(&later);
    await(OtpCooldown::start(QStringLiteral("reset_amina"), 45));
    // Only the preferences link the two clocks: 45 - 20 = 25 s left, worked out from the stored
    // deadline.
    kit::ManualClock restarted(later.now().addSecs(20));
    kit::ScopedClock again(&restarted);
    EXPECT_EQ(await(OtpCooldown::remaining(QStringLiteral("reset_amina"))), 25);
}

} // namespace

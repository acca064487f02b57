// The countdown both code screens show before another code may be asked for: its start, the kept
// deadline a screen opened again goes on with, and its ticks on the manual clock.
#include "services_test_support.h"

#include "presentation/controllers/common/resend_countdown.h"

#include "core/services/otp_cooldown.h"

#include "kit/clock.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <optional>

using namespace std::chrono_literals;
using servicetest::await;

namespace {

const QString kCountdownKey = QStringLiteral("reset_amina");

// Counts down to 0 one second at a time; the seconds shown after each tick.
QList<int> ticksToZero(kit::ManualClock &clock, const ResendCountdown &countdown)
{
    QList<int> shown;
    for (int i = 0; i < 120 && countdown.isRunning(); ++i) {
        clock.advance(1s);
        shown.append(countdown.seconds());
    }
    return shown;
}

TEST(ResendCountdown, StartsKeepsItsDeadlineAndTicksToZero)
{
    servicetest::ScopedPreferences preferences;
    kit::ManualClock clock;
    kit::ScopedClock scoped(&clock);
    ResendCountdown countdown;
    int changes = 0;
    QObject::connect(&countdown, &ResendCountdown::changed, [&] { ++changes; });

    await(countdown.start(kCountdownKey, 3));
    EXPECT_TRUE(countdown.isRunning());
    EXPECT_EQ(countdown.seconds(), 3);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(QSettings().value(OtpCooldown::preferenceKey(kCountdownKey)).toLongLong(),
              clock.now().toMSecsSinceEpoch() + 3000);
    EXPECT_EQ(ticksToZero(clock, countdown), QList<int>({2, 1, 0}));
    EXPECT_EQ(changes, 4);
    // Stopped at 0: time going on changes nothing.
    clock.advance(10s);
    EXPECT_EQ(changes, 4);

    // Asked again while running (a rate limit's wait): the count starts over from the new wait.
    await(countdown.start(kCountdownKey, 5));
    clock.advance(2s);
    await(countdown.start(kCountdownKey, 4));
    EXPECT_EQ(countdown.seconds(), 4);
    EXPECT_EQ(ticksToZero(clock, countdown), QList<int>({3, 2, 1, 0}));
}

// A screen opened again (or the app started again) goes on with the kept wait, rounded up.
TEST(ResendCountdown, ResumesWhatIsLeftOfTheKeptWait)
{
    struct Row
    {
        const char *name;
        std::optional<int> kept; // the wait started before, in seconds
        std::chrono::milliseconds passed;
        bool waiting;
        QList<int> shown; // the seconds at resuming, then after each tick
    };
    const QList<Row> rows = {
        {"nothing kept", std::nullopt, 0ms, false, {0}},
        {"the whole wait left", 3, 0ms, true, {3, 2, 1, 0}},
        {"part of it passed", 3, 1500ms, true, {2, 1, 0}},
        {"one millisecond left", 3, 2999ms, true, {1, 0}},
        {"all of it passed", 3, 3000ms, false, {0}},
    };
    for (const Row &row : rows) {
        servicetest::ScopedPreferences preferences;
        kit::ManualClock clock;
        kit::ScopedClock scoped(&clock);
        if (row.kept)
            await(OtpCooldown::start(kCountdownKey, *row.kept));
        clock.advance(row.passed);
        ResendCountdown countdown;
        EXPECT_EQ(await(countdown.resume(kCountdownKey)), row.waiting) << row.name;
        QList<int> shown{countdown.seconds()};
        shown += ticksToZero(clock, countdown);
        EXPECT_EQ(shown, row.shown) << row.name;
        EXPECT_FALSE(countdown.isRunning()) << row.name;
    }
}

} // namespace

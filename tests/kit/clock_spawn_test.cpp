/*
 * Checks timers and coroutines whose progress is driven by hand. A manual clock moves only when a
 * test advances it, and a completer releases its waiters when a test completes it, so results are
 * read right after the call that should cause them, with no event loop run in between. The lambda
 * coroutines are kept in named locals because a coroutine reads its captures through the closure,
 * which must outlive it.
 */
#include "kit/clock.h"
#include "kit/completer.h"
#include "kit/spawn.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

TEST(ManualClock, TimersFireInDueOrderOnlyWhenMoved)
{
    kit::ManualClock clock;
    const QDateTime start = clock.now();
    QObject owner;
    QStringList fired;

    kit::ClockTimer *repeating = clock.createTimer(&owner);
    QObject::connect(repeating, &kit::ClockTimer::timeout,
                     [&] { fired << "tick@" + QString::number(clock.steadyMs()); });
    repeating->start(1000ms);
    clock.singleShot(1500ms, &owner, [&] { fired << "once@" + QString::number(clock.steadyMs()); });

    // One millisecond short of the first tick. The next 2001 ms end at 3000, so a single call
    // crosses the ticks at 1000, 2000 and 3000 and the single shot at 1500, and each callback must
    // read its own due time from the clock, not the final 3000.
    clock.advance(999ms);
    EXPECT_TRUE(fired.isEmpty());
    clock.advance(2001ms);
    EXPECT_EQ(fired, (QStringList{"tick@1000", "once@1500", "tick@2000", "tick@3000"}));
    EXPECT_EQ(clock.now(), start.addSecs(3));

    repeating->stop();
    clock.advance(5s);
    EXPECT_EQ(fired.size(), 4);

    // A single shot whose context died never fires.
    {
        QObject context;
        clock.singleShot(10ms, &context, [&] { fired << "dead"; });
    }
    clock.advance(1s);
    EXPECT_EQ(fired.size(), 4);
}

TEST(ManualClock, InstalledClockDrivesDelay)
{
    kit::ManualClock clock;
    kit::ScopedClock scoped(&clock);
    ASSERT_EQ(&kit::Clock::current(), &clock);

    bool done = false;
    auto waiter = [&]() -> QCoro::Task<> {
        co_await kit::delay(30s);
        done = true;
    };
    // A QCoro task starts when called, so the 30 seconds count from here and the scoped clock has
    // to be installed before.
    auto task = waiter();
    clock.advance(29s);
    EXPECT_FALSE(done);
    clock.advance(1s);
    EXPECT_TRUE(done);
}

TEST(Completer, ResumesTheWaiterWithTheFirstValue)
{
    kit::Completer<int> completer;
    int got = -1;
    auto waiter = [&]() -> QCoro::Task<> { got = co_await completer.task(); };
    auto task = waiter();
    EXPECT_EQ(got, -1);
    int second = -1;
    auto other = [&]() -> QCoro::Task<> { second = co_await completer.task(); };
    auto task3 = other();
    // Both waiters are already suspended, so the first call resumes them with 5 and the second
    // must change nothing.
    completer.complete(5);
    completer.complete(6);
    EXPECT_EQ(got, 5);
    EXPECT_EQ(second, 5) << "every waiter gets the value";

    // A value that moves: the first waiter must not take it from the others.
    kit::Completer<QString> text;
    QString a, b;
    auto first = [&]() -> QCoro::Task<> { a = co_await text.task(); };
    auto next = [&]() -> QCoro::Task<> { b = co_await text.task(); };
    auto taskA = first();
    auto taskB = next();
    text.complete(QStringLiteral("ready"));
    EXPECT_EQ(a, QStringLiteral("ready"));
    EXPECT_EQ(b, QStringLiteral("ready"));
    QString c;
    auto after = [&]() -> QCoro::Task<> { c = co_await text.task(); };
    auto taskC = after();
    EXPECT_EQ(c, QStringLiteral("ready")) << "the kept value is still whole";

    kit::Completer<int> early;
    // Completed before anyone waits. The variable got still holds 5 from above, so 9 can only come
    // from this completer.
    early.complete(9);
    auto late = [&]() -> QCoro::Task<> { got = co_await early.task(); };
    auto task2 = late();
    EXPECT_EQ(got, 9);
}

TEST(Spawn, CatchesEveryExceptionOfADetachedTask)
{
    kit::Completer<int> gate;
    bool finished = false;
    const int before = kit::spawnFailureCount();

    auto failing = [&]() -> QCoro::Task<> {
        co_await gate.task();
        throw std::runtime_error("boom");
    };
    auto thrower = []() -> QCoro::Task<> {
        throw 42; // not a std::exception
        // Never reached, but it makes the lambda a coroutine. Without it the throw would leave the
        // call itself, before spawn had a task to watch.
        co_return;
    };
    kit::spawn(failing(), "failing");
    kit::spawn(thrower());
    // The first task is still suspended at its gate, so this one failure is the thrower's.
    EXPECT_EQ(kit::spawnFailureCount(), before + 1) << "an exception before the first suspension";
    gate.complete(1);
    EXPECT_EQ(kit::spawnFailureCount(), before + 2);

    kit::Completer<int> gate2;
    auto ok = [&]() -> QCoro::Task<> {
        co_await gate2.task();
        finished = true;
    };
    kit::spawn(ok(), "ok");
    gate2.complete(1);
    EXPECT_TRUE(finished);
    EXPECT_EQ(kit::spawnFailureCount(), before + 2);
}

} // namespace

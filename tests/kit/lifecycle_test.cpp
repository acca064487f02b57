/*
 * Feeds a lifecycle object application states, host window states and a real window's changes, and
 * checks when they add up to background. Its signals arrive during the call that causes them, so
 * the tests count changes directly and can tell a changed input from a changed result.
 */
#include "kit/clock.h"
#include "kit/lifecycle.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using State = kit::Lifecycle::State;

namespace {

TEST(Lifecycle, ApplicationStatesThatCountAsBackground)
{
    struct Case
    {
        Qt::ApplicationState app;
        State expected;
    };
    // Background and foreground alternate, so each case is a real change and gives one signal. The
    // first counts too, because a new lifecycle starts in the foreground.
    const Case cases[] = {
        {Qt::ApplicationHidden, State::Background},
        {Qt::ApplicationActive, State::Foreground},
        {Qt::ApplicationSuspended, State::Background},
        {Qt::ApplicationInactive, State::Foreground},
    };
    kit::ManualClock clock;
    // Installed before the lifecycle is used, so that its time stamps come from the manual clock.
    kit::ScopedClock scoped(&clock);
    kit::Lifecycle lifecycle;
    QStringList seen;
    QObject::connect(&lifecycle, &kit::Lifecycle::wentToBackground, [&] { seen << "bg"; });
    QObject::connect(&lifecycle, &kit::Lifecycle::cameToForeground, [&] { seen << "fg"; });
    for (const Case &c : cases) {
        lifecycle.setApplicationState(c.app);
        EXPECT_EQ(lifecycle.state(), c.expected) << int(c.app);
        clock.advance(1min);
    }
    EXPECT_EQ(seen, (QStringList{"bg", "fg", "bg", "fg"}));
    // The last move to the background is the third case, and the clock advances one minute after
    // it and one after the fourth.
    EXPECT_EQ(lifecycle.backgroundSince(), clock.now().addSecs(-2 * 60)) << "stamped on the kit clock";

    lifecycle.setApplicationState(Qt::ApplicationActive);
    EXPECT_EQ(seen.size(), 4) << "no change, no event";
}

// Either input alone is enough for background, while losing the focus is not. When the host window
// is active again, Qt still reports hidden, so the state stays in the background until Qt turns
// active as well.
TEST(Lifecycle, TheHostsWindowStateCountsBesideQts)
{
    // Each step sets one input (host window or Qt); the state follows both.
    const struct
    {
        const char *what;
        bool host;
        Qt::ApplicationState value;
        State expected;
    } steps[] = {
        {"host window minimised", true, Qt::ApplicationHidden, State::Background},
        {"Qt sees the view lose the focus", false, Qt::ApplicationInactive, State::Background},
        {"host window restored", true, Qt::ApplicationActive, State::Foreground},
        {"host window without the focus", true, Qt::ApplicationInactive, State::Foreground},
        {"Qt hides the app", false, Qt::ApplicationHidden, State::Background},
        {"host window active again", true, Qt::ApplicationActive, State::Background},
        {"Qt active", false, Qt::ApplicationActive, State::Foreground},
    };
    kit::Lifecycle lifecycle;
    int changes = 0;
    QObject::connect(&lifecycle, &kit::Lifecycle::stateChanged, [&] { ++changes; });
    for (const auto &step : steps) {
        if (step.host)
            lifecycle.setHostState(step.value);
        else
            lifecycle.setApplicationState(step.value);
        EXPECT_EQ(lifecycle.state(), step.expected) << step.what;
    }
    // The state changes at the first, third, fifth and seventh steps; the other three alter an
    // input but not the result.
    EXPECT_EQ(changes, 4);
}

TEST(Lifecycle, MinimisedOrHiddenWindowIsBackground)
{
    // Declared first: the window's own destruction still reports a change.
    int changes = 0;
    kit::Lifecycle lifecycle;
    QWidget window;
    lifecycle.watchWindow(&window);
    EXPECT_FALSE(lifecycle.inBackground()) << "a window not shown yet is starting, not away";
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Connected after the first show, so the four changes are minimise, restore, hide and show.
    QObject::connect(&lifecycle, &kit::Lifecycle::stateChanged, [&] { ++changes; });
    window.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(lifecycle.inBackground());
    window.setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(lifecycle.inBackground());
    window.hide();
    EXPECT_TRUE(lifecycle.inBackground());
    window.show();
    EXPECT_FALSE(lifecycle.inBackground());
    EXPECT_EQ(changes, 4);
}

} // namespace

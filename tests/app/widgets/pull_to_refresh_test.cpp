/*
 * Drives a pull-to-refresh frame around a scrolling list with simulated drags and wheel turns. The
 * refresh action is a coroutine that counts its call and then waits on a completer, so a refresh
 * lasts until the test finishes it with success or failure. Time comes from a manual clock, which
 * lets a test skip the wheel's rest period without waiting.
 */
#include "presentation/widgets/common/pull_to_refresh.h"
#include "widget_test_support.h"

#include <kit/clock.h>
#include <kit/completer.h>
#include <kit/lazy_list.h>
#include <kit/spawn.h>

#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

class PullToRefreshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list = new kit::LazyList;
        list->setRowBuilder([](int row) {
            auto *label = new QLabel(QString::number(row));
            label->setFixedHeight(60);
            return label;
        });
        // 50 rows of 60 pixels make 3000, far more than the 600 pixel frame, so the list can be
        // scrolled away from its top.
        list->setRowCount(50);
        frame = std::make_unique<PullToRefresh>(list, [this]() -> QCoro::Task<> {
            ++calls;
            // After this wait the action uses nothing but its local result, no capture, so it can
            // resume once the frame it was given to has gone.
            const bool ok = co_await pending->task();
            if (!ok)
                throw std::runtime_error("network down");
        });
        frame->resize(480, 600);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }

    // Moves in steps of 10 pixels, as a hand would, and releases at the exact distance.
    void drag(int distance)
    {
        QWidget *view = list->viewport();
        const QPoint start(200, 40);
        QTest::mousePress(view, Qt::LeftButton, {}, start);
        for (int y = 10; y <= distance; y += 10)
            QTest::mouseMove(view, start + QPoint(0, y));
        QTest::mouseRelease(view, Qt::LeftButton, {}, start + QPoint(0, distance));
    }

    void wheelUp(int notches)
    {
        QWidget *view = list->viewport();
        for (int i = 0; i < notches; ++i) {
            // 120 is Qt's angle delta for one ordinary wheel notch; a positive y turns it up.
            QWheelEvent wheel(QPointF(200, 40), view->mapToGlobal(QPointF(200, 40)), {}, QPoint(0, 120),
                              Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view, &wheel);
        }
    }

    void finish(bool ok)
    {
        // The new completer goes in before the old one completes, so a refresh started from then
        // on waits on a fresh one.
        auto done = std::exchange(pending, std::make_unique<kit::Completer<bool>>());
        done->complete(ok);
    }

    // Declared before the frame, so it is still there when the frame is destroyed.
    kit::ManualClock clock;
    kit::ScopedClock scoped{&clock};
    kit::LazyList *list = nullptr;
    std::unique_ptr<PullToRefresh> frame;
    std::unique_ptr<kit::Completer<bool>> pending = std::make_unique<kit::Completer<bool>>();
    int calls = 0;
};

TEST_F(PullToRefreshTest, AFarPullFromTheTopRunsTheActionUntilItsTaskEnds)
{
    drag(PullToRefresh::dragDistance + 20);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(frame->isRefreshing());
    EXPECT_TRUE(frame->indicator()->isVisible());

    // Pulling again while it runs starts nothing more.
    drag(PullToRefresh::dragDistance + 20);
    EXPECT_EQ(calls, 1);

    finish(true);
    EXPECT_FALSE(frame->isRefreshing());
    EXPECT_FALSE(frame->indicator()->isVisible());
    drag(PullToRefresh::dragDistance + 20);
    EXPECT_EQ(calls, 2);
    finish(true);
}

TEST_F(PullToRefreshTest, ShortPullsAndPullsAwayFromTheTopDoNothing)
{
    drag(PullToRefresh::dragDistance - 20);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(frame->indicator()->isVisible()) << "the indicator goes back when let go early";

    list->verticalScrollBar()->setValue(300);
    drag(PullToRefresh::dragDistance + 100);
    EXPECT_EQ(calls, 0);
    // Away from the top the drag neither pulls nor scrolls the list.
    EXPECT_EQ(list->verticalScrollBar()->value(), 300);
}

TEST_F(PullToRefreshTest, WheelTurnedUpAtTheTopPullsToo)
{
    wheelUp(2);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(frame->indicator()->isVisible()) << "a partial pull shows";
    clock.advance(1s); // the wheel rested: the partial pull is forgotten
    EXPECT_FALSE(frame->indicator()->isVisible());
    // Three notches start a refresh. Had the first two still counted, these would make four and
    // the action would run here.
    wheelUp(2);
    EXPECT_EQ(calls, 0);
    wheelUp(1);
    EXPECT_EQ(calls, 1);
    finish(true);
}

TEST_F(PullToRefreshTest, AFailedActionEndsTheIndicatorSilently)
{
    // The count may already hold failures from elsewhere, so the test compares it with its earlier
    // value instead of with 0.
    const int failuresBefore = kit::spawnFailureCount();
    frame->refresh();
    EXPECT_TRUE(frame->isRefreshing());
    finish(false);
    EXPECT_FALSE(frame->isRefreshing());
    EXPECT_EQ(kit::spawnFailureCount(), failuresBefore);
    EXPECT_EQ(clock.activeTimerCount(), 0) << "the spinner stopped";
}

TEST_F(PullToRefreshTest, AFrameClosedWhileRefreshingIsLeftAlone)
{
    frame->refresh();
    QPointer<PullToRefresh> gone = frame.get();
    frame.reset();
    // Shows that the frame was really destroyed before the action resumes.
    EXPECT_TRUE(gone.isNull());
    finish(true); // resumes the action after its frame is gone
    EXPECT_EQ(calls, 1);
}

} // namespace

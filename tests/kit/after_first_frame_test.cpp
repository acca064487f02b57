// Work left for after a widget's first frame: when it runs, in what order, and when it never does.
#include "kit/after_first_frame.h"

#include "wait.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A widget that notes each of its paints in the shared log.
class Painted : public QWidget
{
public:
    Painted(QStringList &log, QWidget *parent) : QWidget(parent), m_log(log) {}

protected:
    void paintEvent(QPaintEvent *) override { m_log << QStringLiteral("paint"); }

private:
    QStringList &m_log;
};

class AfterFirstFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(200, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
    QStringList log;
};

TEST_F(AfterFirstFrameTest, StepsRunAfterTheFirstPaintInOrderOnePerTurn)
{
    // As the router does: built inside the shown window, then shown in the same turn.
    auto *screen = new Painted(log, &window);
    auto *after = new kit::AfterFirstFrame(screen);
    after->then([&] {
        log << QStringLiteral("one");
        // Posted during a step: it runs before the next step, on the turn between them.
        QMetaObject::invokeMethod(
            &window, [&] { log << QStringLiteral("between"); }, Qt::QueuedConnection);
    });
    after->then([&] { log << QStringLiteral("two"); });
    screen->setGeometry(0, 0, 200, 200);
    screen->show();
    // A zero timer set now would still come before the frame.
    QMetaObject::invokeMethod(
        &window, [&] { log << QStringLiteral("queued"); }, Qt::QueuedConnection);
    EXPECT_FALSE(after->isDone());
    EXPECT_TRUE(log.isEmpty()) << "nothing runs from the constructor's turn";

    ASSERT_TRUE(testsupport::waitFor([&] { return after->isDone(); }));
    log.removeDuplicates();
    EXPECT_EQ(log, (QStringList{"queued", "paint", "one", "between", "two"}));

    // A step given once the others have run runs on a later turn, without waiting for a paint.
    bool late = false;
    after->then([&] { late = true; });
    EXPECT_FALSE(late);
    ASSERT_TRUE(testsupport::waitFor([&] { return late; }));
    EXPECT_TRUE(after->isDone());
}

TEST_F(AfterFirstFrameTest, AWidgetNothingPaintsStillGetsItsSteps)
{
    for (const bool inWindow : {false, true}) {
        SCOPED_TRACE(inWindow ? "hidden in a shown window" : "never shown");
        log.clear();
        QWidget outside;
        // A widget made in a shown window stays hidden until shown.
        auto *widget = new Painted(log, inWindow ? &window : &outside);
        auto *after = new kit::AfterFirstFrame(widget);
        after->then([&] { log << QStringLiteral("one"); });
        after->then([&] {
            log << QStringLiteral("two");
            after->then([&] { log << QStringLiteral("three"); });
        });
        ASSERT_TRUE(testsupport::waitFor([&] { return after->isDone(); }));
        EXPECT_EQ(log, (QStringList{"one", "two", "three"}));
        delete widget;
    }
}

TEST_F(AfterFirstFrameTest, StepsEndWithTheirWidgetAndTheScreenIsSettledWhenNoneIsLeft)
{
    auto *gone = new QWidget(&window);
    bool ran = false;
    (new kit::AfterFirstFrame(gone))->then([&] { ran = true; });
    delete gone;

    auto *screen = new QWidget(&window);
    auto *part = new QWidget(screen);
    auto *after = new kit::AfterFirstFrame(part);
    after->then([] {});
    bool once = false;
    kit::afterFirstFrame(screen, [&] { once = true; });
    screen->show();
    EXPECT_FALSE(kit::AfterFirstFrame::isSettled(screen)) << "a part's steps count";
    EXPECT_TRUE(kit::AfterFirstFrame::isSettled(nullptr));
    ASSERT_TRUE(testsupport::waitFor([&] { return kit::AfterFirstFrame::isSettled(screen); }));
    EXPECT_TRUE(once);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(screen->findChildren<kit::AfterFirstFrame *>(QString(), Qt::FindDirectChildrenOnly).size(), 0)
        << "a single step's helper goes when it has run";
    EXPECT_FALSE(ran);
    delete screen;
}

} // namespace

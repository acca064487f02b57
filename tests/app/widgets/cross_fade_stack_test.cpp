/*
 * Drives a stack of three line edits through its cross fades on a hand-moved clock, so each
 * opacity is checked at an exact moment without waiting. Two helpers read a page's state from
 * outside: its opacity from the graphics effect, its input from visibility and the mouse
 * attribute.
 */
#include "presentation/widgets/common/cross_fade_stack.h"

#include <kit/clock.h>

#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

double opacityOf(QWidget *page)
{
    // A page with no effect, or a disabled one, is painted as it is, so it counts as fully opaque.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(page->graphicsEffect());
    return effect && effect->isEnabled() ? effect->opacity() : 1.0;
}

bool takesInput(QWidget *page)
{
    return page->isVisible() && !page->testAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace

TEST(CrossFadeStackTest, FadesOnTheClockAndOnlyTheCurrentPageTakesInput)
{
    kit::ManualClock clock;
    kit::ScopedClock scoped(&clock);
    CrossFadeStack stack(200ms);
    auto *first = new QLineEdit;
    auto *second = new QLineEdit;
    auto *tall = new QLineEdit;
    tall->setFixedHeight(120);
    stack.addPage(first);
    stack.addPage(second);
    stack.addPage(tall);
    stack.show();

    // The first page shows at once; the place keeps the largest page's height.
    EXPECT_EQ(stack.currentIndex(), 0);
    EXPECT_FALSE(stack.isFading());
    EXPECT_TRUE(takesInput(first));
    EXPECT_FALSE(second->isVisible());
    EXPECT_GE(stack.sizeHint().height(), 120);

    stack.setCurrentIndex(1);
    EXPECT_TRUE(stack.isFading());
    EXPECT_TRUE(takesInput(second));
    EXPECT_FALSE(takesInput(first));
    clock.advance(96ms);
    // The fade is linear: 96 of 200 ms gives 0.48 for the incoming page and leaves 0.52 for the
    // outgoing one.
    EXPECT_NEAR(opacityOf(second), 0.48, 0.01);
    EXPECT_NEAR(opacityOf(first), 0.52, 0.01);
    // 96 + 112 = 208 ms, just past the fade's 200.
    clock.advance(112ms);
    EXPECT_FALSE(stack.isFading());
    EXPECT_FALSE(first->isVisible());
    EXPECT_DOUBLE_EQ(opacityOf(second), 1.0);

    // A change during a fade ends the running one first: only the new page stays.
    stack.setCurrentIndex(2);
    clock.advance(48ms);
    stack.setCurrentIndex(0);
    EXPECT_FALSE(second->isVisible());
    clock.advance(208ms);
    EXPECT_FALSE(tall->isVisible());
    EXPECT_TRUE(takesInput(first));
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

// The application's scroll bars: thin, over the content, shown only while it moves.
#include "core/theme/app_theme.h"
#include "core/theme/fading_scroll_bar.h"
#include "widget_test_support.h"

#include <kit/clock.h>
#include <kit/lazy_list.h>

#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <chrono>

namespace {

// The fixed row height equals the estimate, so the scroll range does not depend on which rows were
// built. With 100 rows the content is 6000 px against a 400 px list; with 2 rows it is 120 px and
// nothing can scroll. The parent owns the list.
kit::LazyList *scrollBarsTestList(QWidget *parent, int rows)
{
    auto *list = new kit::LazyList(parent);
    list->setFrameShape(QFrame::NoFrame);
    list->setGeometry(0, 0, 480, 400);
    list->setEstimatedRowHeight(60);
    list->setRowBuilder([](int row) {
        auto *line = new QLabel(QStringLiteral("row %1").arg(row));
        line->setFixedHeight(60);
        return line;
    });
    list->setRowCount(rows);
    return list;
}

// Sends one wheel notch down (-120) to the centre of the viewport. sendEvent delivers it before
// returning and does not take ownership, so the event can sit on the stack and callers can check
// the result at once.
void scrollBarsTestWheel(QWidget *viewport)
{
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
}

TEST(ScrollBars, AListsBarIsThinOverTheContentShownWhileScrollingAndHiddenWhenIdle)
{
    applyTheme();
    kit::ManualClock clock;
    // Declared after the clock it points to, so it is destroyed first. Time for the hiding wait
    // then moves through advance() alone.
    kit::ScopedClock scopedClock(&clock);
    for (const char *language : {"fr", "ar"}) {
        SCOPED_TRACE(language);
        LanguageColumn column(QString::fromLatin1(language), 400);
        kit::LazyList *list = scrollBarsTestList(&column.column, 100);
        ASSERT_TRUE(column.show());
        auto *bar = list->findChild<FadingScrollBar *>(QStringLiteral("fadingVerticalBar"));
        ASSERT_NE(bar, nullptr);
        QScrollBar *model = list->verticalScrollBar();
        EXPECT_FALSE(model->isVisible()) << "Qt's own bar is off";
        EXPECT_EQ(list->viewport()->width(), list->width()) << "the bar takes no room";
        EXPECT_EQ(bar->width(), AppTheme::scrollBarWidth);
        EXPECT_EQ(bar->height(), list->viewport()->height());
        EXPECT_FALSE(bar->isVisible()) << "idle";

        scrollBarsTestWheel(list->viewport());
        ASSERT_GT(model->value(), 0);
        EXPECT_TRUE(bar->isVisible()) << "shown while scrolling";
        // The thin bar copies the value and range of Qt's hidden bar, which stays the model of the
        // scrolling.
        EXPECT_EQ(bar->value(), model->value());
        EXPECT_EQ(bar->maximum(), model->maximum());
        // At the end side: the right in French, the left in Arabic (where Qt puts its own).
        if (qstrcmp(language, "ar") == 0)
            EXPECT_EQ(bar->geometry().left(), list->viewport()->geometry().left());
        else
            EXPECT_EQ(bar->geometry().right(), list->viewport()->geometry().right());
        saveShot(&column.column, QStringLiteral("scroll_bar_%1").arg(QLatin1String(language)));

        // The second notch comes 100 ms before the wait ends. The next check falls 2 x linger -
        // 200 ms after the first notch but linger - 100 ms after the second, so a bar still
        // visible proves the restart. The last 200 ms pass the limit by 100.
        clock.advance(std::chrono::milliseconds(AppTheme::scrollBarLingerMs - 100));
        EXPECT_TRUE(bar->isVisible());
        scrollBarsTestWheel(list->viewport());
        clock.advance(std::chrono::milliseconds(AppTheme::scrollBarLingerMs - 100));
        EXPECT_TRUE(bar->isVisible()) << "each move restarts the wait";
        clock.advance(std::chrono::milliseconds(200));
        EXPECT_FALSE(bar->isVisible()) << "hidden once the list rests";

        // Moving the thin bar moves the list.
        bar->setValue(bar->maximum());
        EXPECT_EQ(model->value(), model->maximum());
    }
}

TEST(ScrollBars, NothingToScrollShowsNoBarAndASideSwitchedOffGetsNone)
{
    applyTheme();
    kit::ManualClock clock;
    kit::ScopedClock scopedClock(&clock);
    LanguageColumn column(QStringLiteral("fr"), 400);
    kit::LazyList *shortList = scrollBarsTestList(&column.column, 2);
    kit::LazyList *noBars = scrollBarsTestList(&column.column, 100);
    noBars->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ASSERT_TRUE(column.show());
    // The short list does have a bar object; it merely stays hidden, as 120 px of rows leave no
    // range.
    auto *bar = shortList->findChild<FadingScrollBar *>(QStringLiteral("fadingVerticalBar"));
    ASSERT_NE(bar, nullptr);
    scrollBarsTestWheel(shortList->viewport());
    EXPECT_FALSE(bar->isVisible());
    // Searched without an object name, so a thin bar of either orientation would fail this.
    EXPECT_EQ(noBars->findChild<FadingScrollBar *>(), nullptr);
}

} // namespace

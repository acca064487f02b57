/*
 * Drives a list that asks a builder callback for row widgets only around the part in view, first
 * standing alone, then inside a scrolled page and on tabs. The tests count built rows and read
 * their geometry, since both depend on measured heights replacing estimates as rows get built.
 * Rows that are let go are deleted later, so a test must flush deferred deletions before it can
 * see a widget gone.
 */
#include "kit/lazy_list.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// The list is shown before it gets any rows, so its viewport has its real size when a test sets
// the row count. The builder reads labels at build time: a test changes data there and then asks
// for a reload.
class LazyListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list.resize(480, 400);
        list.setCacheExtent(100);
        list.setSpacing(8);
        list.setRowBuilder([this](int row) {
            auto *label = new QLabel(labels.value(row, QString::number(row)));
            label->setFixedHeight(heightOf(row));
            return label;
        });
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    // Two alternating heights, so that positions can't come out right by multiplying a single one:
    // row 2 starts at 40 + 8 + 100 + 8 = 156.
    int heightOf(int row) const { return row % 2 ? 100 : 40; }
    // The row must be built, as rowWidget gives null for the others. The cast holds because the
    // builder makes nothing but labels.
    QString textOf(int row) const { return static_cast<QLabel *>(list.rowWidget(row))->text(); }
    // Delivers pending deleteLater requests at once, which would otherwise wait for the event
    // loop.
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    kit::LazyList list;
    QHash<int, QString> labels;
};

TEST_F(LazyListTest, BuildsOnlyTheRowsInViewOfThousands)
{
    list.setRowCount(5000);
    // 400 px of view and 100 px of margin below: rows of 40 and 100 with 8 between.
    EXPECT_GT(list.builtRowCount(), 4);
    // Rows start at 0, 48, 156, 204, 312, 360 and 468, so seven begin within the 500 px. The
    // bounds leave slack on both sides.
    EXPECT_LT(list.builtRowCount(), 12);
    // Equal counts mean that no row was built and thrown away during the first fill.
    EXPECT_EQ(list.buildCount(), list.builtRowCount());
    ASSERT_NE(list.rowWidget(0), nullptr);
    EXPECT_EQ(list.rowWidget(4999), nullptr);

    // Rows sit one under the other with the spacing, across the full width.
    EXPECT_EQ(list.rowWidget(0)->geometry(), QRect(0, 0, list.viewport()->width(), 40));
    EXPECT_EQ(list.rowWidget(1)->y(), 48);
    EXPECT_EQ(list.rowWidget(2)->y(), 156);

    // A null rowWidget(0) shows only that the list forgot the row; this pointer shows that the
    // widget itself is destroyed.
    QPointer<QWidget> firstRow = list.rowWidget(0);
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    ASSERT_NE(list.rowWidget(4999), nullptr);
    EXPECT_EQ(list.rowWidget(0), nullptr);
    EXPECT_LT(list.builtRowCount(), 12) << "rows that left the view are let go";
    flush();
    EXPECT_TRUE(firstRow.isNull());
    EXPECT_EQ(list.rowWidget(4999)->geometry().bottom(), list.viewport()->height() - 1)
        << "scrolled to the end, the last row ends at the bottom of the view";
}

TEST_F(LazyListTest, MeasuredHeightsGiveTheExactContentHeight)
{
    // Far below both real heights, so the content height is right only once each row has been
    // measured.
    list.setEstimatedRowHeight(10);
    list.setRowCount(30);
    // Steps of three are enough, because the view holds more than three rows and the ones between
    // are measured too.
    for (int row = 0; row < 30; row += 3)
        list.scrollToRow(row);
    int expected = 0;
    for (int row = 0; row < 30; ++row)
        expected += heightOf(row);
    // Fifteen rows of 40, fifteen of 100 and 29 gaps give 600 + 1500 + 232 = 2332. No gap follows
    // the last row.
    expected += 29 * 8;
    EXPECT_EQ(list.contentHeight(), expected);
    EXPECT_EQ(list.verticalScrollBar()->maximum(), expected - list.viewport()->height());

    // Rows 21 to 29 take 500 + 160 + 64 = 724 px, more than the view, so the end of the content
    // does not keep row 21 from reaching the top.
    list.scrollToRow(21);
    ASSERT_NE(list.rowWidget(21), nullptr);
    EXPECT_EQ(list.rowWidget(21)->y(), 0);
}

TEST_F(LazyListTest, ReloadRebuildsFromNewDataAndEmptyShowsTheEmptyView)
{
    list.setRowCount(100);
    EXPECT_EQ(textOf(0), "0");
    labels[0] = QStringLiteral("changed");
    list.reload();
    EXPECT_EQ(textOf(0), "changed");

    labels[1] = QStringLiteral("one");
    list.reloadRow(1);
    EXPECT_EQ(textOf(1), "one");

    auto *empty = new QLabel(QStringLiteral("nothing yet"));
    // Set while there are rows, so it has to stay hidden until the count drops to zero.
    list.setEmptyView(empty);
    EXPECT_FALSE(empty->isVisible());
    list.setRowCount(0);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(list.builtRowCount(), 0);
    list.setRowCount(3);
    EXPECT_FALSE(empty->isVisible());
    EXPECT_EQ(list.builtRowCount(), 3);
}

TEST_F(LazyListTest, NearTheEndAsksForMoreAndAppendedRowsKeepTheBuiltOnes)
{
    int asked = 0;
    QObject::connect(&list, &kit::LazyList::nearEnd, &list, [&asked] { ++asked; });
    list.setNearEndRows(5);
    list.setRowCount(100);
    EXPECT_EQ(asked, 0) << "the rows in view are far from the end";

    // Rows 90 to 95 begin within the 400 px view, which reaches into the last five of 100. How
    // often the signal comes is left open, so the checks only compare counts.
    list.scrollToRow(90);
    EXPECT_GT(asked, 0);
    QPointer<QWidget> built = list.rowWidget(90);
    ASSERT_NE(built, nullptr);

    const int before = asked;
    // The last five rows are now 145 to 149, well below the view, so the signal must stay quiet
    // until the scroll to 149.
    list.appendRows(50);
    EXPECT_EQ(list.rowCount(), 150);
    EXPECT_EQ(list.rowWidget(90), built.data()) << "a page added below rebuilds nothing";
    EXPECT_EQ(asked, before) << "the new last rows are out of reach";
    list.scrollToRow(149);
    EXPECT_GT(asked, before);
}

} // namespace

namespace {

TEST(LazyListInAPage, FollowsThePageScrollAndBuildsOnlyWhatThePageShows)
{
    // A page of 300 px: a block of 500 px above the list, then the list at its full height.
    QScrollArea page;
    page.resize(480, 300);
    page.setWidgetResizable(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *above = new QWidget;
    above->setFixedHeight(500);
    column->addWidget(above);
    auto *list = new kit::LazyList;
    // With no margin and an estimate equal to the real height, the number of built rows depends on
    // the page's view alone.
    list->setCacheExtent(0);
    list->setEstimatedRowHeight(50);
    list->setRowBuilder([](int) {
        auto *row = new QLabel(QStringLiteral("row"));
        row->setFixedHeight(50);
        return row;
    });
    column->addWidget(list);
    page.setWidget(content);
    list->followScroll(&page);
    list->setRowCount(200);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The list's new height reaches the column through posted layout requests, so these are
    // delivered before any geometry is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();

    EXPECT_EQ(list->height(), 200 * 50) << "the whole list, for the page to scroll";
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(list->builtRowCount(), 0) << "nothing of the list is shown yet";
    // The 500 px block plus 100 rows of 50 puts the top of row 100 at the top of the page.
    page.verticalScrollBar()->setValue(500 + 100 * 50);
    QCoreApplication::processEvents();
    // 300 px hold six rows of 50; a seventh may touch the edge.
    EXPECT_GE(list->builtRowCount(), 6);
    EXPECT_LE(list->builtRowCount(), 7);
    ASSERT_NE(list->rowWidget(100), nullptr);
    EXPECT_EQ(list->rowWidget(100)->mapTo(page.viewport(), QPoint()).y(), 0);
    EXPECT_EQ(list->rowWidget(0), nullptr);

    // The wheel over the list is the page's.
    QWheelEvent wheel(QPointF(10, 10), list->viewport()->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list->viewport(), &wheel);
    // Qt offers a wheel event to the parent widget only if it is left unaccepted, so accepting it
    // here would stop the page from scrolling.
    EXPECT_FALSE(wheel.isAccepted());
}

} // namespace

// Tabs: a list on the page not shown builds nothing, however often its rows change, and builds
// its rows in view once its page is shown.
TEST(LazyListOnATab, BuildsOnlyWhenItsPageIsShown)
{
    QStackedWidget tabs;
    tabs.resize(480, 400);
    int builds[2] = {0, 0};
    kit::LazyList *lists[2];
    for (int i = 0; i < 2; ++i) {
        lists[i] = new kit::LazyList;
        // The index is captured by value, since the loop variable changes and ends before the
        // builder runs again.
        lists[i]->setRowBuilder([&builds, i](int row) {
            ++builds[i];
            auto *label = new QLabel(QString::number(row));
            label->setFixedHeight(50);
            return label;
        });
        // The first page added becomes the current one, so list 0 is shown and list 1 stays
        // hidden.
        tabs.addWidget(lists[i]);
    }
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    for (int i = 0; i < 3; ++i) {
        lists[0]->setRowCount(1000);
        lists[1]->setRowCount(1000);
        lists[1]->reload();
    }
    EXPECT_GT(builds[0], 0);
    EXPECT_EQ(builds[1], 0);
    EXPECT_EQ(lists[1]->rowCount(), 1000);

    tabs.setCurrentIndex(1);
    // No events are processed after the switch, so the rows must be built while the page is being
    // shown.
    ASSERT_NE(lists[1]->rowWidget(0), nullptr);
    EXPECT_GT(builds[1], 0);
    EXPECT_LT(lists[1]->builtRowCount(), 20);
    EXPECT_EQ(static_cast<QLabel *>(lists[1]->rowWidget(0))->text(), QStringLiteral("0"));
    // The page left builds nothing while away.
    const int before = builds[0];
    lists[0]->setRowCount(10);
    EXPECT_EQ(builds[0], before);
}

#include "kit/lazy_list.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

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

    int heightOf(int row) const { return row % 2 ? 100 : 40; }
    QString textOf(int row) const { return static_cast<QLabel *>(list.rowWidget(row))->text(); }
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    kit::LazyList list;
    QHash<int, QString> labels;
};

TEST_F(LazyListTest, BuildsOnlyTheRowsInViewOfThousands)
{
    list.setRowCount(5000);
    // 400 px of view and 100 px of margin below: rows of 40 and 100 with 8 between.
    EXPECT_GT(list.builtRowCount(), 4);
    EXPECT_LT(list.builtRowCount(), 12);
    EXPECT_EQ(list.buildCount(), list.builtRowCount());
    ASSERT_NE(list.rowWidget(0), nullptr);
    EXPECT_EQ(list.rowWidget(4999), nullptr);

    // Rows sit one under the other with the spacing, across the full width.
    EXPECT_EQ(list.rowWidget(0)->geometry(), QRect(0, 0, list.viewport()->width(), 40));
    EXPECT_EQ(list.rowWidget(1)->y(), 48);
    EXPECT_EQ(list.rowWidget(2)->y(), 156);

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
    list.setEstimatedRowHeight(10);
    list.setRowCount(30);
    for (int row = 0; row < 30; row += 3)
        list.scrollToRow(row);
    int expected = 0;
    for (int row = 0; row < 30; ++row)
        expected += heightOf(row);
    expected += 29 * 8;
    EXPECT_EQ(list.contentHeight(), expected);
    EXPECT_EQ(list.verticalScrollBar()->maximum(), expected - list.viewport()->height());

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
    list.setEmptyView(empty);
    EXPECT_FALSE(empty->isVisible());
    list.setRowCount(0);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(list.builtRowCount(), 0);
    list.setRowCount(3);
    EXPECT_FALSE(empty->isVisible());
    EXPECT_EQ(list.builtRowCount(), 3);
}

} // namespace

namespace {

// A paged list: the view nearing its end asks for more; appended rows keep those built.
TEST_F(LazyListTest, NearingTheEndAsksForMoreAndAppendedRowsKeepTheBuiltOnes)
{
    int asked = 0;
    QObject::connect(&list, &kit::LazyList::nearEnd, &list, [&asked] { ++asked; });
    list.setNearEndRows(5);
    list.setRowCount(50);
    EXPECT_EQ(asked, 0) << "the first rows are far from the end";
    QPointer<QWidget> first = list.rowWidget(0);
    ASSERT_FALSE(first.isNull());

    list.appendRows(50);
    EXPECT_EQ(list.rowCount(), 100);
    EXPECT_EQ(list.rowWidget(0), first.data()) << "appending does not rebuild the rows in view";
    EXPECT_EQ(asked, 0);

    list.scrollToRow(90);
    EXPECT_GT(asked, 0) << "within five rows of the end";
    const int before = asked;
    list.appendRows(0);
    list.appendRows(-3);
    EXPECT_EQ(list.rowCount(), 100);
    EXPECT_EQ(asked, before);
    list.setRowCount(0);
    EXPECT_EQ(asked, before) << "an empty list asks for nothing";
}

} // namespace

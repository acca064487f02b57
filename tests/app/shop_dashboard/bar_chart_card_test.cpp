// The shared bar chart card: its scale, its labels, its empty forms and its direction.
#include "widget_test_support.h"

#include "presentation/widgets/common/bar_chart_card.h"

#include "kit/ui_locale.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The card's chart, drawn by the charts library.
QChart *chartOf(BarChartCard *card)
{
    // Null when the card holds no chart view, so a caller gets a null chart instead of a crash
    // here.
    auto *view = card->findChild<QChartView *>();
    return view ? view->chart() : nullptr;
}

TEST(BarChartCard, ScaleTopsAboveTheLargestValueOrAtTheEmptyTop)
{
    struct Case
    {
        QList<double> values;
        double factor, emptyTop, top;
    };
    // The top is the largest value times the factor: 80 × 1.25 = 100 and 50 × 1.2 = 60. When
    // nothing is above zero, as with an empty list, all zeros or {-3, 0}, the empty top is used,
    // so the scale never has zero height.
    const Case cases[] = {
        {{10, 80, 0}, 1.25, 5, 100}, {{0, 0, 0}, 1.25, 5, 5}, {{}, 1.25, 5, 5},
        {{50, 20}, 1.2, 10, 60},     {{0, 0}, 1.2, 10, 10},   {{-3, 0}, 1.25, 5, 5},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(BarChartCard::scaleTop(c.values, c.factor, c.emptyTop), c.top);
}

TEST(BarChartCard, ShowsOneBarPerValueLeftToRightInBothLanguages)
{
    applyTheme();
    for (const QString &language : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        kit::Locale::instance().setLanguage(language);
        QWidget window;
        window.setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        window.resize(480, 240);
        auto *card = new BarChartCard(QStringLiteral("Commandes"), AppTheme::accent(), &window);
        card->setGeometry(16, 16, 448, 200);
        // Labels and values pair up by position. With the default style the top is 80 × 1.25 =
        // 100.
        card->setBars({QStringLiteral("9/3"), QStringLiteral("10/3"), QStringLiteral("11/3")}, {2, 80, 0});
        window.show();
        EXPECT_EQ(card->labels(), (QStringList{"9/3", "10/3", "11/3"}));
        EXPECT_DOUBLE_EQ(card->top(), 100);
        EXPECT_FALSE(card->isShowingDash());
        auto *view = card->findChild<QChartView *>();
        ASSERT_NE(view, nullptr);
        // A child widget normally inherits its window's direction, so in Arabic this holds only if
        // the card sets the chart's direction itself.
        EXPECT_EQ(view->layoutDirection(), Qt::LeftToRight) << "time runs left to right";
        EXPECT_FALSE(chartOf(card)->legend()->isVisible());
        EXPECT_EQ(chartOf(card)->animationDuration(), 150);
        auto *series = qobject_cast<QBarSeries *>(chartOf(card)->series().value(0));
        ASSERT_NE(series, nullptr);
        EXPECT_EQ(series->barSets().at(0)->count(), 3);
        EXPECT_EQ(series->barSets().at(0)->at(1), 80);
        // The bars grow over 150 ms; the picture waits for them.
        QTest::qWait(300);
        saveShot(&window, QStringLiteral("bar_chart_card_") + language);
    }
    // The locale is one object for the whole process, so French is put back for the tests that
    // follow.
    kit::Locale::instance().setLanguage(QStringLiteral("fr"));
}

TEST(BarChartCard, EqualLabelsStayApartAndAnEmptyListCanShowADash)
{
    applyTheme();
    BarChartCard plain(QStringLiteral("Commandes"), AppTheme::accent());
    // The charts library's category axis drops repeated names, so two bars called Jan would share
    // one category unless the card keeps them apart.
    plain.setBars({QStringLiteral("Jan"), QStringLiteral("Jan")}, {1, 2});
    auto *axis = chartOf(&plain)->findChild<QBarCategoryAxis *>();
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->count(), 2);
    // Without dashWhenEmpty, an emptied card keeps its chart, and its top falls back to the
    // default of 5.
    plain.setBars({}, {});
    EXPECT_FALSE(plain.isShowingDash());
    EXPECT_DOUBLE_EQ(plain.top(), 5);

    BarChartCard::Style stats;
    stats.height = 180;
    stats.barWidth = 16;
    stats.topFactor = 1.2;
    stats.emptyTop = 10;
    stats.dashWhenEmpty = true;
    BarChartCard revenue(QStringLiteral("Revenus"), AppTheme::accent(), stats);
    revenue.setBars({}, {});
    EXPECT_TRUE(revenue.isShowingDash());
    // A single zero counts as data, so the dash goes away; with nothing above zero the top is this
    // style's emptyTop of 10.
    revenue.setBars({QStringLiteral("2026")}, {0});
    EXPECT_FALSE(revenue.isShowingDash());
    EXPECT_DOUBLE_EQ(revenue.top(), 10);
}

} // namespace

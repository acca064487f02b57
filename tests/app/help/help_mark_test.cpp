/*
 * Steps HelpMark widgets through simulated time: the fixture installs a manual clock, a seen store
 * that logs its writes and a column that hosts the overlay, so a test decides to the millisecond
 * when a nudge falls due. The usual path is column(), addMark(), showColumn(), then
 * clock.advance() and clicks, with the results read from the mark, the overlay and the store.
 * After that come checks of where bubbles may stand, first on a built screen and then on bare
 * rectangles.
 */
#include "help_test_support.h"

#include "../widgets/widget_test_support.h"
#include "test_environment.h"

#include "core/help/help_texts.h"
#include "presentation/widgets/common/bottom_nav_bar.h"
#include "presentation/widgets/common/help_bubble_placement.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/help_sheet.h"

#include "kit/clock.h"
#include "kit/overlay.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The tests advance the clock by these topics' own delays, so another topic here needs other
// times.
const QString kWelcome = QStringLiteral("auth_welcome");      // first nudge after 8 s
const QString kOrders = QStringLiteral("shop_orders_active"); // 7 s

// Members go in reverse order of declaration: the column with its marks first, while the store and
// the clock still exist, and the scoped clock before the clock it points to.
class HelpMarkTest : public ::testing::Test
{
protected:
    void SetUp() override { applyTheme(); }

    // The sheets are closed while the column still stands, because it hosts the overlay they are
    // drawn in.
    void TearDown() override
    {
        while (kit::Overlay::instance().closeTop()) {
        }
        flushDeletes();
        environment.restore();
        m_column.reset();
        flushDeletes();
    }

    // A 480-px column on screen in `language`, the overlay drawn inside it.
    QWidget &column(const QString &language = QStringLiteral("ar"), int height = 800)
    {
        // The reference returned lasts until the next column() call or m_column.reset(). On a
        // repeated call the new column is built before the old one is destroyed.
        m_column = std::make_unique<LanguageColumn>(language, height);
        auto *layout = new QVBoxLayout(&m_column->column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        kit::Overlay::instance().setHost(&m_column->column);
        return m_column->column;
    }

    // A mark beside a title, in a row added to the column, then the column shown.
    HelpMark *addMark(const QString &topic, int size = 20, const QString &title = QStringLiteral("Titre"))
    {
        QWidget &host = m_column ? m_column->column : column();
        // The row is the mark's parentWidget(), which tests hide, show or delete to act on the
        // mark.
        auto *row = new QWidget(&host);
        row->setFixedHeight(56);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 0, 16, 0);
        auto *label = new QLabel(title, row);
        label->setFont(AppTheme::appBarTitle().font());
        layout->addWidget(label);
        auto *mark = new HelpMark(topic, size, row);
        layout->addWidget(mark);
        layout->addStretch(1);
        static_cast<QVBoxLayout *>(host.layout())->addWidget(row);
        return mark;
    }

    // Call it after the marks are added: the stretch goes below them and keeps them at the top.
    // ASSERT_TRUE needs a function returning void and leaves only this one, not the calling test.
    void showColumn()
    {
        static_cast<QVBoxLayout *>(m_column->column.layout())->addStretch(1);
        ASSERT_TRUE(m_column->show());
    }

    HelpSheet *openSheet() const { return m_column->column.findChild<HelpSheet *>(); }

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    kit::ManualClock clock;
    kit::ScopedClock scopedClock{&clock};
    helptest::ScopedSeenStore store;
    std::unique_ptr<LanguageColumn> m_column;
};

TEST_F(HelpMarkTest, DelayComesFromAFixedHashTheSameInEveryProcess)
{
    // Values of FNV-1a over UTF-8: any process, any run.
    EXPECT_EQ(HelpMark::topicHash(kWelcome), -1736136764);
    EXPECT_EQ(HelpMark::topicHash(kOrders), -1522595442);
    // The empty text hashes to the 32-bit starting value of FNV-1a, 2166136261, which read as
    // signed is -2128831035.
    EXPECT_EQ(HelpMark::topicHash(QString()), -2128831035);
    EXPECT_EQ(HelpMark::topicHash(QString::fromUtf8("كورفاني")), -1135261740);
    // The delays agree with 3 s plus the hash, sign dropped, modulo 7: 1736136764 leaves 5 and
    // gives 8 s, 1522595442 leaves 4 and gives 7 s, 2128831035 leaves 2 and gives 5 s.
    EXPECT_EQ(HelpMark::firstNudgeDelay(kWelcome), 8s);
    EXPECT_EQ(HelpMark::firstNudgeDelay(kOrders), 7s);
    EXPECT_EQ(HelpMark::firstNudgeDelay(QString()), 5s);

    QSet<qint64> delays;
    for (const QString &id : HelpTexts::ids()) {
        const auto delay = HelpMark::firstNudgeDelay(id);
        EXPECT_GE(delay, 3s) << id.toStdString();
        EXPECT_LE(delay, 9s) << id.toStdString();
        delays.insert(delay.count());
    }
    // That is one value for each whole second from 3 to 9, so changing the topic ids can upset
    // this count.
    EXPECT_EQ(delays.size(), 7) << "the topics spread over the whole 3-9 s window";
}

// The points fit 0.35 * sin(6 * pi * t) * (1 - t) for t from 0 to 1. At 1/12 the sine is at its
// first peak, 1, with 11/12 of the swing left; at 0.25 it is -1 with 0.75 left.
TEST_F(HelpMarkTest, WiggleIsThreeSwingsDyingOut)
{
    EXPECT_DOUBLE_EQ(HelpMark::wiggleAngleAt(0), 0);
    EXPECT_NEAR(HelpMark::wiggleAngleAt(1.0 / 12), 0.35 * (11.0 / 12), 1e-12);
    EXPECT_NEAR(HelpMark::wiggleAngleAt(0.25), -0.35 * 0.75, 1e-12);
    EXPECT_NEAR(HelpMark::wiggleAngleAt(1), 0, 1e-12);
}

TEST_F(HelpMarkTest, FirstNudgeAtItsDelayThenEveryThirtySeconds)
{
    column();
    HelpMark *mark = addMark(kWelcome);
    showColumn();
    QSignalSpy nudges(mark, &HelpMark::nudged);
    EXPECT_EQ(mark->size(), QSize(24, 24)) << "20 across with 2 px around";
    EXPECT_TRUE(mark->isNudging());

    // Stopping 1 ms short and then going on by 1 ms pins the moment exactly; the later steps do
    // the same for the bubble's end and the next nudge.
    clock.advance(7999ms);
    EXPECT_EQ(nudges.count(), 0);
    EXPECT_FALSE(mark->isBubbleShown());
    clock.advance(1ms);
    ASSERT_EQ(nudges.count(), 1);
    ASSERT_TRUE(mark->isBubbleShown());
    EXPECT_EQ(mark->bubble()->parentWidget(), &m_column->column);
    EXPECT_TRUE(QRect(QPoint(), m_column->column.size()).contains(mark->bubble()->geometry()));

    clock.advance(100ms);
    // By the curve tested above, 96 ms gives about 0.283 and 100 ms about 0.269, so the 0.02 lets
    // the animation lag the clock by a few milliseconds.
    EXPECT_NEAR(mark->wiggleAngle(), HelpMark::wiggleAngleAt(96.0 / 900), 0.02);
    clock.advance(820ms);
    EXPECT_EQ(mark->wiggleAngle(), 0) << "at rest once the 900 ms are over";

    clock.advance(3079ms); // 3999 ms after the nudge
    EXPECT_TRUE(mark->isBubbleShown());
    clock.advance(1ms);
    EXPECT_FALSE(mark->isBubbleShown()) << "the bubble goes after 4 s";

    clock.advance(25999ms); // 29999 ms after the first nudge
    EXPECT_EQ(nudges.count(), 1);
    clock.advance(1ms);
    EXPECT_EQ(nudges.count(), 2);
    EXPECT_TRUE(mark->isBubbleShown());
    // The second nudge came 30 s after the first; those at 60, 90 and 120 s follow, so 2 becomes
    // 5.
    clock.advance(90s);
    EXPECT_EQ(nudges.count(), 5);
}

TEST_F(HelpMarkTest, ATapStopsEverythingAndOpensTheSheet)
{
    column(QStringLiteral("fr"));
    HelpMark *mark = addMark(kWelcome);
    showColumn();
    QSignalSpy nudges(mark, &HelpMark::nudged);
    // 300 ms into the nudge, both the 900 ms wiggle and the 4 s bubble are still running, so the
    // tap has both to stop.
    clock.advance(8s + 300ms);
    ASSERT_TRUE(mark->isBubbleShown());
    ASSERT_NE(mark->wiggleAngle(), 0);

    QTest::mouseClick(mark, Qt::LeftButton);
    EXPECT_FALSE(mark->isBubbleShown());
    EXPECT_EQ(mark->wiggleAngle(), 0);
    EXPECT_FALSE(mark->isNudging());
    EXPECT_TRUE(mark->isSeen());
    EXPECT_TRUE(HelpSeenStore::isSeen(kWelcome));
    EXPECT_EQ(store.log->writes, 1);
    EXPECT_EQ(store.log->stored, QStringList{kWelcome});

    ASSERT_EQ(kit::Overlay::instance().openCount(), 1);
    HelpSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    const HelpEntry *entry = HelpTexts::entry(kWelcome);
    EXPECT_EQ(sheet->title(), entry->titleFr);
    EXPECT_EQ(sheet->body(), entry->bodyFr);
    EXPECT_EQ(sheet->button()->text(), QStringLiteral("Compris"));

    QTest::mouseClick(sheet->button(), Qt::LeftButton);
    flushDeletes();
    EXPECT_EQ(kit::Overlay::instance().openCount(), 0);

    // Five minutes would hold ten more cycles of 30 s; the one nudge counted is from before the
    // tap.
    clock.advance(5min);
    EXPECT_EQ(nudges.count(), 1) << "never again after the tap";
    EXPECT_FALSE(mark->isBubbleShown());
}

TEST_F(HelpMarkTest, TwoTapsWriteThePreferenceOnce)
{
    column();
    HelpMark *mark = addMark(kOrders, 16);
    showColumn();
    QTest::mouseClick(mark, Qt::LeftButton);
    ASSERT_EQ(kit::Overlay::instance().openCount(), 1);
    EXPECT_EQ(openSheet()->button()->text(), QString::fromUtf8("فهمت"));
    // With the first sheet closed, an open count of 1 after the second tap can only mean a new
    // one.
    kit::Overlay::instance().closeTop();
    flushDeletes();

    QTest::mouseClick(mark, Qt::LeftButton);
    EXPECT_EQ(kit::Overlay::instance().openCount(), 1) << "a seen mark still opens its sheet";
    EXPECT_EQ(store.log->writes, 1);
}

TEST_F(HelpMarkTest, MarksOfASeenTopicStartStill)
{
    // Marked before the mark is made, since a mark already standing goes on nudging, as the test
    // with two marks shows.
    helptest::run(HelpSeenStore::markSeen(kWelcome));
    column();
    HelpMark *mark = addMark(kWelcome);
    showColumn();
    QSignalSpy nudges(mark, &HelpMark::nudged);
    EXPECT_TRUE(mark->isSeen());
    EXPECT_FALSE(mark->isNudging());
    clock.advance(2min);
    EXPECT_EQ(nudges.count(), 0);
    EXPECT_EQ(mark->bubble(), nullptr);
}

TEST_F(HelpMarkTest, TwoMarksOfOneTopicNudgeIndependently)
{
    column();
    HelpMark *first = addMark(kWelcome);
    HelpMark *second = addMark(kWelcome, 18);
    showColumn();
    QSignalSpy firstNudges(first, &HelpMark::nudged);
    QSignalSpy secondNudges(second, &HelpMark::nudged);

    clock.advance(8s);
    EXPECT_EQ(firstNudges.count(), 1);
    EXPECT_EQ(secondNudges.count(), 1);
    // Both nudges fall due at 8 s because one topic gives one delay. Comparing the two flags with
    // NE asks for exactly one bubble and leaves open whose it is.
    EXPECT_NE(first->isBubbleShown(), second->isBubbleShown()) << "one bubble at a time";

    QTest::mouseClick(first, Qt::LeftButton);
    kit::Overlay::instance().closeTop();
    flushDeletes();
    EXPECT_FALSE(first->isBubbleShown());
    EXPECT_FALSE(second->isBubbleShown()) << "no bubble stays over the opening sheet";
    EXPECT_FALSE(first->isNudging());
    EXPECT_TRUE(second->isNudging()) << "the other mark goes on until it is made anew";

    clock.advance(30s);
    EXPECT_EQ(firstNudges.count(), 1);
    EXPECT_EQ(secondNudges.count(), 2);
    EXPECT_TRUE(second->isBubbleShown());

    // A mark made after the tap starts still.
    HelpMark *later = addMark(kWelcome);
    // A child added to a parent already on screen stays hidden until it is shown.
    later->parentWidget()->show();
    EXPECT_TRUE(later->isSeen());
    EXPECT_FALSE(later->isNudging());
}

TEST_F(HelpMarkTest, UnknownTopicIsEmptyAndInert)
{
    column();
    HelpMark *mark = addMark(QStringLiteral("no_such_topic"));
    showColumn();
    QSignalSpy nudges(mark, &HelpMark::nudged);
    QSignalSpy opened(mark, &HelpMark::opened);
    EXPECT_FALSE(mark->hasTopic());
    EXPECT_EQ(mark->size(), QSize(0, 0));
    EXPECT_EQ(mark->sizeHint(), QSize(0, 0));
    EXPECT_FALSE(mark->isNudging());
    EXPECT_TRUE(mark->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The clock counts the timers of the whole test, so 0 means the mark has not even started the
    // wait for a first nudge.
    EXPECT_EQ(clock.activeTimerCount(), 0);

    QTest::mouseClick(mark, Qt::LeftButton, {}, QPoint(0, 0));
    clock.advance(1min);
    EXPECT_EQ(nudges.count(), 0);
    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(kit::Overlay::instance().openCount(), 0);
    EXPECT_EQ(store.log->writes, 0);
}

TEST_F(HelpMarkTest, AMarkOffScreenDoesNotNudge)
{
    column();
    HelpMark *mark = addMark(kOrders);
    showColumn();
    QSignalSpy nudges(mark, &HelpMark::nudged);
    // The nudge due at 7 s falls while the row is hidden and is dropped, not put off: the row
    // returns at 7 s, yet the next nudge comes at 37 s.
    mark->parentWidget()->hide();
    clock.advance(7s);
    EXPECT_EQ(nudges.count(), 0);
    EXPECT_EQ(mark->bubble(), nullptr);
    mark->parentWidget()->show();
    clock.advance(30s);
    EXPECT_EQ(nudges.count(), 1) << "the 30-second cycle goes on";
}

// A mark on a page that scrolls: its bubble moves with it, goes when the mark leaves the view and
// goes when a sheet opens over the screen.
TEST_F(HelpMarkTest, TheBubbleFollowsItsMarkAndGoesWhenItScrollsAwayOrASheetOpens)
{
    QWidget &host = column(QStringLiteral("fr"), 400);
    auto *area = new QScrollArea(&host);
    area->setWidgetResizable(true);
    auto *page = new QWidget;
    auto *rows = new QVBoxLayout(page);
    // The 120 px above leave room for scrolling by 60 with the mark still in view; the 1200 below
    // let the scroll bar reach 400, which takes it out.
    rows->addSpacing(120);
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->addWidget(new QLabel(QStringLiteral("Numéros bancaires")));
    auto *mark = new HelpMark(kWelcome, 18);
    rowLayout->addWidget(mark);
    rowLayout->addStretch(1);
    rows->addWidget(row);
    rows->addSpacing(1200);
    area->setWidget(page);
    static_cast<QVBoxLayout *>(host.layout())->addWidget(area);
    showColumn();
    // The bubble is a child of the host, so both points are in host coordinates. The lambda uses
    // bubble() without a check, so call it only while a bubble exists.
    const auto offset = [&] { return mark->bubble()->pos() - mark->mapTo(&host, QPoint(0, 0)); };

    clock.advance(8s);
    ASSERT_TRUE(mark->isBubbleShown());
    const QPoint beside = offset();
    area->verticalScrollBar()->setValue(60);
    QCoreApplication::processEvents();
    ASSERT_TRUE(mark->isBubbleShown());
    EXPECT_EQ(offset(), beside) << "the bubble moved with its mark";

    area->verticalScrollBar()->setValue(400);
    QCoreApplication::processEvents();
    EXPECT_FALSE(mark->isBubbleShown()) << "the mark scrolled out of sight";

    area->verticalScrollBar()->setValue(0);
    // No simulated time passed during the scrolling, so 30 s bring exactly the second nudge and a
    // new bubble.
    clock.advance(30s);
    ASSERT_TRUE(mark->isBubbleShown());
    // The sheet is about another topic and the mark was not clicked, so the opening alone has to
    // hide the bubble.
    kit::spawn(HelpSheet::open(*HelpTexts::entry(kOrders), QStringLiteral("fr")), "another sheet");
    QCoreApplication::processEvents();
    EXPECT_FALSE(mark->isBubbleShown()) << "not over the sheet's dimmed background";
}

TEST_F(HelpMarkTest, MarkGoneStopsItsTimersAndBubble)
{
    column();
    HelpMark *mark = addMark(kWelcome);
    showColumn();
    clock.advance(8s);
    QPointer<QWidget> bubble = mark->bubble();
    ASSERT_TRUE(bubble);
    // The bubble is a child of the column, not of the row, so deleting the row does not take it
    // along; the mark has to do that as it goes. QPointer turns null only once the widget is
    // really deleted, and no event loop runs in between, so a deferred deletion would fail the
    // next check.
    delete mark->parentWidget();
    EXPECT_FALSE(bubble);
    EXPECT_EQ(clock.activeTimerCount(), 0);
    // A timer left behind would fire here, on a mark that is gone.
    clock.advance(1min);
}

TEST_F(HelpMarkTest, LongSheetStaysWithinSeventyPercentAndScrolls)
{
    QWidget &host = column(QStringLiteral("ar"), 420);
    HelpMark *mark = addMark(QStringLiteral("shop_client_detail"));
    showColumn();
    QTest::mouseClick(mark, Qt::LeftButton);
    HelpSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    flushDeletes();
    QCoreApplication::sendPostedEvents();
    // For this 420 px host the cap is 294 px.
    EXPECT_LE(sheet->height(), int(0.7 * host.height()));
    EXPECT_EQ(sheet->width(), host.width());
    // QRect::bottom() is the last row inside the rectangle, so 419 in a 420 px host means the
    // sheet sits on the bottom edge.
    EXPECT_EQ(sheet->geometry().bottom(), host.height() - 1);
    EXPECT_GT(sheet->bodyArea()->verticalScrollBar()->maximum(), 0) << "the rest of the body scrolls";
    EXPECT_EQ(sheet->layoutDirection(), Qt::RightToLeft);
}

TEST_F(HelpMarkTest, ShortSheetTakesTheHeightOfItsText)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("fr"), QStringLiteral("shop_charts")},
        {QStringLiteral("ar"), QStringLiteral("shop_customers_cards")},
        {QStringLiteral("ar"), QStringLiteral("auth_choose_role")},
    };
    for (const auto &[language, topic] : cases) {
        SCOPED_TRACE((language + u' ' + topic).toStdString());
        QWidget &host = column(language);
        HelpMark *mark = addMark(topic);
        showColumn();
        QTest::mouseClick(mark, Qt::LeftButton);
        HelpSheet *sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        QCoreApplication::sendPostedEvents();
        // The column is 800 px high here, so the cap is 560 px; staying under it shows that the
        // text, not the cap, sets the height.
        EXPECT_LT(sheet->height(), int(0.7 * host.height()));
        EXPECT_EQ(sheet->height(), sheet->heightForWidth(host.width()));
        EXPECT_EQ(sheet->bodyArea()->verticalScrollBar()->maximum(), 0) << "all the text in view";
        EXPECT_EQ(sheet->layoutDirection(), language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        kit::Overlay::instance().closeTop();
        flushDeletes();
        m_column.reset();
        flushDeletes();
    }
}

// Pictures for review by eye (KORVANI_WIDGET_SHOTS names a folder): the mark with its bubble
// beside a title and beside a section heading, then its sheet, in both languages.
TEST_F(HelpMarkTest, RendersMarkBubbleAndSheet)
{
    for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")}) {
        SCOPED_TRACE(language.toStdString());
        const bool french = language == u"fr";
        while (kit::Overlay::instance().closeTop()) {
        }
        flushDeletes();
        column(language);
        addMark(QStringLiteral("shop_debts"), 20,
                french ? QStringLiteral("Dettes") : QString::fromUtf8("الديون"));
        auto *spacer = new QWidget(&m_column->column);
        spacer->setFixedHeight(40);
        static_cast<QVBoxLayout *>(m_column->column.layout())->addWidget(spacer);
        HelpMark *section =
            addMark(QStringLiteral("shop_customers_cards"), 20,
                    french ? QStringLiteral("Aperçu de vos clients") : QString::fromUtf8("نبذة عن زبنائك"));
        showColumn();
        // One bubble at a time: the picture waits for the section's own nudge.
        for (int second = 0; second < 10 && !section->isBubbleShown(); ++second)
            clock.advance(1s);
        // Ten steps of 1 s outlast the longest first delay, 9 s. If the section still has no
        // bubble by then, the test stops before saving a picture without one.
        ASSERT_TRUE(section->isBubbleShown());
        saveShot(&m_column->column, QStringLiteral("help_mark_") + language);

        QTest::mouseClick(section, Qt::LeftButton);
        ASSERT_NE(openSheet(), nullptr);
        saveShot(&m_column->column, QStringLiteral("help_sheet_") + language);
        kit::Overlay::instance().closeTop();
        flushDeletes();

        m_column.reset();
        flushDeletes();
        column(language, 640);
        HelpMark *longMark = addMark(QStringLiteral("shop_client_detail"));
        showColumn();
        QTest::mouseClick(longMark, Qt::LeftButton);
        ASSERT_NE(openSheet(), nullptr);
        saveShot(&m_column->column, QStringLiteral("help_sheet_long_") + language);
        kit::Overlay::instance().closeTop();
        flushDeletes();
        m_column.reset();
        // The taps marked these topics as seen, and a mark made for a seen topic starts still;
        // without this the second language would have no section bubble to show.
        HelpSeenStore::reset();
    }
}

// For failure messages: QRect(0, 60, 480, 34) comes out as "(0,60 480x34)".
std::string rectText(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// A bottom bar of two entries, enough to be the bar the bubbles keep off.
class TwoEntryBar : public BottomNavBar
{
public:
    TwoEntryBar() : BottomNavBar(entries(), QStringLiteral("testNav"), nullptr) {}

protected:
    void markSeen() override {}
    void refreshBadges() override {}

private:
    // Static, because the constructor passes the result to the base class before this object is
    // built. The list is made on the first call and lives until exit, so the reference stays
    // valid.
    static const QList<Entry> &entries()
    {
        static const QList<Entry> list{{QStringLiteral("/a"), 0xE88A, {u"الرئيسية", u"Accueil"}},
                                       {QStringLiteral("/b"), 0xE8CC, {u"الطلبات", u"Commandes"}}};
        return list;
    }
};

// A screen: a back arrow, a centred title with a mark at its end, two tabs each with a mark, a
// button with a mark beside it, a clickable row with its mark, and a mark just above the bottom
// bar. As the nudges come and go, at most one bubble shows, and it never covers a control, a
// title, a tab, a mark or the bottom bar: the marks hemmed in by them only wiggle.
TEST_F(HelpMarkTest, OneBubbleAtATimeNeverOverAControlATitleOrTheBottomBar)
{
    for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")}) {
        SCOPED_TRACE(language.toStdString());
        const bool fr = language == QLatin1String("fr");
        QWidget &host = column(language, 640);
        // From here `column` names the layout and hides the fixture's column() for the rest of the
        // loop body.
        auto *column = static_cast<QVBoxLayout *>(host.layout());
        QList<QWidget *> keepOff;
        auto *header = new QWidget(&host);
        header->setFixedHeight(56);
        auto *headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(16, 0, 16, 0);
        auto *back = new QToolButton;
        back->setText(QStringLiteral("<"));
        headerRow->addWidget(back);
        auto *title = new QLabel(fr ? QStringLiteral("Commandes") : QString::fromUtf8("الطلبات"));
        title->setAlignment(Qt::AlignCenter);
        title->setFont(AppTheme::appBarTitle().font());
        // Stretch 1 makes the label far wider than its letters, which is why only its text
        // rectangle is kept free below.
        headerRow->addWidget(title, 1);
        headerRow->addWidget(new HelpMark(QStringLiteral("shop_customers_cards"), 20));
        column->addWidget(header);
        keepOff << back;

        auto *tabs = new QWidget(&host);
        tabs->setFixedHeight(46);
        auto *tabRow = new QHBoxLayout(tabs);
        tabRow->setContentsMargins(0, 0, 0, 0);
        for (const QString &topic : {kOrders, QStringLiteral("shop_orders_history")}) {
            auto *cell = new QWidget(tabs);
            auto *cellRow = new QHBoxLayout(cell);
            cellRow->setContentsMargins(0, 0, 0, 0);
            cellRow->addStretch(1);
            auto *tab = new QPushButton(topic == kOrders ? QStringLiteral("En cours") : QStringLiteral("Historique"));
            tab->setCheckable(true);
            tab->setFlat(true);
            cellRow->addWidget(tab);
            cellRow->addWidget(new HelpMark(topic, 16));
            cellRow->addStretch(1);
            tabRow->addWidget(cell, 1);
            keepOff << tab;
        }
        column->addWidget(tabs);

        auto *buttonRow = new QHBoxLayout;
        buttonRow->setContentsMargins(16, 8, 16, 8);
        auto *save = new QPushButton(fr ? QStringLiteral("Enregistrer les numéros") : QString::fromUtf8("حفظ الأرقام"));
        save->setMinimumHeight(44);
        buttonRow->addWidget(save, 1);
        buttonRow->addWidget(new HelpMark(QStringLiteral("shop_bank_numbers"), 20));
        column->addLayout(buttonRow);
        keepOff << save;

        auto *menuRow = new QWidget(&host);
        // The row is a plain QWidget; the hand cursor is all that marks it as clickable.
        menuRow->setCursor(Qt::PointingHandCursor);
        menuRow->setFixedHeight(48);
        auto *menuLayout = new QHBoxLayout(menuRow);
        menuLayout->setContentsMargins(16, 0, 16, 0);
        menuLayout->addWidget(new QLabel(fr ? QStringLiteral("Code staff") : QString::fromUtf8("رمز الموظف")));
        menuLayout->addStretch(1);
        menuLayout->addWidget(new HelpMark(QStringLiteral("shop_staff_pin"), 18));
        column->addWidget(menuRow);
        keepOff << menuRow;
        column->addStretch(1);

        auto *lastRow = new QHBoxLayout;
        lastRow->setContentsMargins(16, 0, 16, 0);
        lastRow->addWidget(new QLabel(fr ? QStringLiteral("Statistiques") : QString::fromUtf8("الإحصائيات")));
        lastRow->addWidget(new HelpMark(QStringLiteral("shop_charts"), 20));
        lastRow->addStretch(1);
        column->addLayout(lastRow);
        auto *bar = new TwoEntryBar;
        column->addWidget(bar);
        keepOff << bar;
        // Shown directly, because showColumn() would add another stretch below the bar and lift it
        // off the bottom edge.
        ASSERT_TRUE(m_column->show());

        // The title's letters; the controls and the bar whole.
        QList<QRect> never{HelpBubblePlacement::shownTextRect(title, &host)};
        // The rectangles are taken once, in host coordinates, after the screen is shown; before
        // that the layouts have not placed the widgets.
        for (QWidget *widget : keepOff)
            never.append(QRect(widget->mapTo(&host, QPoint(0, 0)), widget->size()));
        for (HelpMark *mark : host.findChildren<HelpMark *>())
            never.append(QRect(mark->mapTo(&host, QPoint(0, 0)), mark->size()));
        QSet<const HelpMark *> spoke;
        // 45 s hold at least two nudge times for each mark: the first at 9 s at the latest, the
        // second 30 s later, at 39 s at the latest.
        for (int second = 0; second < 45; ++second) {
            clock.advance(1s);
            QList<QRect> shown;
            for (QWidget *bubble : host.findChildren<QWidget *>(QStringLiteral("helpMarkBubble")))
                if (bubble->isVisible())
                    shown.append(bubble->geometry());
            ASSERT_LE(shown.size(), 1) << "at " << second + 1 << " s";
            for (const QRect &bubble : shown) {
                EXPECT_TRUE(host.rect().contains(bubble));
                for (const QRect &kept : never)
                    EXPECT_FALSE(bubble.intersects(kept))
                        << "at " << second + 1 << " s " << rectText(bubble) << " over " << rectText(kept);
            }
            for (const HelpMark *mark : host.findChildren<HelpMark *>())
                if (mark->isBubbleShown())
                    spoke.insert(mark);
            // The count starts at 0, so this is the picture at 10 s, once all first nudges have
            // been due.
            if (second == 9)
                saveShot(&host, QStringLiteral("help_bubble_one_at_a_time_") + language);
        }
        EXPECT_GE(spoke.size(), 2) << "the marks take turns";
        m_column.reset();
        flushDeletes();
    }
}

TEST(HelpBubblePlacement, AboveWhenItFitsElseBesideThenBelow)
{
    const QRect bounds(0, 0, 480, 800);
    const QRect mark(200, 100, 24, 24);
    const QList<QSize> shapes{QSize(180, 26), QSize(100, 44)};
    using Placement = HelpBubblePlacement;
    const QRect above = Placement::place(mark, shapes, bounds, {}, Qt::LeftToRight);
    // In whole pixels mark.center().x() is 211, so the left edge is at 121; the top is at 68,
    // which leaves 6 px between bubble and mark.
    EXPECT_EQ(above, QRect(mark.center().x() - 90, 100 - 6 - 26, 180, 26)) << "centred above the mark";

    // Something written above: one line still fits above? No, so beside on the end side (right).
    const QList<Placement::Obstacle> textAbove{{QRect(0, 60, 480, 34), Placement::headingWeight}};
    // The heading covers y 60 to 93. Above the mark the first shape would take y 68 to 93 and the
    // second 50 to 93, so both hit it.
    const QRect beside = Placement::place(mark, shapes, bounds, textAbove, Qt::LeftToRight);
    // QRect::right() is the last column inside, 223, hence the + 1: the bubble starts at 230.
    // Mirrored, it ends at 193.
    EXPECT_EQ(beside.left(), mark.right() + 1 + 6);
    EXPECT_LE(std::abs(beside.center().y() - mark.center().y()), 1);
    const QRect besideRtl = Placement::place(mark, shapes, bounds, textAbove, Qt::RightToLeft);
    EXPECT_EQ(besideRtl.right(), mark.left() - 6 - 1) << "the end is on the left right to left";

    // Text above and on both sides: below.
    const QList<Placement::Obstacle> walled{textAbove[0], {QRect(0, 100, 480, 24), Placement::textWeight}};
    // The text band covers y 100 to 123, the mark's own height, and so shuts both sides; below,
    // the bubble starts at 130.
    const QRect below = Placement::place(mark, shapes, bounds, walled, Qt::LeftToRight);
    EXPECT_EQ(below.top(), mark.bottom() + 1 + 6);

    // At the top of the host there is no above: a bubble covers plain text before a heading.
    const QRect top(440, 10, 24, 24);
    const QList<Placement::Obstacle> crowded{{QRect(0, 0, 480, 40), Placement::headingWeight},
                                             {QRect(0, 40, 480, 60), Placement::textWeight}};
    // Above, the bubble would start at 10 - 6 - 26 = -22, outside the host. Below, it would start
    // at y 40, clear of the heading (0 to 39) and over plain text only.
    const QRect least = Placement::place(top, shapes, bounds, crowded, Qt::LeftToRight);
    EXPECT_FALSE(least.intersects(crowded[0].rect)) << least.x() << "," << least.y();
    EXPECT_TRUE(bounds.contains(least));

    // Controls or headings on every side: no place at all rather than one over them.
    const QList<Placement::Obstacle> boxedIn{{QRect(0, 0, 480, 40), Placement::headingWeight},
                                             {QRect(0, 40, 480, 60), Placement::headingWeight}};
    // The rectangles are the same, but the lower band now weighs as a heading, so covering it is
    // no longer allowed. An empty rectangle stands for no place.
    EXPECT_TRUE(Placement::place(top, shapes, bounds, boxedIn, Qt::LeftToRight).isEmpty());
}

} // namespace

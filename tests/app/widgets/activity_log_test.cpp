/*
 * Checks the activity log widgets: the totals and labels of the summary, the grouping of entries
 * under day headers, the look of a tile, lazy row building and pull to refresh. Tests build
 * entries with the helpers below, hand them to a summary, list or tile, and read the result back
 * through the widgets' object names. The list tests share a fixture whose manual clock stands at
 * 14:30 on the fixed day, which is what makes "today" and "yesterday" predictable.
 */
#include "core/theme/app_theme.h"
#include "core/utils/bidi.h"
#include "core/utils/fmt.h"
#include "presentation/widgets/common/activity_log_list.h"
#include "presentation/widgets/common/activity_log_summary.h"
#include "presentation/widgets/common/activity_log_tile.h"
#include "presentation/widgets/common/clamped_label.h"
#include "widget_test_support.h"

#include <kit/clock.h>
#include <kit/completer.h>
#include <kit/lazy_list.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Wednesday 15 October 2025, 14:30 local.
const QDate today(2025, 10, 15);

// With no time zone given, the QDateTime is in local time, the zone the lists are expected to
// group and print in.
QDateTime at(const QDate &day, int hour, int minute)
{
    return QDateTime(day, QTime(hour, minute));
}

// Builds an entry from just the parts a case cares about. Amount and value label stay unset unless
// given, which differs from an amount of 0: a zero still shows as a value on its tile, an unset
// one does not.
ActivityLogEntry entry(QDateTime when, ActivityKind kind, std::optional<double> amount = {},
                       std::optional<QString> valueLabel = {}, QString title = QStringLiteral("Entrée"))
{
    ActivityLogEntry e;
    e.at = std::move(when);
    e.title = std::move(title);
    e.kind = kind;
    if (amount)
        e.amount = Decimal::fromDouble(*amount);
    e.valueLabel = std::move(valueLabel);
    return e;
}

// Purchases come from the value labels of orders, while debts and repayments come from the sign of
// the amount, whatever the kind. The three expected numbers of a case are in the order purchases,
// debts, repayments.
TEST(ActivityLogSummary, TotalsFollowAmountsAndOrderLabels)
{
    struct Case
    {
        const char *what;
        QList<ActivityLogEntry> entries;
        double purchases, debts, repayments;
    };
    const QDateTime t = at(today, 10, 0);
    // In the mixed case 200 goes to debts, and 150.5 + 49.5 = 200 to repayments. An order with
    // both an amount of 300 and the label "300 UM" counts twice, once as a purchase through its
    // label and once as a debt through its positive amount.
    const Case cases[] = {
        {"nothing", {}, 0, 0, 0},
        {"amount 0 counts 0 towards repayments", {entry(t, ActivityKind::debtPaid, 0.0)}, 0, 0, 0},
        {"positive to debts, the others' absolute values to repayments",
         {entry(t, ActivityKind::debtAdded, 200.0), entry(t, ActivityKind::debtPaid, -150.5),
          entry(t, ActivityKind::cashPayment, -49.5)},
         0,
         200,
         200},
        {"order label with a thousands comma",
         {entry(t, ActivityKind::order, {}, QStringLiteral("1,500 UM"))},
         1500,
         0,
         0},
        {"cancelled order not counted",
         {entry(t, ActivityKind::orderCancelled, {}, QStringLiteral("500 UM")),
          entry(t, ActivityKind::order, {}, QStringLiteral("250 UM"))},
         250,
         0,
         0},
        {"label without digits adds 0",
         {entry(t, ActivityKind::order, {}, QStringLiteral("gratuit"))},
         0,
         0,
         0},
        {"label that is not a number adds 0",
         {entry(t, ActivityKind::order, {}, QStringLiteral("1.2.3 UM"))},
         0,
         0,
         0},
        {"an order with an amount counts both",
         {entry(t, ActivityKind::order, 300.0, QStringLiteral("300 UM"))},
         300,
         300,
         0},
        {"labels of other kinds never purchases",
         {entry(t, ActivityKind::posSale, {}, QStringLiteral("900 UM"))},
         0,
         0,
         0},
    };
    for (const Case &c : cases) {
        // Names the failing case, since the expectations below are the same lines for each of
        // them.
        SCOPED_TRACE(c.what);
        const ActivityLogTotals totals = ActivityLogSummary::totalsOf(c.entries);
        // Both sides are Decimal, so the comparison is between values converted the same way and
        // not between raw doubles.
        EXPECT_EQ(totals.purchases, Decimal::fromDouble(c.purchases));
        EXPECT_EQ(totals.debtsAdded, Decimal::fromDouble(c.debts));
        EXPECT_EQ(totals.repayments, Decimal::fromDouble(c.repayments));
    }
}

// Cell 0 holds purchases, cell 1 debts added and cell 2 repayments; the labels of a case are
// listed in that order.
TEST(ActivityLogSummary, CellsShowMoneyAndLabelsInTheLanguage)
{
    applyTheme();
    struct Case
    {
        QString language;
        QStringList labels;
    };
    const Case cases[] = {
        {QStringLiteral("fr"),
         {QStringLiteral("Achats"), QStringLiteral("Dettes +"), QStringLiteral("Paiements")}},
        {QStringLiteral("ar"),
         {QStringLiteral("مشتريات"), QStringLiteral("ديون أضيفت"), QStringLiteral("تسديدات")}},
    };
    for (const Case &c : cases) {
        // The column sets the language for this round, so it has to exist before the summary
        // builds its texts.
        LanguageColumn column(c.language);
        ActivityLogSummary empty;
        for (int i = 0; i < 3; ++i) {
            // Stripping removes the direction marks around the amount, so that one expected text
            // serves both French and Arabic.
            EXPECT_EQ(Bidi::strip(empty.amountText(i)), QStringLiteral("0 UM"));
            EXPECT_EQ(empty.labelText(i), c.labels[i]);
        }
    }
    // One entry for each cell: the order's label gives 1500, the debt 2500 and the repayment 700,
    // its sign dropped.
    ActivityLogSummary summary({entry(at(today, 9, 0), ActivityKind::order, {}, QStringLiteral("1,500 UM")),
                                entry(at(today, 9, 0), ActivityKind::debtAdded, 2500.0),
                                entry(at(today, 9, 0), ActivityKind::debtPaid, -700.0)});
    // The first cell is compared with the formatter's own output, marks included; the next two pin
    // the visible text, where 2500 is shortened to 2.5K and 700 stays whole.
    EXPECT_EQ(summary.amountText(0), Fmt::money(1500));
    EXPECT_EQ(Bidi::strip(summary.amountText(1)), QStringLiteral("2.5K UM"));
    EXPECT_EQ(Bidi::strip(summary.amountText(2)), QStringLiteral("700 UM"));

    // A list with no entries has no rows at all, not even a day header.
    ActivityLogList list;
    EXPECT_EQ(list.list()->rowCount(), 0);
}

// Puts the theme and a fixed present in place for the list tests, because the header labels depend
// on the current day.
class ActivityLogListTest : public ::testing::Test
{
protected:
    void SetUp() override { applyTheme(); }

    // The rows of a list as shown: "#label" for a day header, else the entry's title.
    static QStringList shownRows(ActivityLogList &list)
    {
        // Walks the rows through the lazy list and tells headers from tiles by the object name of
        // the label inside. The '#' prefix keeps a header from being mistaken for an entry whose
        // title has the same text.
        QStringList rows;
        for (int i = 0; i < list.list()->rowCount(); ++i) {
            QWidget *row = list.list()->rowWidget(i);
            // A row the list gives no widget for is recorded as "?", so the comparison fails at
            // that position instead of crashing.
            if (!row) {
                rows << QStringLiteral("?");
                continue;
            }
            if (auto *day = row->findChild<QLabel *>(QStringLiteral("activityDay")))
                rows << u'#' + day->text();
            else if (auto *title = row->findChild<ClampedLabel *>(QStringLiteral("activityTitle")))
                rows << title->text();
        }
        return rows;
    }

    // Declared before the scoped clock, which holds its address; members are destroyed in reverse
    // order, so the pointer stays valid for as long as it is installed.
    kit::ManualClock clock{at(today, 14, 30)};
    kit::ScopedClock scoped{&clock};
};

// The list keeps the order it is given: it neither sorts nor merges days, so a day that comes back
// later gets a second header.
TEST_F(ActivityLogListTest, HeaderBeforeEveryChangeOfDayInTheGivenOrder)
{
    const QDate yesterday = today.addDays(-1);
    const QString longTitle = QStringLiteral(
        "Commande #A1B2C3D4 : riz, sucre, lait entier, farine, huile et thé vert pour toute la semaine");
    // Six entries make four headers: today (two entries), yesterday, today again, then 5 March
    // with the last two. The long title shows that the full text is kept even when it takes more
    // than one line.
    QList<ActivityLogEntry> entries = {
        entry(at(today, 10, 0), ActivityKind::order, {}, QStringLiteral("1,250 UM"), longTitle),
        entry(at(today, 9, 0), ActivityKind::orderCancelled, {}, QStringLiteral("500 UM"),
              QStringLiteral("b")),
        entry(at(yesterday, 20, 0), ActivityKind::debtAdded, 50.0, {}, QStringLiteral("c")),
        // Not sorted by day: today again, then an older day.
        entry(at(today, 8, 0), ActivityKind::debtPaid, -50.0, {}, QStringLiteral("d")),
        entry(at(QDate(2025, 3, 5), 12, 0), ActivityKind::bookEvent, {}, {}, QStringLiteral("e")),
        entry(at(QDate(2025, 3, 5), 11, 0), ActivityKind::posSale, {}, {}, QStringLiteral("f")),
    };
    entries[2].description =
        QStringLiteral("Ajouté à la caisse par la boutique, à régler avant la fin du mois");
    struct Case
    {
        QString language;
        QStringList rows;
    };
    // Today and yesterday are words in the language; the older day is written as day/month/year
    // without leading zeros, the same in both languages.
    const Case cases[] = {
        {QStringLiteral("fr"),
         {"#Aujourd'hui", longTitle, "b", "#Hier", "c", "#Aujourd'hui", "d", "#5/3/2025", "e", "f"}},
        {QStringLiteral("ar"),
         {QStringLiteral("#اليوم"), longTitle, "b", QStringLiteral("#أمس"), "c", QStringLiteral("#اليوم"),
          "d", "#5/3/2025", "e", "f"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        // A new column for each language, with the widgets created after it so that they are built
        // in that language.
        LanguageColumn column(c.language);
        auto *layout = new QVBoxLayout(&column.column);
        layout->setContentsMargins(0, 12, 0, 0);
        auto *summary = new ActivityLogSummary(entries);
        auto *card = new QHBoxLayout;
        card->setContentsMargins(12, 0, 12, 0);
        card->addWidget(summary);
        layout->addLayout(card);
        auto *list = new ActivityLogList(entries);
        layout->addWidget(list, 1);
        // The window has to be shown and laid out before the rows are read, as the list builds
        // them only for the visible area.
        ASSERT_TRUE(column.show());
        EXPECT_EQ(shownRows(*list), c.rows);
        saveShot(&column.column, QStringLiteral("activity_log_days_") + c.language);
    }
}

// Entries arrive with different offsets, and both the grouping and the printed time must convert
// them first. Grouping by the date as received would put the "utc" entry under yesterday instead
// of today.
TEST_F(ActivityLogListTest, DayAndTimeAreShownInLocalTime)
{
    LanguageColumn column(QStringLiteral("fr"));
    // Here is UTC+4: 20:30 UTC yesterday is 00:30 today, 22:30 UTC two days ago is 02:30 yesterday,
    // and 23:00 at UTC+1 on the 12th is 02:00 on the 13th.
    ActivityLogList list(
        {entry(at(today, 0, 5), ActivityKind::order, {}, {}, QStringLiteral("early")),
         entry(QDateTime(today.addDays(-1), QTime(20, 30), Qt::UTC), ActivityKind::order, {}, {},
               QStringLiteral("utc")),
         entry(QDateTime(today.addDays(-2), QTime(22, 30), Qt::UTC), ActivityKind::order, {}, {},
               QStringLiteral("late")),
         entry(QDateTime::fromString(QStringLiteral("2025-10-12T23:00:00+01:00"), Qt::ISODate),
               ActivityKind::order, {}, {}, QStringLiteral("offset"))});
    list.resize(480, 600);
    list.show();
    EXPECT_EQ(shownRows(list), (QStringList{"#Aujourd'hui", "early", "utc", "#Hier", "late", "#13/10/2025",
                                            "offset"}));
    // Row numbers count the headers: 0 is today's, 1 and 2 are its entries, 3 is yesterday's, 4
    // its entry, 5 the header of the 13th and 6 the last entry.
    auto timeOf = [&](int row) {
        return list.list()->rowWidget(row)->findChild<QLabel *>(QStringLiteral("activityTime"))->text();
    };
    EXPECT_EQ(timeOf(1), QStringLiteral("00:05"));
    EXPECT_EQ(timeOf(2), QStringLiteral("00:30"));
    EXPECT_EQ(timeOf(4), QStringLiteral("02:30"));
    EXPECT_EQ(timeOf(6), QStringLiteral("02:00"));
}

// The amount decides sign and colour: above zero is a red plus, zero or below a green minus. The
// label is used only when there is no amount, and with neither the tile has no value label.
TEST_F(ActivityLogListTest, TileValueSignColourAndStrike)
{
    struct Case
    {
        const char *what;
        ActivityLogEntry entry;
        QString text; // empty: no value shown
        QColor color;
        bool struck;
    };
    const QDateTime t = at(today, 11, 0);
    // The minus is the character U+2212, not the hyphen of the keyboard, so it is spelled by its
    // code to keep the two apart. An order with amount -10 and label "10 UM" shows the amount,
    // with its minus.
    const Case cases[] = {
        {"zero is a green minus", entry(t, ActivityKind::debtPaid, 0.0), QString(QChar(0x2212)) + "0 UM",
         AppTheme::success(), false},
        {"debt added is a red plus", entry(t, ActivityKind::debtAdded, 1500.0), "+1.5K UM", AppTheme::error(),
         false},
        {"repayment shows its absolute value", entry(t, ActivityKind::debtPaid, -250.0),
         QString(QChar(0x2212)) + "250 UM", AppTheme::success(), false},
        {"order value label", entry(t, ActivityKind::order, {}, QStringLiteral("1,500 UM")), "1,500 UM",
         AppTheme::accentText(), false},
        {"cancelled order struck in grey",
         entry(t, ActivityKind::orderCancelled, {}, QStringLiteral("500 UM")), "500 UM", AppTheme::inkFaint(), true},
        {"amount wins over the label", entry(t, ActivityKind::order, -10.0, QStringLiteral("10 UM")),
         QString(QChar(0x2212)) + "10 UM", AppTheme::success(), false},
        {"neither: only the time", entry(t, ActivityKind::posSale), {}, {}, false},
    };
    LanguageColumn column(QStringLiteral("fr"));
    QList<ActivityLogEntry> entries;
    // The entries share one time, so they fall under a single header and case i sits at row i + 1.
    for (const Case &c : cases)
        entries << c.entry;
    ActivityLogList list(entries, {}, &column.column);
    list.resize(480, 800);
    ASSERT_TRUE(column.show());
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        QWidget *tile = list.list()->rowWidget(i + 1); // after the one header
        ASSERT_NE(tile, nullptr);
        auto *value = tile->findChild<QLabel *>(QStringLiteral("activityValue"));
        EXPECT_EQ(tile->findChild<QLabel *>(QStringLiteral("activityTime"))->text(), QStringLiteral("11:00"));
        // The expectation is that the label does not exist, not that it is empty or hidden; the
        // remaining checks need one and are skipped.
        if (c.text.isEmpty()) {
            EXPECT_EQ(value, nullptr);
            continue;
        }
        ASSERT_NE(value, nullptr);
        // Style sheet colours and fonts reach the palette and font only when the widget is
        // polished, so this comes before they are read.
        value->ensurePolished();
        EXPECT_EQ(Bidi::strip(value->text()), c.text);
        // Compared as rgba values, because QColor equality also takes the colour specification
        // into account.
        EXPECT_EQ(value->palette().color(QPalette::WindowText).rgba(), c.color.rgba());
        EXPECT_EQ(value->font().strikeOut(), c.struck);
        EXPECT_TRUE(value->font().bold());
    }
}

// Uses bare tiles without a list, so the layout and scrolling of the list play no part in the
// result.
TEST_F(ActivityLogListTest, TileShowsIconTitleAndOnlyANonEmptyDescription)
{
    LanguageColumn column(QStringLiteral("fr"));
    ActivityLogEntry withText =
        entry(at(today, 9, 0), ActivityKind::bookEvent, {}, {}, QStringLiteral("Carnet"));
    withText.description = QStringLiteral("Carnet de crédit ouvert");
    ActivityLogEntry blank = entry(at(today, 9, 0), ActivityKind::debtAdded, 5.0);
    // A description that is set but empty must count as none; the tile then creates no label that
    // would take up space.
    blank.description = QString();
    // Tiles take their look from the list's style sheet.
    QWidget holder;
    // The sheet goes on the parent, and the tiles inherit it; without it the icon would not have
    // the warning colour expected below.
    holder.setStyleSheet(ActivityLogTile::styleSheet());
    auto *a = new ActivityLogTile(withText, &holder);
    auto *b = new ActivityLogTile(blank, &holder);
    auto *icon = a->findChild<QLabel *>(QStringLiteral("activityIcon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->text(), QString(QChar(0xEA19)));
    icon->ensurePolished();
    EXPECT_EQ(icon->palette().color(QPalette::WindowText).rgba(), AppTheme::warning().rgba());
    EXPECT_EQ(a->findChild<ClampedLabel *>(QStringLiteral("activityDescription"))->text(),
              QStringLiteral("Carnet de crédit ouvert"));
    EXPECT_EQ(b->findChild<ClampedLabel *>(QStringLiteral("activityDescription")), nullptr);
}

// Checks the wrapping at a chosen width directly, without showing the label, so no window size
// matters.
TEST_F(ActivityLogListTest, LongTitleStopsAtTwoLinesWithAnEllipsis)
{
    ClampedLabel label(
        QStringLiteral("Commande de riz, de sucre, de lait entier, de farine, d'huile et de thé vert"
                       " pour toute la semaine prochaine"),
        2);
    const QStringList lines = label.visibleLines(150);
    ASSERT_EQ(lines.size(), 2);
    // The second line ends in the single character U+2026, which marks that text was cut off.
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    // The height stays at two lines however long the text is, which keeps a tile from growing with
    // its title.
    EXPECT_EQ(label.heightForWidth(150), 2 * label.fontMetrics().lineSpacing());
    // At 2000 px the whole title fits, so the limit of two is a maximum and not a fixed number of
    // lines.
    EXPECT_EQ(label.visibleLines(2000).size(), 1);
}

// Row data exists for the whole log, but widgets are built only near the visible part, and jumping
// to the end must not add up widgets on the way.
TEST_F(ActivityLogListTest, ThousandsOfEntriesBuildOnlyTheRowsInView)
{
    QList<ActivityLogEntry> entries;
    // Entry i lies i hours before noon today. The first day holds 13 entries (12:00 back to
    // 00:00); the other 4987 at 24 a day fill 207 days and part of one more, so 1 + 208 = 209
    // days.
    for (int i = 0; i < 5000; ++i)
        entries << entry(at(today, 12, 0).addSecs(-i * 3600), ActivityKind::order, {},
                         QStringLiteral("100 UM"));
    ActivityLogList list(entries);
    list.resize(480, 800);
    list.show();
    EXPECT_EQ(list.rows().size(), size_t(5000 + 209)); // a header for each of the 209 days
    EXPECT_LT(list.list()->builtRowCount(), 40);
    // After the jump the last row must have its widget while the count stays under the same limit,
    // so rows left behind have to be released.
    list.list()->scrollToRow(int(list.rows().size()) - 1);
    EXPECT_NE(list.list()->rowWidget(int(list.rows().size()) - 1), nullptr);
    EXPECT_LT(list.list()->builtRowCount(), 40);
}

// Holds the refresh open with a completer, so that the running state can be observed before the
// action ends.
TEST_F(ActivityLogListTest, PullingATileDownRunsTheRefreshAction)
{
    LanguageColumn column(QStringLiteral("fr"));
    int calls = 0;
    kit::Completer<bool> done;
    auto *list = new ActivityLogList(
        {entry(at(today, 9, 0), ActivityKind::order, {}, QStringLiteral("10 UM"))},
        [&]() -> QCoro::Task<> {
            // Counts before the first suspension, so one pull is seen at once even though the
            // action has not finished.
            ++calls;
            co_await done.task();
        },
        &column.column);
    list->resize(480, 600);
    ASSERT_TRUE(column.show());
    // The press lands on a tile's title; the frame sees it through the list.
    QWidget *title = list->list()->rowWidget(1)->findChild<ClampedLabel *>(QStringLiteral("activityTitle"));
    const QPoint start = title->rect().center();
    QTest::mousePress(title, Qt::LeftButton, {}, start);
    // The pull goes through a point on the way, as a real drag does, and ends 150 px below the
    // press.
    QTest::mouseMove(title, start + QPoint(0, 60));
    QTest::mouseMove(title, start + QPoint(0, 150));
    QTest::mouseRelease(title, Qt::LeftButton, {}, start + QPoint(0, 150));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(list->refreshFrame()->isRefreshing());
    // Completing resumes the waiting action, and the next line expects the indicator to be gone
    // without another wait.
    done.complete(true);
    EXPECT_FALSE(list->refreshFrame()->isRefreshing());
}

} // namespace

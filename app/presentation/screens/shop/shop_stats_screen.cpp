/*
 * Builds the statistics page once, then refills it after each load. The constructor creates the
 * period buttons, the figure boxes and the chart, and starts the first load; a period button
 * stores its period and starts another. A load takes a ticket from m_load and awaits four reads in
 * turn, which put their answers into members while that ticket is the latest. showFigures() then
 * copies the members into the widgets, and setLoading() swaps the spinner for the page. Figure and
 * Period values double as list indexes, so creation order matters.
 */
#include "presentation/screens/shop/shop_stats_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/chart_buckets.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/common/await_all.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/shop_back_button.h"
#include "presentation/screens/shop/stats_box.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/bar_chart_card.h"
#include "presentation/widgets/common/progress_spinner.h"
#include "presentation/widgets/common/pull_to_refresh.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Icon characters that buildBoxes() hands to the boxes; kMoneyOff serves two of them, the
// outstanding debts and the customers in debt.
constexpr char16_t kMoney = 0xE227;
constexpr char16_t kShowChart = 0xE6E1;
constexpr char16_t kTrendingUp = 0xE8E5;
constexpr char16_t kCart = 0xE8CC;
constexpr char16_t kWallet = 0xE850;
constexpr char16_t kBasket = 0xE8CB;
constexpr char16_t kReceipt = 0xE8B0;
constexpr char16_t kTrendingDown = 0xE8E3;
constexpr char16_t kMoneyOff = 0xE25C;
constexpr char16_t kAddCircle = 0xE147;
constexpr char16_t kDoneAll = 0xE877;
constexpr char16_t kStore = 0xE8D1;
constexpr char16_t kHourglass = 0xE88B;
constexpr char16_t kGroup = 0xE7EF;
constexpr char16_t kPersonAdd = 0xE7FE;
constexpr char16_t kTrophy = 0xEA23;
constexpr char16_t kStar = 0xE838;

// Midnight in local time, because a QDateTime made from a date and a time alone is local; callers
// must therefore pass a local date.
QDateTime startOf(const QDate &day)
{
    return QDateTime(day, QTime(0, 0));
}

QLabel *sectionTitle(const QString &text)
{
    auto *label = new QLabel(text);
    // Plain text stops QLabel from guessing that a translated title is rich text and interpreting
    // its markup.
    label->setTextFormat(Qt::PlainText);
    AppStyle::setText(label, TextSize::lead, TextWeight::bold, TextTone::ink);
    return label;
}

// Boxes two to a row with equal widths; a row of one box fills it alone.
QWidget *boxRows(const QList<QList<StatsBox *>> &rows)
{
    auto *grid = new QWidget;
    auto *column = new QVBoxLayout(grid);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (const QList<StatsBox *> &boxes : rows) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        for (StatsBox *box : boxes)
            row->addWidget(box, 1);
        // The row has no parent until now; adding it to the column makes the grid the parent, and
        // so the owner, of the boxes in it.
        column->addLayout(row);
    }
    return grid;
}

// Replaces the button's whole style sheet, so every property is given for both states and nothing
// is left over from the previous one.
void styleButton(QPushButton *button, bool selected)
{
    // The chosen period is white on the main button's green, which reads at 4.5:1.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px;"
                       " font-size: %3px; font-weight: %4; padding: 8px 4px; }")
            .arg((selected ? AppTheme::accentButton() : AppTheme::fieldFill()).name(),
                 (selected ? AppTheme::white() : AppTheme::inkMuted()).name())
            .arg(AppStyle::px(TextSize::body))
            .arg(selected ? 700 : 500));
}

} // namespace

// The steps build on each other: the boxes must exist before the sections place them, and the
// boxes, the chart card and m_pages before showFigures() and setLoading() use them.
ShopStatsScreen::ShopStatsScreen(Session &session, QWidget *parent)
    : QWidget(parent), m_controller(session.shop()), m_shopId(session.userId())
{
    setObjectName(QStringLiteral("ShopStatsScreen"));
    // A plain QWidget subclass paints a style sheet background only with this attribute set. The
    // sheet below selects by object name, so the child widgets don't take the white background
    // too.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#ShopStatsScreen, #statsBody { background: %1; }").arg(AppTheme::white().name()));
    const AppLocalizations &l = AppLocalizations::current();

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("statsBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(12);

    column->addLayout(buildPeriodRow(l));
    buildBoxes(l);
    buildSections(column, l);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("statsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    // The refresh callback is kept by the pull widget and can run much later, so it holds a guard
    // and checks it before touching the screen.
    const kit::Guard self(this);
    m_pull = new PullToRefresh(scroll, [self]() -> QCoro::Task<> {
        if (self)
            co_await self->loadStats();
    });

    m_pages = new QStackedWidget;
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new ProgressSpinner(36, 3.5, AppTheme::accentStrong()), 0, Qt::AlignCenter);
    // The order fixes the page numbers setLoading() relies on: 0 is the spinner, 1 the figures.
    m_pages->addWidget(spinnerPage);
    m_pages->addWidget(m_pull);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(ShopBackButton::header(Texts::statistics(l)));
    page->addWidget(m_pages, 1);

    // Gives the boxes their starting values, zeros for the counts, before any read has answered.
    showFigures();
    setLoading(true);
    kit::spawn(loadStats(), "shop statistics");
}

// A button's place in the row is its Period value, so the texts must stay in enum order: button 1
// is the week, which setLoading() highlights at the start because m_period begins as week.
QHBoxLayout *ShopStatsScreen::buildPeriodRow(const AppLocalizations &l)
{
    auto *periodRow = new QHBoxLayout;
    periodRow->setSpacing(8);
    const QList<Text> periodTexts{
        {Texts::periodToday}, {Texts::periodWeek}, {Texts::periodMonth}, {Texts::periodYear}};
    for (int i = 0; i < periodTexts.size(); ++i) {
        auto *button = new QPushButton(periodTexts[i](l));
        button->setObjectName(QStringLiteral("statsPeriod%1").arg(i));
        button->setCursor(Qt::PointingHandCursor);
        // i is captured by value, since the loop variable is gone by the time a click arrives.
        connect(button, &QPushButton::clicked, this, [this, i] { choosePeriod(Period(i)); });
        periodRow->addWidget(button, 1);
        m_periodButtons.append(button);
    }
    return periodRow;
}

// One box per figure, in Figure order.
void ShopStatsScreen::buildBoxes(const AppLocalizations &l)
{
    struct BoxSpec
    {
        char16_t icon;
        Text label;
        QColor accent;
        // Empty for figures that lead to no other screen. Two boxes may share a route, as the
        // stock value and the products expiring soon do.
        QLatin1StringView route;
    };
    // In Figure order.
    const BoxSpec specs[] = {
        {kMoney, Texts::revenue, AppTheme::accent(), {}},
        {kShowChart, Texts::grossProfitFigure, AppTheme::success(), {}},
        {kTrendingUp, Texts::netProfitFigure, AppTheme::accentStrong(), {}},
        {kCart, Texts::orderCountFigure, AppTheme::warning(), {}},
        {kWallet, Texts::receipts, AppTheme::success(), {}},
        {kBasket, Texts::averageOrderValue, AppTheme::accentStrong(), {}},
        {kReceipt, Texts::expensesTotal, AppTheme::warning(), Routes::shopExpenses},
        {kTrendingDown, Texts::stockLossesInclExpired, AppTheme::error(), Routes::shopLosses},
        {kMoneyOff, Texts::outstandingDebts, AppTheme::error(), Routes::shopDebts},
        {kAddCircle, Texts::debtsAddedFigure, AppTheme::warning(), {}},
        {kDoneAll, Texts::debtsSettledFigure, AppTheme::success(), {}},
        {kStore, Texts::currentStockValue, AppTheme::accentStrong(), Routes::shopStock},
        {kHourglass, Texts::expiringSoon, AppTheme::warning(), Routes::shopStock},
        {kGroup, Texts::totalCustomers, AppTheme::accentStrong(), Routes::shopClients},
        {kMoneyOff, Texts::customersWithDebt, AppTheme::error(), Routes::shopDebts},
        {kPersonAdd, Texts::newCustomersInPeriod, AppTheme::success(), {}},
        {kTrophy, Texts::topCustomers, AppTheme::accent(), Routes::shopTopCustomers},
        {kStar, Texts::topProductsFigure, AppTheme::accent(), Routes::shopTopProducts},
    };
    // The boxes start without a parent and get one when buildSections() places them, so each
    // figure has to appear in a section there.
    for (const BoxSpec &entry : specs)
        m_boxes.append(new StatsBox(entry.icon, entry.label(l), entry.accent, entry.route));
}

// The boxes under their section titles, the revenue chart after the sales.
void ShopStatsScreen::buildSections(QVBoxLayout *column, const AppLocalizations &l)
{
    const auto b = [this](Figure figure) { return box(figure); };

    column->addWidget(sectionTitle(Texts::salesAndProfits(l)));
    column->addWidget(boxRows({{b(revenue), b(grossProfit)},
                               {b(netProfit), b(completedOrders)},
                               {b(cashReceived), b(averageBasket)}}));
    BarChartCard::Style chartStyle;
    chartStyle.height = 180;
    chartStyle.barWidth = 16;
    chartStyle.topFactor = 1.2;
    chartStyle.emptyTop = 10;
    chartStyle.dashWhenEmpty = true;
    m_chartCard = new BarChartCard(Texts::revenue(l), AppTheme::accent(), chartStyle);
    m_chartCard->setObjectName(QStringLiteral("statsRevenueChart"));
    column->addWidget(m_chartCard);
    column->addWidget(sectionTitle(Texts::expenses(l)));
    column->addWidget(boxRows({{b(expenses)}}));
    column->addWidget(sectionTitle(Texts::losses(l)));
    column->addWidget(boxRows({{b(inventoryLoss)}}));
    column->addWidget(sectionTitle(Texts::debts(l)));
    // The outstanding debt is a total read without regard to the period, while the two boxes under
    // it come from the period's finance summary.
    column->addWidget(boxRows({{b(outstandingDebt)}, {b(debtAdded), b(debtSettled)}}));
    column->addWidget(sectionTitle(Texts::stock(l)));
    column->addWidget(boxRows({{b(stockValue), b(expiringSoon)}}));
    column->addWidget(sectionTitle(Texts::customers(l)));
    column->addWidget(boxRows({{b(totalCustomers), b(customersInDebt)}, {b(newCustomers)}}));
    column->addWidget(sectionTitle(Texts::detailedReports(l)));
    column->addWidget(boxRows({{b(topCustomers), b(topProducts)}}));
    // Takes up spare height at the bottom, so the sections stay together at the top of a tall
    // window.
    column->addStretch(1);
}

ShopStatsScreen::~ShopStatsScreen() = default;

// On 10 May, day gives 10 May, week 4 May, month 1 May and year 1 January. The instant is turned
// into local time first, since a UTC date can differ from the local one around midnight.
QDateTime ShopStatsScreen::periodStart(Period period, const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    switch (period) {
    case day:
        return startOf(today);
    case week:
        // Calendar days, so the seven days end today whatever daylight saving does.
        return startOf(today.addDays(-6));
    case month:
        return startOf(QDate(today.year(), today.month(), 1));
    case year:
        // The year shares the return after the switch, which also gives the function a result on
        // every path.
        break;
    }
    return startOf(QDate(today.year(), 1, 1));
}

QList<ChartRange> ShopStatsScreen::periodRanges(Period period, const QDateTime &now)
{
    // Indexed by the Period value, so the entries must keep the enum's order: month is 2 and picks
    // ChartPeriod::month.
    static constexpr ChartPeriod kinds[] = {ChartPeriod::day, ChartPeriod::week, ChartPeriod::month,
                                            ChartPeriod::year};
    return chartRanges(kinds[int(period)], now, MonthLabels::numeric);
}

// The period is stored before the load starts, because loadStats() reads it from the member. A
// load still running is not cancelled; it stops at its next ticket check.
void ShopStatsScreen::choosePeriod(Period period)
{
    m_period = period;
    kit::spawn(loadStats(), "shop statistics");
}

// Also restyles the period buttons, which is how a newly chosen period becomes highlighted: the
// load it starts calls this first.
void ShopStatsScreen::setLoading(bool loading)
{
    m_loading = loading;
    for (int i = 0; i < m_periodButtons.size(); ++i)
        styleButton(m_periodButtons.at(i), i == int(m_period));
    m_pages->setCurrentIndex(loading ? 0 : 1);
}

QCoro::Task<> ShopStatsScreen::loadStats()
{
    const kit::Guard self(this);
    // Taking a ticket makes any earlier load outdated, so it must happen before the first await.
    const quint64 ticket = m_load.start();
    setLoading(true);

    // The clock is read once, so all four reads describe the same day even if midnight passes
    // while they run.
    const QDateTime now = kit::Clock::current().now().toLocalTime();
    const QDate today = now.date();
    const QDateTime from = periodStart(m_period, now);
    // A row dated after today belongs to no period yet.
    const QDateTime tomorrow = startOf(today.addDays(1));
    const QList<ChartRange> ranges = periodRanges(m_period, now);

    // One after the other, each keeping its figures when it fails; a newer load ends this one.
    co_await readFinance(ticket, from, startOf(today));
    // Both can change during an await. The guard is tested first because m_load belongs to the
    // screen and can't be read once that is gone.
    if (!self || !m_load.isLatest(ticket))
        co_return;
    co_await readCustomers(ticket);
    if (!self || !m_load.isLatest(ticket))
        co_return;
    // The two ends differ: for the week on 10 May, finance gets 4 May to the start of 10 May, its
    // last day, while this read gets 4 May to the start of 11 May.
    co_await readNewCustomers(ticket, from, tomorrow);
    if (!self || !m_load.isLatest(ticket))
        co_return;
    co_await readRevenueChart(ticket, ranges);
    if (!self || !m_load.isLatest(ticket))
        co_return;

    // The boxes are filled before the spinner goes, so old figures don't flash up. An outdated
    // load has returned above and leaves the spinner to the newer one.
    showFigures();
    setLoading(false);
}

// The answer waits in a local until the ticket is checked again. A failure leaves m_finance as it
// was and sets the flag that makes showFigures() hide it; the next success clears the flag. No
// exception reaches loadStats(), so the other reads still run.
QCoro::Task<> ShopStatsScreen::readFinance(quint64 ticket, QDateTime from, QDateTime lastDay)
{
    const kit::Guard self(this);
    try {
        if (m_controller) {
            const FinanceSummary finance = co_await m_controller->computeFinance(from, lastDay);
            if (self && m_load.isLatest(ticket)) {
                m_finance = finance;
                m_financeFailed = false;
            }
        }
    } catch (...) {
        // No figure of the period is shown as if it had been read.
        if (self && m_load.isLatest(ticket))
            m_financeFailed = true;
    }
}

QCoro::Task<> ShopStatsScreen::readCustomers(quint64 ticket)
{
    const kit::Guard self(this);
    try {
        if (m_controller) {
            co_await roles::awaitAll(
                roles::taskList(m_controller->loadCounters(), m_controller->loadOfflineCustomers()));
            // The loads leave their results in the controller, which is why it is tested again:
            // the QPointer turns null if the controller was destroyed during the await.
            if (self && m_load.isLatest(ticket) && m_controller) {
                m_outstandingDebt = m_controller->totalOutstandingDebt();
                m_totalCustomers = m_controller->totalCustomers();
                m_customersInDebt = m_controller->customersInDebt();
            }
        }
    } catch (...) {
        // The previous counts stay.
    }
}

QCoro::Task<> ShopStatsScreen::readNewCustomers(quint64 ticket, QDateTime from, QDateTime to)
{
    const kit::Guard self(this);
    try {
        if (m_controller) {
            // Inside this block the local hides the Figure value of the same name.
            const int newCustomers = co_await m_controller->newActiveMembers(m_shopId, from, to);
            if (self && m_load.isLatest(ticket))
                m_newCustomers = newCustomers;
        }
    } catch (...) {
        // The previous count stays.
    }
}

// The ranges come by value, so the coroutine keeps its own list across the await. Without a
// controller the sums are default values, one per range, to keep both lists the same length.
QCoro::Task<> ShopStatsScreen::readRevenueChart(quint64 ticket, QList<ChartRange> ranges)
{
    const kit::Guard self(this);
    try {
        // Signed out meanwhile: no sales are read.
        const QList<Decimal> sums = m_controller ? co_await m_controller->salesPerBucket(m_shopId, ranges)
                                                 : QList<Decimal>(ranges.size());
        if (self && m_load.isLatest(ticket)) {
            m_chart.clear();
            const QList<double> values = chartValues(sums);
            // Labels and values are paired by position, so there must be a value for every range:
            // seven ranges need seven sums and give seven bars.
            for (qsizetype i = 0; i < ranges.size(); ++i)
                m_chart.append({ranges.at(i).label, values.at(i)});
        }
    } catch (...) {
        // The previous chart stays.
    }
}

void ShopStatsScreen::showFigures()
{
    const FinanceSummary &f = m_finance;
    box(revenue)->setValue(Fmt::money(f.revenue));
    box(grossProfit)->setValue(Fmt::money(f.grossProfit));
    box(netProfit)->setValue(Fmt::money(f.netProfit),
                             f.netProfit >= 0 ? AppTheme::accentStrong() : AppTheme::error());
    box(completedOrders)->setValue(QString::number(f.completedOrders));
    box(cashReceived)->setValue(Fmt::money(f.cashReceived));
    box(averageBasket)->setValue(Fmt::money(f.averageBasket()));
    box(expenses)->setValue(Fmt::money(f.expenses));
    box(inventoryLoss)->setValue(Fmt::money(f.inventoryLoss));
    box(outstandingDebt)->setValue(Fmt::money(m_outstandingDebt));
    box(debtAdded)->setValue(Fmt::money(f.debtAdded));
    box(debtSettled)->setValue(Fmt::money(f.debtSettled));
    // Overwrites exactly the ten boxes filled from m_finance. The outstanding debt is left out
    // because readCustomers() supplies it.
    if (m_financeFailed) {
        const QString none = Texts::noFigure(AppLocalizations::current());
        for (const Figure id : {revenue, grossProfit, netProfit, completedOrders, cashReceived, averageBasket,
                                expenses, inventoryLoss, debtAdded, debtSettled})
            box(id)->setValue(none, AppTheme::inkFaint());
    }
    // These two are taken from the controller at display time, not stored by a read, and show zero
    // once it is gone.
    box(stockValue)->setValue(Fmt::money(m_controller ? m_controller->stockValue() : Decimal()));
    box(expiringSoon)->setValue(QString::number(m_controller ? m_controller->expiringSoonCount() : 0));
    box(totalCustomers)->setValue(QString::number(m_totalCustomers));
    box(customersInDebt)->setValue(QString::number(m_customersInDebt));
    box(newCustomers)->setValue(QString::number(m_newCustomers));
    // The rankings have no single figure, so their boxes carry only a mark; the lists are on the
    // screens they link to.
    box(topCustomers)->setValue(QStringLiteral("»"));
    box(topProducts)->setValue(QStringLiteral("»"));
    QStringList labels;
    QList<double> values;
    for (const auto &[label, value] : m_chart) {
        labels.append(label);
        values.append(value);
    }
    m_chartCard->setBars(labels, values);
}

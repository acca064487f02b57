/*
 * Builds a customer's statistics page once and then refills it from the controller's lists. The
 * constructor makes the cards, chips, charts and an empty section column before its first draw,
 * since rebuild() and its helpers use those widgets without null checks. A chip click draws at
 * once through setPeriod(), while a changed list goes through scheduleRebuild(), which queues one
 * draw. Cards and charts keep their widgets and get new values; the ranked sections are thrown
 * away and made again. The export runs apart from the drawing, as a coroutine guarded by
 * m_exporting.
 */
#include "presentation/screens/customer/customer_stats_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/chart_buckets.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/customer/customer_stats.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/customer/customer_shop_log_screen.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/bar_chart_card.h"
#include "presentation/widgets/common/chip_row.h"
#include "presentation/widgets/common/export_saved_notice.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/progress_spinner.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kShare = 0xE80D;

// Dividing the brightness by 1.35 keeps the hue of the success colour: a brightness of 200 becomes
// about 148.
QColor darkGreen()
{
    return AppTheme::success().darker(135);
}

// Two columns of figure cards, each about 1.45 times as wide as high.
class StatGrid : public QWidget
{
public:
    // The layout makes the grid the parent of the cards, so they are deleted with it; m_cards only
    // serves to reach them on a resize.
    explicit StatGrid(const QList<StatCard *> &cards) : m_cards(cards)
    {
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(kSpacing);
        // Fills row by row: card 5 lands in row 2, column 1, and an odd last card, such as index
        // 12, stands alone in row 6, column 0.
        for (qsizetype i = 0; i < cards.size(); ++i)
            grid->addWidget(cards.at(i), int(i / 2), int(i % 2));
        // Equal stretches share the width evenly, which the sum in resizeEvent() counts on.
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Takes the gap off, halves the rest and divides by 1.45: a width of 370 gives 180 per
        // column and a height of 124. A width of 280 gives 93, so the floor of 96 applies.
        const int height = int((width() - kSpacing) / 2 / 1.45);
        for (StatCard *card : m_cards)
            card->setFixedHeight(std::max(96, height));
    }

private:
    static constexpr int kSpacing = 10;
    QList<StatCard *> m_cards;
};

QLabel *sectionTitle(const QString &text)
{
    auto *title = new QLabel(text);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("statsSectionTitle"));
    AppStyle::setText(title, TextSize::lead, TextWeight::bold, TextTone::ink);
    return title;
}

} // namespace

CustomerStatsScreen::CustomerStatsScreen(Session &session, QWidget *parent)
    : QWidget(parent), m_session(&session), m_controller(session.customer())
{
    setObjectName(QStringLiteral("CustomerStatsScreen"));
    // A QWidget subclass needs this attribute to paint a background given by a style sheet.
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setPage(this, PageFill::surface, PageParts::scrolled);
    const AppLocalizations &l = AppLocalizations::current();

    // buildFigures() and buildCharts() have to run before buildBody(), which places the cards and
    // charts they create. buildBody() also creates m_sections, which the first rebuild() needs.
    QWidget *header = buildHeader(l);
    buildFigures(l);
    QWidget *chips = buildPeriodChips(l);
    buildCharts(l);
    QWidget *body = buildBody(chips);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("statsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width, so the grid is resized, and its cards get new
    // heights, when the window changes.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(header);
    page->addWidget(scroll, 1);

    // Subscribed before the loads start, so a list that arrives early still causes a redraw.
    const auto changed = [this] { scheduleRebuild(); };
    m_controller->myOrders.subscribe(this, changed);
    m_controller->orderHistory.subscribe(this, changed);
    m_controller->memberships.subscribe(this, changed);
    m_controller->debts.subscribe(this, changed);
    m_controller->myShops.subscribe(this, changed);
    // Draws the lists as the controller holds them now, so the page has content before the loads
    // return. m_chips must already be filled, as setPeriod() marks the chips by index.
    setPeriod(ChartPeriod::week);

    kit::spawn(m_controller->loadMyShops(), "customer shops");
    kit::spawn(m_controller->loadMyOrders(), "customer orders");
    kit::spawn(m_controller->loadOrderHistory(), "customer order history");
    kit::spawn(m_controller->loadAllDebts(), "customer debts");
}

QWidget *CustomerStatsScreen::buildHeader(const AppLocalizations &l)
{
    // Button and spinner share one box and swap visibility in showExporting(), so the header keeps
    // a single slot for both.
    auto *exportBox = new QWidget;
    auto *exportRow = new QHBoxLayout(exportBox);
    exportRow->setContentsMargins(0, 0, 0, 0);
    m_exportButton = new IconButton(kShare, 22, AppTheme::ink(), QStringLiteral("statsExport"));
    m_exportButton->setFixedSize(30, 29);
    m_exportButton->setToolTip(Texts::exportStatement(l));
    connect(m_exportButton, &QToolButton::clicked, this,
            [this] { kit::spawn(_exportStatement(), "statistics export"); });
    m_exportSpinner = new ProgressSpinner(18, 2, AppTheme::accentStrong());
    m_exportSpinner->setObjectName(QStringLiteral("statsExportSpinner"));
    m_exportSpinner->hide();
    exportRow->addWidget(m_exportButton);
    exportRow->addWidget(m_exportSpinner);
    return new BackHeader(Texts::myStats(l), {exportBox, new HelpMark(QStringLiteral("customer_stats"), 20)});
}

void CustomerStatsScreen::buildFigures(const AppLocalizations &l)
{
    // Figures, in grid order.
    struct Figure
    {
        char16_t icon;
        Text label;
        QColor color;
    };
    const QList<Figure> figures{
        {0xE8B5, Texts::pendingOrders, AppTheme::warning()},
        {0xE8B0, Texts::totalOrders, AppTheme::success()},
        {0xE86C, Texts::completedOrdersFigure, darkGreen()},
        {0xEA12, Texts::followedShops, AppTheme::success()},
        {0xE25C, Texts::shopsWithDebt, AppTheme::error()},
        {0xE2E6, Texts::shopsDebtRepaid, darkGreen()},
        {0xE850, Texts::totalDebtsAllShops, AppTheme::error()},
        {0xEF63, Texts::totalSpentCashAndCredit, AppTheme::success()},
        {0xE227, Texts::paidInCash, darkGreen()},
        {0xE870, Texts::creditPurchases, AppTheme::error()},
        {0xE935, Texts::spentThisMonth, AppTheme::warning()},
        {0xE8CB, Texts::averageOrderValue, AppTheme::success()},
        {0xE8E5, Texts::ordersPerMonth, AppTheme::warning()},
    };
    // Position is the only link between a card and its figure: rebuild() fills the cards by index
    // from a list in this same order, so an entry added or moved here has to be added or moved
    // there too.
    for (qsizetype i = 0; i < figures.size(); ++i) {
        const Figure &figure = figures.at(i);
        std::function<void()> onTap;
        // Index 6 is the total debt card, the only one with a tap action; an entry inserted above
        // it shifts this number.
        if (i == 6)
            onTap = [] { kit::navigate(kit::Router::instance().toNamed(Routes::customerDebts), "debts"); };
        m_cards.append(new StatCard(figure.icon, figure.label(l), figure.color, onTap));
    }
}

QWidget *CustomerStatsScreen::buildPeriodChips(const AppLocalizations &l)
{
    auto *chips = new ChipRow;
    chips->setObjectName(QStringLiteral("statsPeriods"));
    const QList<QPair<ChartPeriod, QString>> periods{{ChartPeriod::day, Texts::day(l)},
                                                     {ChartPeriod::week, Texts::week(l)},
                                                     {ChartPeriod::month, Texts::month(l)}};
    for (const auto &[period, text] : periods) {
        QPushButton *chip = chips->addChip(text);
        // The init capture copies the period into the lambda: a structured binding can't be
        // captured by its plain name before C++20, and the loop's reference ends with each pass.
        connect(chip, &QPushButton::clicked, this, [this, period = period] { setPeriod(period); });
        m_chips.append(chip);
    }
    return chips;
}

// The charts start without bars. Each badge sits in its chart's title and is fed from the same
// series as the bars, so rebuildCharts() updates the two together.
void CustomerStatsScreen::buildCharts(const AppLocalizations &l)
{
    m_ordersChart = new BarChartCard(Texts::orders(l), AppTheme::accentStrong());
    m_ordersDelta = new DeltaBadge;
    m_ordersChart->setTitleAccessory(m_ordersDelta);
    m_debtsChart = new BarChartCard(Texts::debtsAdded(l), AppTheme::error());
    m_debtsDelta = new DeltaBadge;
    m_debtsChart->setTitleAccessory(m_debtsDelta);
}

QWidget *CustomerStatsScreen::buildBody(QWidget *chips)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(14);
    column->addWidget(new StatGrid(m_cards));
    column->addWidget(chips);
    column->addWidget(m_ordersChart);
    column->addWidget(m_debtsChart);
    // Stays empty here. Keeping the ranked sections in a layout of their own lets
    // rebuildRankings() clear it completely without touching the grid, chips and charts above.
    m_sections = new QVBoxLayout;
    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setSpacing(10);
    column->addLayout(m_sections);
    column->addSpacing(80);
    // Takes up the surplus height when the content is shorter than the viewport, so the rows above
    // aren't spread out.
    column->addStretch(1);
    return body;
}

// Reads the clock on each call, so a redraw after midnight works from the new day without the
// screen being opened again.
QList<ChartRange> CustomerStatsScreen::_ranges() const
{
    return chartRanges(m_period, kit::Clock::current().now());
}

// An index outside 0 to 2 gives null as well, so callers need one check for both cases.
RankedListCard *CustomerStatsScreen::rankedList(int section) const
{
    return section >= 0 && section < 3 ? m_ranked[section] : nullptr;
}

void CustomerStatsScreen::setPeriod(ChartPeriod period)
{
    m_period = period;
    // Has to match the order in which buildPeriodChips() added the chips, as m_chips doesn't
    // record which period a chip stands for.
    const ChartPeriod order[3] = {ChartPeriod::day, ChartPeriod::week, ChartPeriod::month};
    for (int i = 0; i < 3; ++i)
        ChipRow::setSelected(m_chips.at(i), order[i] == period);
    rebuild();
}

// The four lists change together in one reload: redraw once, after the current event.
void CustomerStatsScreen::scheduleRebuild()
{
    // The queued draw reads the lists when it runs, so it also covers changes that come in while
    // it waits.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    // With the screen as the context object, Qt drops the queued call if the screen is destroyed
    // first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the draw, so a change raised during rebuild() queues another one
            // instead of being dropped.
            m_rebuildQueued = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

void CustomerStatsScreen::rebuild()
{
    // The QPointer turns null when the controller is destroyed; the page then stays as last drawn.
    if (!m_controller)
        return;
    const CustomerStats::Figures f = CustomerStats::figures(*m_controller, kit::Clock::current().now());
    // In the order of buildFigures(), with one entry for each card, as at(i) below needs. The
    // monthly rate keeps one decimal, so 2.46 shows as "2.5".
    const QStringList values{QString::number(f.pendingOrders),
                             QString::number(f.totalOrders),
                             QString::number(f.completedOrders),
                             QString::number(f.shopsFollowed),
                             QString::number(f.shopsInDebt),
                             QString::number(f.shopsRepaid),
                             Fmt::money(f.totalDebt),
                             Fmt::money(f.totalSpent),
                             Fmt::money(f.paidCash),
                             Fmt::money(f.boughtOnCredit),
                             Fmt::money(f.spentThisMonth),
                             Fmt::money(f.averageBasket),
                             QString::number(f.ordersPerMonth, 'f', 1)};
    for (qsizetype i = 0; i < m_cards.size(); ++i)
        m_cards.at(i)->setValue(values.at(i));
    rebuildCharts();
    rebuildRankings();
}

void CustomerStatsScreen::rebuildCharts()
{
    // Labels and both series are built from this one list, so a bar, its label and its value
    // belong to the same range.
    const QList<ChartRange> ranges = _ranges();
    QStringList labels;
    for (const ChartRange &range : ranges)
        labels.append(range.label);
    // The chart takes the merged list as it is, while rebuildRankings() first narrows it with
    // completedOrders().
    const QList<OrderModel> merged =
        CustomerStats::mergedOrders(m_controller->myOrders(), m_controller->orderHistory());
    const QList<double> orders = chartCounts(ranges, CustomerStats::allOrderDates(merged));
    const QList<double> debts = CustomerStats::sumDebts(ranges, m_controller->debts());
    m_ordersChart->setBars(labels, orders);
    m_ordersDelta->setDelta(CustomerStats::lastPeriodDelta(orders));
    m_debtsChart->setBars(labels, debts);
    m_debtsDelta->setDelta(CustomerStats::lastPeriodDelta(debts));
}

// Clears the old sections, works out the three lists, then adds a section for each list that has
// rows. Making the rows anew lets their number, order and tap actions change between draws.
void CustomerStatsScreen::rebuildRankings()
{
    // takeAt() hands over the layout item, which has to be deleted here, and returns null once the
    // column is empty. The widget itself remains a child of the body until deleteLater() takes
    // effect, so it is hidden to keep it from showing among the new sections.
    while (QLayoutItem *item = m_sections->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The old cards are about to be deleted, and a section that gets no rows this time must read
    // as null.
    for (RankedListCard *&card : m_ranked)
        card = nullptr;

    const AppLocalizations &l = AppLocalizations::current();
    // Every language but French is passed on to topProducts() as Arabic.
    const bool arabic = !l.isFrench();
    const QDateTime now = kit::Clock::current().now();
    const QList<OrderModel> completed = CustomerStats::completedOrders(
        CustomerStats::mergedOrders(m_controller->myOrders(), m_controller->orderHistory()));

    QList<RankRow> spending;
    // At most five shops; a shorter list comes back whole. first() below is reached only when
    // there is a row, so an empty list needs no check.
    const QList<CustomerStats::ShopSpending> shops = CustomerStats::spendingByShop(completed).mid(0, 5);
    for (const CustomerStats::ShopSpending &shop : shops) {
        // Bars are scaled against the first shop: amounts of 600 and 150 give 1 and 0.25. A first
        // amount of zero leaves the bar empty instead of dividing by it.
        const Decimal first = shops.first().amount;
        spending.append({shop.shopName,
                         Fmt::money(shop.amount),
                         {},
                         std::nullopt,
                         // A bar's share of the largest: drawing, not money.
                         first > 0 ? shop.amount.toDouble() / first.toDouble() : 0,
                         [this, shop] { openLog(shop.shopId, shop.shopName); }});
    }

    QList<RankRow> products;
    const QList<CustomerStats::ProductCount> counts = CustomerStats::topProducts(completed, arabic);
    for (const CustomerStats::ProductCount &product : counts) {
        // The cast below keeps the division fractional: a count of 2 against a first count of 8
        // fills 0.25 of the bar. The empty last field means a product row has no tap action.
        const QString times = QString::number(product.count) + Texts::multiplicationSign(l);
        products.append(
            {product.name, times, {}, std::nullopt, double(product.count) / counts.first().count, {}});
    }

    QList<RankRow> aging;
    const QList<CustomerStats::DebtAge> ages =
        CustomerStats::debtAging(m_controller->memberships(), m_controller->debts(), now).mid(0, 5);
    for (const CustomerStats::DebtAge &age : ages) {
        // Bars are scaled against the first debt's age: 60 and 15 days give 1 and 0.25. If that
        // age is 0 days the bars stay empty, which avoids a division by zero. The subtitle turns
        // to the error colour at exactly 30 days; 29 is still faint.
        const int first = ages.first().days;
        const QString days = QString::number(age.days);
        aging.append({age.shopName, Fmt::money(age.balance), Texts::sinceDays(l).arg(days),
                      age.days >= 30 ? AppTheme::error() : AppTheme::inkFaint(),
                      first >= 1 ? double(age.days) / first : 0,
                      [this, age] { openLog(age.shopId, age.shopName); }});
    }

    // addSection() appends the title and then the card, so the last item in the column is the card
    // wanted here. An empty list adds neither and leaves its slot null.
    if (!spending.isEmpty()) {
        addSection(Texts::spendingByShop(l), spending, AppTheme::success());
        m_ranked[0] = qobject_cast<RankedListCard *>(m_sections->itemAt(m_sections->count() - 1)->widget());
    }
    if (!products.isEmpty()) {
        addSection(Texts::mostBoughtProducts(l), products, darkGreen());
        m_ranked[1] = qobject_cast<RankedListCard *>(m_sections->itemAt(m_sections->count() - 1)->widget());
    }
    if (!aging.isEmpty()) {
        addSection(Texts::oldestUnpaidDebts(l), aging, AppTheme::error());
        m_ranked[2] = qobject_cast<RankedListCard *>(m_sections->itemAt(m_sections->count() - 1)->widget());
    }
}

void CustomerStatsScreen::addSection(const QString &title, const QList<RankRow> &rows, const QColor &color)
{
    m_sections->addWidget(sectionTitle(title));
    m_sections->addWidget(new RankedListCard(rows, color));
}

void CustomerStatsScreen::showExporting(bool exporting)
{
    m_exporting = exporting;
    m_exportButton->setVisible(!exporting);
    m_exportSpinner->setVisible(exporting);
}

// Row taps pass their own copies of the shop's id and name, so they don't depend on the lists of
// the draw that made them. Once the session is gone a tap does nothing.
void CustomerStatsScreen::openLog(const QString &shopId, const QString &shopName)
{
    if (Session *session = m_session)
        CustomerShopLogScreen::open(*session, shopId, shopName);
}

QCoro::Task<> CustomerStatsScreen::_exportStatement()
{
    // The flag is set for as long as an export runs, so a second start returns at once.
    if (m_exporting)
        co_return;
    // Taken before the first co_await: the screen can be closed while the export runs, and the
    // check after it keeps the rest from touching a destroyed widget.
    const kit::Guard self(this);
    const QPointer<Session> session = m_session;
    showExporting(true);
    // Stays empty when the export throws, so after the error notice the code below only brings the
    // button back.
    std::optional<ExportedFile> exported;
    try {
        exported = co_await Session::of(session).exportData();
    } catch (const std::exception &) {
        AppSnackbar::error(Texts::dataExportFailed(AppLocalizations::current()));
    }
    if (!self)
        co_return;
    showExporting(false);
    // The notice of where the file was saved is shown only if the file wasn't shared.
    if (exported && !exported->shared)
        co_await showExportSaved(exported->path, this);
}

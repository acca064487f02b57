/*
 * Charts the shop's orders, customers and finances by day, week or month. A ChartPeriodHead
 * announces the chosen period, and its section stores it and spawns a load. A load takes a guard
 * and a ticket before it waits and checks both afterwards, so a reply for a closed page or an
 * overtaken request changes nothing. ChartsSection keeps its ranges and client counts between
 * loads so that it can redraw without a request, while FinanceChartsSection empties its buckets
 * and shows a spinner for each load.
 */
#include "presentation/screens/shop/dashboard_charts.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/chart_buckets.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/widgets/common/bar_chart_card.h"
#include "presentation/widgets/common/chip_row.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/progress_spinner.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// The chips are matched to periods by position, so this order must agree with the names in the
// ChartPeriodHead constructor.
constexpr ChartPeriod kChipPeriods[] = {ChartPeriod::day, ChartPeriod::week, ChartPeriod::month};

QVBoxLayout *sectionColumn(QWidget *section, ChartPeriodHead *head)
{
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(head);
    return column;
}

} // namespace

ChartPeriodHead::ChartPeriodHead(const QString &title, const QString &helpTopic, QWidget *parent)
    : QWidget(parent)
{
    const AppLocalizations &l = AppLocalizations::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setObjectName(QStringLiteral("chartSectionTitle"));
    AppStyle::setText(titleLabel, TextSize::subtitle, TextWeight::bold, TextTone::ink);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(titleLabel);
    titleRow->addWidget(new HelpMark(helpTopic, 20, this));
    titleRow->addStretch(1);
    auto *chips = new ChipRow(this);
    const QStringList names{Texts::day(l), Texts::week(l), Texts::month(l)};
    for (int i = 0; i < 3; ++i) {
        QPushButton *chip = chips->addChip(names.at(i));
        const ChartPeriod period = kChipPeriods[i];
        connect(chip, &QPushButton::clicked, this, [this, period] {
            // The chip is marked before the signal goes out, so listeners find the head already
            // showing the new period.
            select(period);
            emit chosen(period);
        });
        m_chips.append(chip);
    }
    column->addLayout(titleRow);
    column->addWidget(chips);
    // Marks the chip without emitting `chosen`, so building the head starts no load.
    select(ChartPeriod::week);
}

// Changes only the look of the chips and emits nothing, which lets a listener of `chosen` call it
// without a loop.
void ChartPeriodHead::select(ChartPeriod period)
{
    for (int i = 0; i < m_chips.size(); ++i)
        ChipRow::setSelected(m_chips.at(i), kChipPeriods[i] == period);
}

// Null for a period that has no chip, so callers must check when they pass anything but day, week
// or month.
QPushButton *ChartPeriodHead::chip(ChartPeriod period) const
{
    for (int i = 0; i < m_chips.size(); ++i) {
        if (kChipPeriods[i] == period)
            return m_chips.at(i);
    }
    return nullptr;
}

ChartsSection::ChartsSection(ShopController &controller, QWidget *parent)
    : QWidget(parent), m_controller(&controller)
{
    const AppLocalizations &l = AppLocalizations::current();
    m_head = new ChartPeriodHead(Texts::trendOverTime(l), QStringLiteral("shop_charts"), this);
    QVBoxLayout *column = sectionColumn(this, m_head);
    m_orders = new BarChartCard(Texts::orders(l), AppTheme::accent(), this);
    m_orders->setObjectName(QStringLiteral("ordersChart"));
    column->addWidget(m_orders);
    m_clients = new BarChartCard(Texts::customers(l), AppTheme::success(), this);
    m_clients->setObjectName(QStringLiteral("clientsChart"));
    column->addWidget(m_clients);
    connect(m_head, &ChartPeriodHead::chosen, this, &ChartsSection::setPeriod);

    // Orders and clients are counted by the database: read again when either may have moved.
    m_controller->ordersVersion.subscribe(this, [this] { kit::spawn(loadOrderCounts(), "order counts"); });
    m_controller->counters.subscribe(this, [this] {
        const std::optional<ShopCounters> counters = m_controller->counters();
        // -1 stands for counters not read yet. Going from -1 to 12 starts no load, while going
        // from 12 to 13 does.
        const int clients = counters ? counters->clients : -1;
        // The first reading says nothing new: the bars were read with the same rows.
        const int before = std::exchange(m_clientCount, clients);
        if (before >= 0 && clients != before)
            kit::spawn(loadOrderCounts(), "client counts");
    });
    // Offline customers are in memory, so a redraw from the stored ranges is enough and no request
    // is made.
    m_controller->offlineCustomers.subscribe(this, [this] { showClients(); });
    kit::spawn(loadOrderCounts(), "order counts");
}

// Works in two steps: a new axis is drawn at once with empty bars, then the counts fill it in.
// When the period is unchanged, the old bars stay up until the new counts arrive, so a refresh
// does not flicker to zero.
QCoro::Task<> ChartsSection::loadOrderCounts()
{
    if (!m_controller)
        co_return;
    const kit::Guard self(this);
    // Tapping day and then week quickly leaves two loads running; the day's ticket is then no
    // longer the latest and its reply is dropped.
    const quint64 ticket = m_counts.start();
    const QList<ChartRange> ranges = chartRanges(m_period, kit::Clock::current().now());
    // The number of bars is compared as well as the period, so a chart that has no axis yet gets
    // one even if the periods already agree.
    if (m_orders->labels().size() != ranges.size() || m_countsPeriod != m_period) {
        // A new axis shows empty bars until its counts come.
        m_countsPeriod = m_period;
        m_ranges = ranges;
        // The old client counts belong to the previous ranges; left in place, showClients() would
        // add them to the wrong bars.
        m_joined.clear();
        QStringList labels;
        for (const ChartRange &range : ranges)
            labels.append(range.label);
        m_orders->setBars(labels, QList<double>(ranges.size(), 0.0));
        showClients();
    }
    QList<int> orders, joined;
    try {
        // QCoro tasks start running when called, so both requests are under way before the first
        // is awaited.
        QCoro::Task<QList<int>> orderCounts = m_controller->orderCounts(ranges);
        QCoro::Task<QList<int>> joinedCounts = m_controller->joinedCounts(ranges);
        orders = co_await std::move(orderCounts);
        joined = co_await std::move(joinedCounts);
    } catch (...) {
        // The bars shown stay until the next change.
        co_return;
    }
    // The section may have been destroyed during the waits, so no member is touched before this
    // check.
    if (!self || !self->m_counts.isLatest(ticket))
        co_return;
    QStringList labels;
    QList<double> values;
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        labels.append(ranges.at(i).label);
        // value() gives 0 past the end, so a reply shorter than the ranges yields empty bars.
        values.append(orders.value(i));
    }
    self->m_orders->setBars(labels, values);
    // Ranges and joined counts are matched by index and must be replaced together, before
    // showClients() reads them.
    self->m_ranges = ranges;
    self->m_joined = joined;
    self->showClients();
}

void ChartsSection::setPeriod(ChartPeriod period)
{
    // Must be set before the load is spawned, since loadOrderCounts() takes its ranges from it.
    m_period = period;
    m_head->select(period);
    kit::spawn(loadOrderCounts(), "order counts");
}

void ChartsSection::showClients()
{
    if (!m_controller)
        return;
    // The app clients counted by the database, the offline customers held live.
    QList<QDateTime> joinDates;
    for (const OfflineCustomerModel &customer : m_controller->offlineCustomers())
        joinDates.append(customer.createdAt());
    // Offline customers are counted per range first, then the database's count is added: 2 offline
    // and 3 app clients make a bar of 5. While `m_joined` is empty the loop does nothing and the
    // bars show offline customers alone.
    QList<double> counts = chartCounts(m_ranges, joinDates);
    for (qsizetype i = 0; i < counts.size() && i < m_joined.size(); ++i)
        counts[i] += m_joined.at(i);
    QStringList labels;
    for (const ChartRange &range : m_ranges)
        labels.append(range.label);
    m_clients->setBars(labels, counts);
}

FinanceChartsSection::FinanceChartsSection(ShopController &controller, QWidget *parent)
    : QWidget(parent), m_controller(&controller)
{
    const AppLocalizations &l = AppLocalizations::current();
    m_head = new ChartPeriodHead(Texts::financialTrend(l), QStringLiteral("shop_finance_charts"), this);
    QVBoxLayout *column = sectionColumn(this, m_head);
    m_spinnerBox = new QWidget(this);
    m_spinnerBox->setFixedHeight(140);
    auto *spinnerLayout = new QVBoxLayout(m_spinnerBox);
    spinnerLayout->addWidget(new ProgressSpinner(28, 3, AppTheme::accentStrong(), m_spinnerBox), 0,
                             Qt::AlignCenter);
    column->addWidget(m_spinnerBox);
    auto *chartsBox = m_chartsBox = new QWidget(this);
    column->addWidget(m_chartsBox);
    auto *chartsColumn = new QVBoxLayout(chartsBox);
    chartsColumn->setContentsMargins(0, 0, 0, 0);
    chartsColumn->setSpacing(12);
    // load() fills these charts by position, so the order here must match its calls at indexes 0
    // to 3.
    const QList<std::pair<QString, QColor>> charts{{Texts::revenue(l), AppTheme::accent()},
                                                   {Texts::profits(l), AppTheme::success()},
                                                   {Texts::costsExpensesAndLosses(l), AppTheme::error()},
                                                   {Texts::debtsAdded(l), AppTheme::warning()}};
    for (const auto &[title, color] : charts) {
        auto *card = new BarChartCard(title, color, chartsBox);
        chartsColumn->addWidget(card);
        m_charts.append(card);
    }
    connect(m_head, &ChartPeriodHead::chosen, this, [this](ChartPeriod period) {
        m_period = period;
        kit::spawn(load(), "finance charts");
    });
    showState(false);
    kit::spawn(load(), "finance charts");
}

// isHidden() reflects the box's own hidden flag, so the answer holds even while the surrounding
// page is not on screen.
bool FinanceChartsSection::isShowingCharts() const
{
    return !m_chartsBox->isHidden();
}

// Gives three pictures: the spinner while loading, the charts once there are buckets, and neither
// when a load ended with none. It reads `m_buckets`, so these must be up to date before the call.
void FinanceChartsSection::showState(bool loading)
{
    m_loading = loading;
    m_spinnerBox->setHidden(!loading);
    m_chartsBox->setHidden(loading || m_buckets.isEmpty());
}

QCoro::Task<> FinanceChartsSection::load()
{
    const kit::Guard self(this);
    const quint64 ticket = m_load.start();
    // Dropping the old buckets first means figures of the previous period are never shown under
    // the new one.
    m_buckets.clear();
    showState(true);
    const QList<ChartRange> ranges = chartRanges(m_period, kit::Clock::current().now());
    QList<Bucket> buckets;
    try {
        QList<FinanceRepository::Period> periods;
        // A range from 10 March 00:00 to 11 March 00:00 is requested as 10 March to 10 March.
        for (const ChartRange &range : ranges) {
            // The whole day of `to` counts, so a range ends on the day before its exclusive end.
            periods.append({range.from, QDateTime(range.to.date().addDays(-1), QTime(0, 0))});
        }
        // Thrown into the catch below, so a missing controller ends like a failed request and the
        // spinner is still taken down.
        if (!m_controller)
            throw std::runtime_error("shop controller gone");
        // Every bucket in one request, summed by the backend.
        const QList<FinanceSummary> summaries = co_await m_controller->computeFinances(periods);
        // Only locals are used between the wait and the guard check, because the widget may be
        // gone by now.
        for (qsizetype i = 0; i < ranges.size(); ++i) {
            // Relies on the reply holding one summary per period, in the order requested.
            const FinanceSummary &f = summaries.at(i);
            // Expenses and inventory loss share one bar: 300 and 50 are drawn as 350.
            buckets.append(
                {ranges.at(i).label, f.revenue, f.netProfit, f.expenses + f.inventoryLoss, f.debtAdded});
        }
    } catch (...) {
        // Any failed bucket leaves no charts.
        buckets.clear();
    }
    // A failed load passes here too, so the failure of an overtaken request cannot blank the
    // charts of a newer one.
    if (!self || !m_load.isLatest(ticket))
        co_return;
    m_buckets = buckets;
    QStringList labels;
    // The charts take doubles: the amounts become them here, summed already.
    QList<double> revenue, profit, costs, debts;
    for (const Bucket &bucket : m_buckets) {
        labels.append(bucket.label);
        revenue.append(bucket.revenue.toDouble());
        // A loss is drawn as an empty bar: a net profit of -40 becomes 0.
        profit.append(std::max(Decimal(), bucket.netProfit).toDouble());
        costs.append(bucket.costs.toDouble());
        debts.append(bucket.debtAdded.toDouble());
    }
    m_charts.at(0)->setBars(labels, revenue);
    m_charts.at(1)->setBars(labels, profit);
    m_charts.at(2)->setBars(labels, costs);
    m_charts.at(3)->setBars(labels, debts);
    // Runs after `m_buckets` is assigned, because an empty list is what keeps the charts hidden
    // after a failure.
    showState(false);
}

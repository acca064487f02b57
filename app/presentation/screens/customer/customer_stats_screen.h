#pragma once

#include "core/utils/date_range.h"
#include "presentation/screens/customer/customer_stats_cards.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class AppLocalizations;
class BarChartCard;
class CustomerController;
class ProgressSpinner;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class Session;

// "/customer/stats": figures, period charts and ranked lists of the customer's own orders and
// debts, worked out from the controller's lists and redrawn whenever one changes; the lists are
// reloaded on open without waiting. The header's button exports the customer's data.
class CustomerStatsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerStatsScreen(Session &session, QWidget *parent = nullptr);

    // Day, week or month; the screen opens on the week.
    ChartPeriod period() const { return m_period; }

    QList<StatCard *> statCards() const { return m_cards; }
    // Day, week, month.
    QList<QPushButton *> periodChips() const { return m_chips; }
    BarChartCard *ordersChart() const { return m_ordersChart; }
    BarChartCard *debtsChart() const { return m_debtsChart; }
    DeltaBadge *ordersDelta() const { return m_ordersDelta; }
    DeltaBadge *debtsDelta() const { return m_debtsDelta; }
    // Spending by shop, top products, debt aging: null while its list is empty.
    RankedListCard *rankedList(int section) const;
    QToolButton *exportButton() const { return m_exportButton; }
    ProgressSpinner *exportSpinner() const { return m_exportSpinner; }
    bool isExporting() const { return m_exporting; }

    // The one way tests reach the private parts below; defined by the tests that need it.
    struct ForTests;

private:
    QList<ChartRange> _ranges() const;

    QCoro::Task<> _exportStatement();

    // The title bar with the export button and its spinner.
    QWidget *buildHeader(const AppLocalizations &l);
    // The figure cards, in grid order.
    void buildFigures(const AppLocalizations &l);
    QWidget *buildPeriodChips(const AppLocalizations &l);
    void buildCharts(const AppLocalizations &l);
    // The grid, the chips, the charts and the ranked sections, in one scrolling column.
    QWidget *buildBody(QWidget *chips);
    void setPeriod(ChartPeriod period);
    void scheduleRebuild();
    void rebuild();
    void rebuildCharts();
    void rebuildRankings();
    void addSection(const QString &title, const QList<RankRow> &rows, const QColor &color);
    void showExporting(bool exporting);
    void openLog(const QString &shopId, const QString &shopName);

    // Kept for the export and the shop logs it opens.
    QPointer<Session> m_session;
    QPointer<CustomerController> m_controller;
    ChartPeriod m_period = ChartPeriod::week;
    bool m_exporting = false;
    bool m_rebuildQueued = false;
    QList<StatCard *> m_cards;
    QList<QPushButton *> m_chips;
    BarChartCard *m_ordersChart;
    BarChartCard *m_debtsChart;
    DeltaBadge *m_ordersDelta;
    DeltaBadge *m_debtsDelta;
    QVBoxLayout *m_sections;
    RankedListCard *m_ranked[3] = {};
    QToolButton *m_exportButton;
    ProgressSpinner *m_exportSpinner;
};

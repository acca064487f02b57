#pragma once

#include "core/utils/date_range.h"
#include "data/models/finance_summary.h"

#include "kit/latest_load.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

class AppLocalizations;
class BarChartCard;
class PullToRefresh;
class QHBoxLayout;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class Session;
class ShopController;
class StatsBox;

// "/shop/stats": the shop's figures for today, the last seven days, this month or this year, with
// a revenue chart over several periods of the chosen kind and links to the detailed screens.
// Each of its four reads (finance, customers, new customers, chart) stands alone: a failed one
// keeps its previous figures and shows no message.
class ShopStatsScreen : public QWidget
{
    Q_OBJECT
public:
    enum Period { day, week, month, year };
    // Every figure box, in the order the screen shows them.
    enum Figure {
        revenue,
        grossProfit,
        netProfit,
        completedOrders,
        cashReceived,
        averageBasket,
        expenses,
        inventoryLoss,
        outstandingDebt,
        debtAdded,
        debtSettled,
        stockValue,
        expiringSoon,
        totalCustomers,
        customersInDebt,
        newCustomers,
        topCustomers,
        topProducts,
    };

    explicit ShopStatsScreen(Session &session, QWidget *parent = nullptr);
    ~ShopStatsScreen() override;

    // Selects the period (the selected one too) and reloads.
    void choosePeriod(Period period);
    // Reloads every block; only the newest load applies its answers and ends the spinner.
    QCoro::Task<> loadStats();

    // The first instant of `period` on `now`'s local day: today, six days before it, the 1st of
    // the month or 1 January, at 00:00.
    static QDateTime periodStart(Period period, const QDateTime &now);
    static QList<ChartRange> periodRanges(Period period, const QDateTime &now);

    Period period() const { return m_period; }
    bool isLoading() const { return m_loading; }
    const FinanceSummary &finance() const { return m_finance; }
    // The period's money figures could not be read: they show as unknown.
    bool financeFailed() const { return m_financeFailed; }
    int newCustomerCount() const { return m_newCustomers; }
    const QList<QPair<QString, double>> &revenueBars() const { return m_chart; }
    QPushButton *periodButton(Period period) const { return m_periodButtons.at(int(period)); }
    StatsBox *box(Figure figure) const { return m_boxes.at(int(figure)); }
    BarChartCard *revenueChart() const { return m_chartCard; }
    PullToRefresh *refresher() const { return m_pull; }

private:
    QHBoxLayout *buildPeriodRow(const AppLocalizations &l);
    void buildBoxes(const AppLocalizations &l);
    void buildSections(QVBoxLayout *column, const AppLocalizations &l);

    void setLoading(bool loading);
    void showFigures();
    // The four reads of a load; each applies its answer only while `ticket` is the newest load.
    QCoro::Task<> readFinance(quint64 ticket, QDateTime from, QDateTime lastDay);
    QCoro::Task<> readCustomers(quint64 ticket);
    QCoro::Task<> readNewCustomers(quint64 ticket, QDateTime from, QDateTime to);
    QCoro::Task<> readRevenueChart(quint64 ticket, QList<ChartRange> ranges);

    QPointer<ShopController> m_controller;
    QString m_shopId;
    Period m_period = week;
    bool m_loading = true;
    kit::LatestLoad m_load;
    FinanceSummary m_finance;
    bool m_financeFailed = false;
    Decimal m_outstandingDebt;
    int m_totalCustomers = 0;
    int m_customersInDebt = 0;
    int m_newCustomers = 0;
    QList<QPair<QString, double>> m_chart;

    QStackedWidget *m_pages;
    PullToRefresh *m_pull;
    QList<QPushButton *> m_periodButtons;
    QList<StatsBox *> m_boxes;
    BarChartCard *m_chartCard;
};

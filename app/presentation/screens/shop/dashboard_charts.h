#pragma once

#include "core/utils/date_range.h"
#include "core/utils/decimal.h"

#include "kit/latest_load.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

class BarChartCard;
class QPushButton;
class QVBoxLayout;
class ShopController;

// The chips "Jour", "Semaine", "Mois" under a section title with its help mark; a tap on any
// chip (the selected one too) reports its period.
class ChartPeriodHead : public QWidget
{
    Q_OBJECT
public:
    ChartPeriodHead(const QString &title, const QString &helpTopic, QWidget *parent = nullptr);
    void select(ChartPeriod period);
    QPushButton *chip(ChartPeriod period) const;

signals:
    void chosen(ChartPeriod period);

private:
    QList<QPushButton *> m_chips;
};

// The dashboard's activity charts: orders per bucket as the database counts them (asked again
// when the live orders change), and new customers per bucket from the controller's lists.
class ChartsSection : public QWidget
{
    Q_OBJECT
public:
    explicit ChartsSection(ShopController &controller, QWidget *parent = nullptr);

    ChartPeriod period() const { return m_period; }
    void setPeriod(ChartPeriod period);
    ChartPeriodHead *head() const { return m_head; }
    BarChartCard *ordersChart() const { return m_orders; }
    BarChartCard *clientsChart() const { return m_clients; }

    // Asks the database for the period's order and client counts; only the newest answer is shown.
    QCoro::Task<> loadOrderCounts();

private:
    void showClients();

    QPointer<ShopController> m_controller;
    ChartPeriod m_period = ChartPeriod::week;
    kit::LatestLoad m_counts;
    std::optional<ChartPeriod> m_countsPeriod;
    // The axis shown and the app clients that joined in each of its buckets.
    QList<ChartRange> m_ranges;
    QList<int> m_joined;
    int m_clientCount = -1;
    ChartPeriodHead *m_head;
    BarChartCard *m_orders;
    BarChartCard *m_clients;
};

// The dashboard's money charts: one period figure per bucket, all asked of the backend at once.
class FinanceChartsSection : public QWidget
{
    Q_OBJECT
public:
    explicit FinanceChartsSection(ShopController &controller, QWidget *parent = nullptr);

    struct Bucket
    {
        QString label;
        Decimal revenue;
        Decimal netProfit;
        Decimal costs;
        Decimal debtAdded;
    };

    // Reloads the buckets of the current period; only the newest load applies its answer.
    QCoro::Task<> load();

    ChartPeriod period() const { return m_period; }
    bool isLoading() const { return m_loading; }
    const QList<Bucket> &buckets() const { return m_buckets; }
    ChartPeriodHead *head() const { return m_head; }
    // Revenue, profit, costs, debts added.
    QList<BarChartCard *> charts() const { return m_charts; }
    bool isShowingCharts() const;

private:
    void showState(bool loading);

    QPointer<ShopController> m_controller;
    ChartPeriod m_period = ChartPeriod::week;
    bool m_loading = false;
    kit::LatestLoad m_load;
    QList<Bucket> m_buckets;
    ChartPeriodHead *m_head;
    QWidget *m_spinnerBox;
    QWidget *m_chartsBox;
    QList<BarChartCard *> m_charts;
};

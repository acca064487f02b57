/*
 * A chart view that is also its own plot: it inherits both interfaces, so widget() returns this
 * object and the two share one lifetime.
 */
#pragma once

#include "extensions/chart_plots.h"

#include <QChartView>

class QAbstractAxis;
class QBarSeries;
class QBarSet;
class QValueAxis;

// A bar plot over Qt Charts.
class QtBarPlot : public QChartView, public BarPlot
{
public:
    explicit QtBarPlot(const Look &look);

    QWidget *widget() override { return this; }
    void setBars(const QStringList &labels, const QList<double> &values, double top) override;
    void setPositionedLabels(const QList<QPair<qreal, QString>> &labels) override;
    void setBarWidth(double share) override;

private:
    void addAxes(const Look &look);

    QBarSet *m_set;
    QBarSeries *m_series;
    QAbstractAxis *m_axisX = nullptr;
    QValueAxis *m_axisY = nullptr;
    // Has no default here, unlike the axes, so the constructor must set it.
    bool m_positioned;
};

#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QWidget;

// A bar chart drawn by the charts library: bars over labels, no axes, grid, legend or tooltips,
// laid out left to right whatever the reading direction.
class BarPlot
{
public:
    struct Look
    {
        QColor bar;
        QColor label;
        QFont labelFont;
        // Rounds the bars' corners by this radius; 0 leaves them square.
        int cornerRadius = 0;
        // Bar changes animate over this time, linearly; 0 does not animate.
        int animationMs = 0;
        // Labels stand at given positions (setPositionedLabels) instead of one under each bar.
        bool positionedLabels = false;
    };

    virtual ~BarPlot() = default;
    // The plot's widget; whoever places it owns it, and the plot goes with it.
    virtual QWidget *widget() = 0;
    // One bar per value from left to right (negative values stand at 0), the scale from 0 to `top`.
    // Without positioned labels, `labels` name the bars (equal labels are kept apart).
    virtual void setBars(const QStringList &labels, const QList<double> &values, double top) = 0;
    // With positioned labels: each text under the x position given (bar i stands at i).
    virtual void setPositionedLabels(const QList<QPair<qreal, QString>> &labels) = 0;
    // The bars' width as a share of each bar's slot.
    virtual void setBarWidth(double share) = 0;
};

// The entry of the charts library, loaded on the first chart.
class ChartPlots
{
public:
    virtual ~ChartPlots() = default;
    virtual BarPlot *createBarPlot(const BarPlot::Look &look) = 0;

    // The loaded library's entry, loading it on the first call; null when it cannot be loaded.
    static ChartPlots *instance();
    static QString libraryName();
    static constexpr const char *entryName = "korvaniChartPlots";
};

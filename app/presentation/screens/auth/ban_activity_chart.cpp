/*
 * Turns a list of days into bar heights and labels by x position, then hands both to a bar plot.
 * positionOf() is the one place that mirrors, so bars and labels stay matched in both directions.
 */
#include "presentation/screens/auth/ban_activity_chart.h"

#include "core/theme/app_theme.h"
#include "extensions/chart_plots.h"

#include <QVBoxLayout>

#include <algorithm>

BanActivityChart::BanActivityChart(const QList<Day> &days, Qt::LayoutDirection direction, QWidget *parent)
    : QWidget(parent), m_count(int(days.size())), m_mirrored(direction == Qt::RightToLeft)
{
    setObjectName(QStringLiteral("banActivityChart"));
    // The chart is laid out by hand for both directions; its own items stay left to right.
    setLayoutDirection(Qt::LeftToRight);
    setFixedHeight(130);

    m_values = QList<qreal>(m_count, 0);
    for (int i = 0; i < m_count; ++i) {
        // With 14 mirrored days, index 0 goes to position 13 and index 13 to position 0.
        m_values[int(positionOf(i))] = days[i].count;
        m_max = std::max(m_max, days[i].count);
    }
    // Labels under every third bar, counted from the oldest; in x order.
    for (int i = 0; i < m_count; i += 3)
        m_labels.append({positionOf(i), days[i].label});
    // Mirrored positions were appended in descending order (13, 10, 7, 4, 1).
    std::sort(m_labels.begin(), m_labels.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    ChartPlots *plots = ChartPlots::instance();
    // Without the charts library the widget stays blank, but the values and labels are already
    // there for the getters.
    if (!plots)
        return;
    BarPlot::Look look;
    look.bar = AppTheme::accent();
    look.label = AppTheme::inkFaint();
    look.labelFont = AppTheme::bodySmall().font();
    look.positionedLabels = true;
    BarPlot *plot = plots->createBarPlot(look);
    QList<double> values;
    for (qreal value : m_values)
        values.append(value);
    // A quarter of headroom: a maximum of 8 gives an axis of 10. When all days are zero, 1 avoids
    // an axis of no height.
    plot->setBars({}, values, m_max > 0 ? m_max * 1.25 : 1);
    plot->setPositionedLabels(m_labels);
    plot->setBarWidth(0.6);
    column->addWidget(plot->widget());
}

qreal BanActivityChart::positionOf(int index) const
{
    return m_mirrored ? m_count - 1 - index : index;
}

QList<QPair<qreal, QString>> BanActivityChart::axisLabels() const
{
    return m_labels;
}

#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

// The ban screen's bar chart of orders per day, oldest first in reading order: the chart does not
// mirror, so in a right-to-left layout the days are laid out from the right here. Drawn by the
// charts library, loaded with the first chart.
class BanActivityChart : public QWidget
{
    Q_OBJECT
public:
    struct Day
    {
        QString label;
        double count = 0;
    };

    BanActivityChart(const QList<Day> &days, Qt::LayoutDirection direction, QWidget *parent = nullptr);

    // The x position of day `index` on the chart (0 is the oldest).
    qreal positionOf(int index) const;
    // The labels under the bars as (x position, text).
    QList<QPair<qreal, QString>> axisLabels() const;
    // The bar heights, by x position.
    QList<qreal> barValues() const { return m_values; }
    qreal verticalMax() const { return m_max; }

private:
    int m_count;
    bool m_mirrored;
    qreal m_max = 0;
    QList<qreal> m_values;
    QList<QPair<qreal, QString>> m_labels;
};

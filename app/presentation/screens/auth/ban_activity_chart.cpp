#include "presentation/screens/auth/ban_activity_chart.h"

#include "core/theme/app_theme.h"

#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QValueAxis>

#include <QGraphicsLayout>

#include <algorithm>

BanActivityChart::BanActivityChart(const QList<Day> &days, Qt::LayoutDirection direction, QWidget *parent)
    : QChartView(new QChart, parent), m_count(int(days.size())), m_mirrored(direction == Qt::RightToLeft),
      m_set(new QBarSet(QString()))
{
    setObjectName(QStringLiteral("banActivityChart"));
    // The chart is laid out by hand for both directions; its own items stay left to right.
    setLayoutDirection(Qt::LeftToRight);
    setInteractive(false);
    setFrameShape(QFrame::NoFrame);
    setRenderHint(QPainter::Antialiasing);
    setStyleSheet(QStringLiteral("background: transparent;"));
    setFixedHeight(130);

    QList<qreal> values(m_count, 0);
    for (int i = 0; i < m_count; ++i) {
        values[int(positionOf(i))] = days[i].count;
        m_max = std::max(m_max, days[i].count);
    }
    m_set->append(values);
    m_set->setColor(AppTheme::accent());
    m_set->setBorderColor(AppTheme::accent());

    auto *series = new QBarSeries;
    series->append(m_set);
    series->setBarWidth(0.6);

    // Given at construction: a chart set later leaves the view's first one behind, undeleted.
    QChart *chart = this->chart();
    chart->setLayoutDirection(Qt::LeftToRight);
    chart->addSeries(series);
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::NoAnimation);

    // Labels under every third bar, counted from the oldest; appended in x order.
    auto *x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setRange(-0.5, m_count - 0.5);
    for (int i = 0; i < m_count; i += 3)
        m_labels.append({positionOf(i), days[i].label});
    std::sort(m_labels.begin(), m_labels.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[position, text] : m_labels)
        x->append(text, position);
    x->setGridLineVisible(false);
    x->setLineVisible(false);
    x->setLabelsFont(AppTheme::bodySmall().font());
    x->setLabelsColor(AppTheme::inkFaint());
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);

    auto *y = new QValueAxis;
    y->setRange(0, m_max > 0 ? m_max * 1.25 : 1);
    y->setVisible(false);
    y->setGridLineVisible(false);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
}

qreal BanActivityChart::positionOf(int index) const
{
    return m_mirrored ? m_count - 1 - index : index;
}

QList<QPair<qreal, QString>> BanActivityChart::axisLabels() const
{
    return m_labels;
}

QList<qreal> BanActivityChart::barValues() const
{
    QList<qreal> values;
    for (int i = 0; i < m_set->count(); ++i)
        values.append(m_set->at(i));
    return values;
}

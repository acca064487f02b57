#include "extensions/charts/qt_bar_plot.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QEasingCurve>
#include <QGraphicsLayout>
#include <QValueAxis>

#include <algorithm>

QtBarPlot::QtBarPlot(const Look &look)
    : QChartView(new QChart), m_set(new QBarSet(QString())), m_series(new QBarSeries),
      m_positioned(look.positionedLabels)
{
    // Time runs left to right whatever the reading direction; Qt Charts does not mirror anyway.
    setLayoutDirection(Qt::LeftToRight);
    setInteractive(false);
    setFrameShape(QFrame::NoFrame);
    setRenderHint(QPainter::Antialiasing);
    setStyleSheet(QStringLiteral("background: transparent;"));

    // Given at construction: a chart set later leaves the view's first one behind, undeleted.
    QChart *plot = chart();
    plot->setLayoutDirection(Qt::LeftToRight);
    plot->legend()->hide();
    plot->setBackgroundVisible(false);
    plot->setPlotAreaBackgroundVisible(false);
    plot->setMargins(QMargins(0, 0, 0, 0));
    plot->layout()->setContentsMargins(0, 0, 0, 0);
    plot->setBackgroundRoundness(0);
    if (look.animationMs > 0) {
        plot->setAnimationOptions(QChart::SeriesAnimations);
        plot->setAnimationDuration(look.animationMs);
        plot->setAnimationEasingCurve(QEasingCurve(QEasingCurve::Linear));
    } else {
        plot->setAnimationOptions(QChart::NoAnimation);
    }

    m_set->setColor(look.bar);
    if (look.cornerRadius > 0) {
        // A join as wide as twice the radius rounds the bar's corners by that radius.
        QPen pen(look.bar, 2 * look.cornerRadius);
        pen.setJoinStyle(Qt::RoundJoin);
        m_set->setPen(pen);
    } else {
        m_set->setBorderColor(look.bar);
    }
    m_series->append(m_set);
    plot->addSeries(m_series);
    addAxes(look);
}

void QtBarPlot::addAxes(const Look &look)
{
    if (m_positioned) {
        auto *axis = new QCategoryAxis;
        axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        m_axisX = axis;
    } else {
        m_axisX = new QBarCategoryAxis;
    }
    m_axisX->setLineVisible(false);
    m_axisX->setGridLineVisible(false);
    m_axisX->setLabelsColor(look.label);
    m_axisX->setLabelsFont(look.labelFont);
    chart()->addAxis(m_axisX, Qt::AlignBottom);
    m_series->attachAxis(m_axisX);
    m_axisY = new QValueAxis;
    m_axisY->setVisible(false);
    m_axisY->setGridLineVisible(false);
    chart()->addAxis(m_axisY, Qt::AlignLeft);
    m_series->attachAxis(m_axisY);
}

void QtBarPlot::setBars(const QStringList &labels, const QList<double> &values, double top)
{
    if (auto *categories = qobject_cast<QBarCategoryAxis *>(m_axisX)) {
        // Categories must differ; an invisible suffix keeps two equal labels apart.
        // The chart lays its axis labels out as markup: each is escaped to show as written.
        QStringList distinct;
        for (const QString &label : labels) {
            QString category = label.toHtmlEscaped();
            while (distinct.contains(category))
                category += QChar(0x200B);
            distinct.append(category);
        }
        categories->setCategories(distinct);
    } else {
        static_cast<QCategoryAxis *>(m_axisX)->setRange(-0.5, double(values.size()) - 0.5);
    }
    m_set->remove(0, m_set->count());
    for (double value : values)
        m_set->append(std::max(0.0, value));
    m_axisY->setRange(0, top);
}

void QtBarPlot::setPositionedLabels(const QList<QPair<qreal, QString>> &labels)
{
    auto *axis = qobject_cast<QCategoryAxis *>(m_axisX);
    if (!axis)
        return;
    for (const QString &old : axis->categoriesLabels())
        axis->remove(old);
    for (const auto &[position, text] : labels)
        axis->append(text.toHtmlEscaped(), position);
}

void QtBarPlot::setBarWidth(double share)
{
    m_series->setBarWidth(share);
}

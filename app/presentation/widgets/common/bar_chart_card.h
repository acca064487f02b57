#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>

class BarPlot;
class QHBoxLayout;
class QLabel;
class QStackedWidget;

// A white rounded card with a bold title over a bar chart of one series: one bar per value, oldest
// to newest from left to right in both languages, its label in small grey text under it. No
// axes, grid, legend or tooltips; bar changes animate over 150 ms, linearly. The chart is drawn by
// the charts library, loaded with the first card.
class BarChartCard : public QFrame
{
    Q_OBJECT
public:
    struct Style
    {
        // Height of the chart, labels included.
        int height = 130;
        int barWidth = 14;
        // The scale tops at the largest value times `topFactor`, or at `emptyTop` when no value is
        // above 0.
        double topFactor = 1.25;
        double emptyTop = 5;
        // "—" instead of a chart when there is no bar at all.
        bool dashWhenEmpty = false;
    };

    BarChartCard(const QString &title, const QColor &color, Style style, QWidget *parent = nullptr);
    BarChartCard(const QString &title, const QColor &color, QWidget *parent = nullptr);

    // Labels and values pair up by index; extra entries of the longer list are dropped.
    void setBars(const QStringList &labels, const QList<double> &values);
    // A widget beside the title (a change badge, for instance); the card takes it.
    void setTitleAccessory(QWidget *accessory);

    static double scaleTop(const QList<double> &values, double topFactor, double emptyTop);

    QString title() const;
    QStringList labels() const { return m_labels; }
    QList<double> values() const { return m_values; }
    double top() const;
    QColor color() const { return m_color; }
    bool isShowingDash() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildTitleRow(const QString &title);
    void buildBody();
    void fitBarWidth();

    QColor m_color;
    Style m_style;
    QStringList m_labels;
    QList<double> m_values;
    QHBoxLayout *m_titleRow;
    QLabel *m_title;
    QStackedWidget *m_body;
    QWidget *m_view;
    // None when the charts library cannot be loaded: the card then shows its title only.
    BarPlot *m_plot = nullptr;
    double m_top = 0;
};

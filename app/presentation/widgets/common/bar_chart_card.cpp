#include "presentation/widgets/common/bar_chart_card.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QEasingCurve>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace {

constexpr int kCornerRadius = 4;
constexpr int kAnimationMs = 150;

} // namespace

BarChartCard::BarChartCard(const QString &title, const QColor &color, QWidget *parent)
    : BarChartCard(title, color, Style{}, parent)
{}

BarChartCard::BarChartCard(const QString &title, const QColor &color, Style style, QWidget *parent)
    : QFrame(parent), m_color(color), m_style(style)
{
    setObjectName(QStringLiteral("barChartCard"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#barChartCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(AppTheme::white().name(), AppTheme::outline().name())
            .arg(AppTheme::cardRadius));

    buildTitleRow(title);
    buildChart(color);
    buildBody();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(14);
    column->addLayout(m_titleRow);
    column->addWidget(m_body);

    setBars({}, {});
}

void BarChartCard::buildTitleRow(const QString &title)
{
    m_title = new QLabel(title);
    m_title->setObjectName(QStringLiteral("barChartTitle"));
    m_title->setStyleSheet(AppStyle::text(TextSize::label, TextWeight::bold, AppTheme::ink()));
    m_titleRow = new QHBoxLayout;
    m_titleRow->setContentsMargins(0, 0, 0, 0);
    m_titleRow->setSpacing(8);
    m_titleRow->addWidget(m_title);
    m_titleRow->addStretch(1);
}

void BarChartCard::buildChart(const QColor &color)
{
    m_chart = new QChart;
    m_chart->legend()->hide();
    m_chart->setBackgroundVisible(false);
    m_chart->setPlotAreaBackgroundVisible(false);
    m_chart->setMargins(QMargins(0, 0, 0, 0));
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    m_chart->setBackgroundRoundness(0);
    m_chart->setAnimationOptions(QChart::SeriesAnimations);
    m_chart->setAnimationDuration(kAnimationMs);
    m_chart->setAnimationEasingCurve(QEasingCurve(QEasingCurve::Linear));

    m_set = new QBarSet(QString());
    m_set->setColor(color);
    // A join as wide as twice the radius rounds the bar's corners by that radius.
    QPen pen(color, 2 * kCornerRadius);
    pen.setJoinStyle(Qt::RoundJoin);
    m_set->setPen(pen);
    m_series = new QBarSeries;
    m_series->append(m_set);
    m_chart->addSeries(m_series);

    m_axisX = new QBarCategoryAxis;
    m_axisX->setLineVisible(false);
    m_axisX->setGridLineVisible(false);
    m_axisX->setLabelsColor(AppTheme::inkFaint());
    QFont labelFont(AppTheme::fontFamily());
    labelFont.setPixelSize(AppStyle::px(TextSize::micro));
    m_axisX->setLabelsFont(labelFont);
    m_chart->addAxis(m_axisX, Qt::AlignBottom);
    m_series->attachAxis(m_axisX);
    m_axisY = new QValueAxis;
    m_axisY->setVisible(false);
    m_chart->addAxis(m_axisY, Qt::AlignLeft);
    m_series->attachAxis(m_axisY);
}

// The chart, or a dash in its place, at the style's height.
void BarChartCard::buildBody()
{
    m_view = new QChartView(m_chart);
    m_view->setObjectName(QStringLiteral("barChartView"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setStyleSheet(QStringLiteral("background: transparent;"));
    m_view->setFixedHeight(m_style.height);
    m_view->setInteractive(false);
    // Time runs left to right whatever the reading direction.
    m_view->setLayoutDirection(Qt::LeftToRight);

    auto *dash = new QLabel(QStringLiteral("—"));
    dash->setObjectName(QStringLiteral("barChartDash"));
    dash->setAlignment(Qt::AlignCenter);
    dash->setStyleSheet(AppStyle::text(TextSize::heading, AppTheme::inkFaint()));
    m_body = new QStackedWidget;
    m_body->setFixedHeight(m_style.height);
    m_body->addWidget(m_view);
    m_body->addWidget(dash);
}

double BarChartCard::scaleTop(const QList<double> &values, double topFactor, double emptyTop)
{
    const double largest = values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
    return largest > 0 ? largest * topFactor : emptyTop;
}

void BarChartCard::setBars(const QStringList &labels, const QList<double> &values)
{
    const qsizetype count = std::min(labels.size(), values.size());
    m_labels = labels.mid(0, count);
    m_values = values.mid(0, count);
    // Categories must differ; an invisible suffix keeps two equal labels apart.
    QStringList categories;
    for (const QString &label : m_labels) {
        QString category = label;
        while (categories.contains(category))
            category += QChar(0x200B);
        categories.append(category);
    }
    m_axisX->setCategories(categories);
    m_set->remove(0, m_set->count());
    for (double value : m_values)
        m_set->append(std::max(0.0, value));
    m_axisY->setRange(0, scaleTop(m_values, m_style.topFactor, m_style.emptyTop));
    m_body->setCurrentIndex(m_style.dashWhenEmpty && m_values.isEmpty() ? 1 : 0);
    fitBarWidth();
}

void BarChartCard::setTitleAccessory(QWidget *accessory)
{
    m_titleRow->insertWidget(1, accessory);
}

QString BarChartCard::title() const
{
    return m_title->text();
}

double BarChartCard::top() const
{
    return m_axisY->max();
}

bool BarChartCard::isShowingDash() const
{
    return m_body->currentIndex() == 1;
}

void BarChartCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitBarWidth();
}

void BarChartCard::fitBarWidth()
{
    // The series sizes bars as a share of each category's width; the pen adds its own width.
    const qsizetype count = std::max<qsizetype>(1, m_values.size());
    const double slot = std::max(1.0, double(m_view->width()) / double(count));
    const double inner = std::max(1, m_style.barWidth - 2 * kCornerRadius);
    m_series->setBarWidth(std::clamp(inner / slot, 0.01, 1.0));
}

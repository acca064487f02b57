/*
 * Lays out a card as a title row above a two-page stack, with the plot on one page and a dash on
 * the other. Data enters through setBars(), which trims and stores the lists, derives the top of
 * the scale, hands both to the plot and picks the page. The bar width is a share of the room per
 * value, so it is worked out again after new data and after a resize. The plot may be absent, so
 * calls to it are guarded.
 */
#include "presentation/widgets/common/bar_chart_card.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"

#include "extensions/chart_plots.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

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
    // The selector goes by object name, which keeps the border and background off the child
    // widgets; renaming the card drops its look.
    setStyleSheet(
        QStringLiteral("#barChartCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(AppTheme::white().name(), AppTheme::outline().name())
            .arg(AppTheme::cardRadius));

    buildTitleRow(title);
    buildBody();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(14);
    column->addLayout(m_titleRow);
    column->addWidget(m_body);

    // Starts in the empty state, with the top at emptyTop. It uses the stack and the view, so it
    // must come after buildBody().
    setBars({}, {});
}

void BarChartCard::buildTitleRow(const QString &title)
{
    m_title = new QLabel(title);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("barChartTitle"));
    AppStyle::setText(m_title, TextSize::label, TextWeight::bold, TextTone::ink);
    m_titleRow = new QHBoxLayout;
    m_titleRow->setContentsMargins(0, 0, 0, 0);
    m_titleRow->setSpacing(8);
    m_titleRow->addWidget(m_title);
    m_titleRow->addStretch(1);
}

// The chart, or a dash in its place, at the style's height.
void BarChartCard::buildBody()
{
    if (ChartPlots *plots = ChartPlots::instance()) {
        BarPlot::Look look;
        look.bar = m_color;
        look.label = AppTheme::inkFaint();
        look.labelFont = QFont(AppTheme::fontFamily());
        look.labelFont.setPixelSize(AppStyle::px(TextSize::micro));
        look.cornerRadius = kCornerRadius;
        look.animationMs = kAnimationMs;
        m_plot = plots->createBarPlot(look);
        m_view = m_plot->widget();
    } else {
        // A blank widget keeps the page numbers and the height the same without a plot.
        m_view = new QWidget;
    }
    m_view->setObjectName(QStringLiteral("barChartView"));
    m_view->setFixedHeight(m_style.height);

    auto *dash = new QLabel(QStringLiteral("—"));
    dash->setTextFormat(Qt::PlainText);
    dash->setObjectName(QStringLiteral("barChartDash"));
    dash->setAlignment(Qt::AlignCenter);
    AppStyle::setText(dash, TextSize::heading, TextTone::inkFaint);
    m_body = new QStackedWidget;
    m_body->setFixedHeight(m_style.height);
    // The order counts: setBars() and isShowingDash() take page 0 for the chart and page 1 for the
    // dash.
    m_body->addWidget(m_view);
    m_body->addWidget(dash);
}

// Values 2, 8 and 4 with a factor of 1.25 give a top of 10. An empty list, or one with nothing
// above 0, gives emptyTop.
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
    m_top = scaleTop(m_values, m_style.topFactor, m_style.emptyTop);
    if (m_plot)
        m_plot->setBars(m_labels, m_values, m_top);
    m_body->setCurrentIndex(m_style.dashWhenEmpty && m_values.isEmpty() ? 1 : 0);
    fitBarWidth();
}

void BarChartCard::setTitleAccessory(QWidget *accessory)
{
    // Index 1 is the place between the title and the stretch, so the accessory sits right beside
    // the title.
    m_titleRow->insertWidget(1, accessory);
}

QString BarChartCard::title() const
{
    return m_title->text();
}

double BarChartCard::top() const
{
    return m_top;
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

// With the default 14 px bar, inner is 14 - 8 = 6; seven values in a view 210 wide get slots of
// 30, so the share is 6 / 30 = 0.2.
void BarChartCard::fitBarWidth()
{
    // The series sizes bars as a share of each category's width; the pen adds its own width.
    const qsizetype count = std::max<qsizetype>(1, m_values.size());
    // Both floors guard the division: no values count as one, and a view without width counts as 1
    // px.
    const double slot = std::max(1.0, double(m_view->width()) / double(count));
    const double inner = std::max(1, m_style.barWidth - 2 * kCornerRadius);
    if (m_plot)
        m_plot->setBarWidth(std::clamp(inner / slot, 0.01, 1.0));
}

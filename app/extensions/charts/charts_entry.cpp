// The charts library's entry point, looked up by name when the first chart is made.
#include "extensions/chart_plots.h"
#include "extensions/charts/qt_bar_plot.h"

namespace {

class QtChartPlots : public ChartPlots
{
public:
    BarPlot *createBarPlot(const BarPlot::Look &look) override { return new QtBarPlot(look); }
};

} // namespace

extern "C" Q_DECL_EXPORT ChartPlots *korvaniChartPlots()
{
    static QtChartPlots plots;
    return &plots;
}

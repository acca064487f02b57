/*
 * Looks up the charts library's entry once and keeps the answer for the whole run, so a failed
 * load stays null and is not retried.
 */
#include "extensions/chart_plots.h"

#include "extensions/extension_library.h"

ChartPlots *ChartPlots::instance()
{
    static ChartPlots *const plots = [] {
        using Entry = ChartPlots *(*)();
        auto entry = reinterpret_cast<Entry>(extension_library::entry(libraryName(), entryName));
        return entry ? entry() : nullptr;
    }();
    return plots;
}

QString ChartPlots::libraryName()
{
    return QStringLiteral("korvani_charts");
}

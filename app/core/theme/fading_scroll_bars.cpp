/*
 * Replaces the built-in bars of scroll areas with overlay ones as the areas are polished.
 * install() puts one event filter on the application, which passes each polished area to fit(),
 * and fit() handles the two sides separately.
 */
#include "core/theme/fading_scroll_bars.h"

#include "core/theme/fading_scroll_bar.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPointer>
#include <QScrollBar>

namespace {

const char *const kFadingBarsFittedProperty = "fadingScrollBars";

void fitFadingBarSide(QAbstractScrollArea *area, Qt::Orientation side)
{
    const bool vertical = side == Qt::Vertical;
    // This test has to come before the policy is changed below, since afterwards a side switched
    // off by the area would look the same as one switched off here.
    if ((vertical ? area->verticalScrollBarPolicy() : area->horizontalScrollBarPolicy()) ==
        Qt::ScrollBarAlwaysOff)
        return;
    QScrollBar *model = vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
    if (vertical)
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    else
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    new FadingScrollBar(model, area);
}

} // namespace

void FadingScrollBars::install()
{
    // The application owns the filter, and the QPointer clears when it is deleted, so install()
    // can then work again.
    static QPointer<FadingScrollBars> watcher;
    if (watcher || !qApp)
        return;
    watcher = new FadingScrollBars(qApp);
    qApp->installEventFilter(watcher);
}

void FadingScrollBars::fit(QAbstractScrollArea *area)
{
    if (area->property(kFadingBarsFittedProperty).toBool() || area->property("plainScrollBars").toBool())
        return;
    // The mark keeps a repeated fit() from adding a second overlay if the area has since turned
    // its own bar back on.
    area->setProperty(kFadingBarsFittedProperty, true);
    fitFadingBarSide(area, Qt::Vertical);
    fitFadingBarSide(area, Qt::Horizontal);
}

bool FadingScrollBars::eventFilter(QObject *watched, QEvent *event)
{
    // Polish comes once before the first show, after the area's constructor set its policies.
    if (event->type() == QEvent::Polish && watched->isWidgetType()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(watched))
            fit(area);
    }
    return false;
}

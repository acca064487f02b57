// The help bubbles on every route of the table, opened with the demo data in both languages, their
// marks nudging on the manual clock: each bubble lies beside its mark, in the window, over no
// enabled control and no title; it moves with its mark when the screen scrolls, goes when the mark
// scrolls out of sight and goes when a sheet opens.
#include "demo_app_fixture.h"

#include "presentation/widgets/common/help_bubble_placement.h"
#include "presentation/widgets/common/help_mark.h"
#include "routes/app_pages.h"

#include "kit/clock.h"
#include "kit/overlay.h"
#include "kit/spawn.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Something a help bubble never covers: a control the user can use.
bool isEnabledControl(const QWidget *widget)
{
    return widget->isEnabled() && HelpBubblePlacement::isControl(widget);
}

QCoro::Task<> openSheet()
{
    co_await kit::Overlay::instance().bottomSheet(new QLabel(QStringLiteral("x")));
}

// A screen title or a section heading: the header's title, or bold text.
bool isTitle(const QWidget *widget)
{
    return widget->objectName() == QLatin1String("backHeaderTitle") ||
           (qobject_cast<const QLabel *>(widget) && widget->font().weight() >= QFont::DemiBold);
}

using HelpBubblesTest = shelltest::DemoAppTest;

// Not even touching a title.
TEST_F(HelpBubblesTest, EveryRouteKeepsItsBubblesBesideTheirMarkAndOffControlsAndTitles)
{
    kit::ManualClock clock;
    kit::ScopedClock scoped(&clock);
    QWidget *host = window.get();
    // Readable lines for every shown bubble that breaks a rule.
    const auto faults = [host](const QString &when) {
        QStringList found;
        for (HelpMark *mark : host->findChildren<HelpMark *>()) {
            QWidget *bubble = mark->bubble();
            if (!bubble || !bubble->isVisible())
                continue;
            const QString what = when + u' ' + mark->topicKey() + u' ';
            const QRect shown(bubble->mapTo(host, QPoint(0, 0)), bubble->size());
            if (!host->rect().contains(shown))
                found << what + QStringLiteral("out of the window");
            if (kit::Overlay::instance().openCount() > 0)
                found << what + QStringLiteral("over an open sheet or dialog");
            const QRect markRect(mark->mapTo(host, QPoint(0, 0)), mark->size());
            if (HelpBubblePlacement::visibleRect(mark, mark->rect(), host) != markRect)
                found << what + QStringLiteral("while its mark is out of sight");
            else if (!shown.adjusted(-12, -12, 12, 12).intersects(markRect))
                found << what + QStringLiteral("away from its mark");
            for (const QWidget *widget : host->findChildren<QWidget *>()) {
                if (widget == bubble || !widget->isVisible() || widget == host)
                    continue;
                QRect keep;
                if (isEnabledControl(widget))
                    keep = HelpBubblePlacement::visibleRect(widget, widget->rect(), host);
                else if (isTitle(widget))
                    keep = HelpBubblePlacement::shownTextRect(widget, host).adjusted(-1, -1, 1, 1);
                if (keep.intersects(shown))
                    found << what + QStringLiteral("over %1 \"%2\" %3 at %4")
                                        .arg(QString::fromLatin1(widget->metaObject()->className()),
                                             widget->objectName(),
                                             QString::fromStdString(shelltest::rectText(keep)),
                                             QString::fromStdString(shelltest::rectText(shown)));
            }
        }
        return found;
    };
    const auto shownBubble = [host]() -> HelpMark * {
        for (HelpMark *mark : host->findChildren<HelpMark *>())
            if (mark->isBubbleShown())
                return mark;
        return nullptr;
    };

    int bubblesSeen = 0, scrolled = 0;
    for (const AppRoute &route : AppPages::routes()) {
        if (!route.builder)
            continue;
        signInAs(demoAccountFor(route));
        const QVariant argument = route.sample ? servicetest::await(route.sample(auth->session())) : QVariant();
        for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")}) {
            SCOPED_TRACE((route.name + u' ' + language).toStdString());
            switchTo(language);
            open(route.name, argument);
            ASSERT_EQ(router.currentRoute(), route.name);
            testsupport::dismissOverlays();
            // The first nudges come 3 to 9 seconds after the marks show.
            bool checkedMoves = false;
            for (auto step = 0ms; step <= 10s; step += 500ms) {
                clock.advance(500ms);
                QCoreApplication::processEvents();
                const QString when = QString::number(step.count()) + QStringLiteral(" ms");
                EXPECT_EQ(faults(when), QStringList());
                HelpMark *mark = shownBubble();
                if (!mark || checkedMoves)
                    continue;
                ++bubblesSeen;
                checkedMoves = true;
                // The screen scrolls under the mark: the bubble follows it, or goes with it.
                for (QWidget *w = mark->parentWidget(); w && w != host; w = w->parentWidget()) {
                    auto *area = qobject_cast<QAbstractScrollArea *>(w);
                    if (!area || area->verticalScrollBar()->maximum() == 0)
                        continue;
                    ++scrolled;
                    QScrollBar *bar = area->verticalScrollBar();
                    for (const int to : {std::min(bar->maximum(), 24), bar->maximum(), 0}) {
                        bar->setValue(to);
                        QCoreApplication::processEvents();
                        EXPECT_EQ(faults(when + QStringLiteral(" scrolled to ") + QString::number(to)),
                                  QStringList());
                    }
                    break;
                }
                // A sheet opens: every bubble goes.
                if (!mark->isBubbleShown())
                    continue;
                kit::spawn(openSheet(), "test sheet");
                QCoreApplication::processEvents();
                EXPECT_FALSE(mark->isBubbleShown()) << "a bubble over the sheet's dimmed background";
                testsupport::dismissOverlays();
                clock.advance(1s);
                QCoreApplication::processEvents();
            }
        }
    }
    EXPECT_GE(bubblesSeen, 40) << "the marks nudged";
    EXPECT_GE(scrolled, 1) << "a mark on a page that scrolls";
}

} // namespace

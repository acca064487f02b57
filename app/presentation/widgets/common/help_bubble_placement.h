#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <Qt>

class QWidget;

// Where a help mark's hint bubble goes: above the mark when it fits there, else beside it (on the
// end side first), else below it; at each place first on one line, then wrapped on two. A place
// fits when it lies inside the host and covers no other bubble, no help mark, no control, no
// heading, no bottom bar and no text the screen shows. When none fits, the place that hides the
// least plain text wins; a place over anything heavier (from `headingWeight` up) is never taken,
// and with no other place the bubble is not shown.
class HelpBubblePlacement
{
public:
    HelpBubblePlacement() = delete;

    struct Obstacle
    {
        QRect rect;
        int weight = 1;
    };

    static constexpr int bubbleWeight = 1000;
    // What a bubble never covers: a heading or a tab label, a help mark, a control, the bottom bar.
    static constexpr int headingWeight = 20;
    static constexpr int textWeight = 1;
    static constexpr int gap = 6;
    // Room kept between a bubble and the letters of a heading.
    static constexpr int headingClearance = 3;
    static constexpr int margin = 4;

    // What a bubble in `host` should keep clear of, in the host's coordinates: the shown bubbles
    // (all but `ignore`), the help marks, the controls (buttons, fields, anything that takes a
    // click), the bottom bar and the drawn text of every other shown label.
    static QList<Obstacle> obstacles(const QWidget *host, const QWidget *ignore);

    // The bubble's rectangle for a mark at `mark` within `bounds`; `sizes` are its shapes in order
    // of preference, `direction` says which side is the end. Empty when every place inside the
    // bounds covers something a bubble never covers.
    static QRect place(const QRect &mark, const QList<QSize> &sizes, const QRect &bounds,
                       const QList<Obstacle> &obstacles, Qt::LayoutDirection direction);

    // The part of `rect` (in `widget`) that every ancestor up to `host` shows, in the host's
    // coordinates; empty when a widget on the way is hidden.
    static QRect visibleRect(const QWidget *widget, const QRect &rect, const QWidget *host);
    // The part of `widget`'s text that shows inside `host`, in the host's coordinates; empty for
    // a widget without text or out of sight (hidden, scrolled away).
    static QRect shownTextRect(const QWidget *widget, const QWidget *host);
    // A screen title, a section heading or a tab label: bold or semi-bold text, or a checkable
    // button (the tabs).
    static bool isHeading(const QWidget *widget);
    // Something the user clicks or types in: a button, a field, a switch, or a widget that shows
    // the pointing hand (the clickable rows and cards).
    static bool isControl(const QWidget *widget);
};

#pragma once

#include <QPointer>
#include <QScrollBar>

class QAbstractScrollArea;

namespace kit {
class ClockTimer;
}

// The thin bar drawn over one side of a scroll area in place of the area's own bar (which stays,
// hidden, as the area's model of the position). It shows while the content moves, while the
// pointer is on it and while it is dragged, and hides a moment after that; it takes no room from
// the content. Its look is the theme's scroll bar rule; its wait runs on the kit clock.
class FadingScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    FadingScrollBar(QScrollBar *model, QAbstractScrollArea *area);

    QScrollBar *model() const { return m_model; }
    // Shows the bar (when there is anything to scroll) and restarts the wait before it hides.
    void flash();
    // Lays the bar along the viewport's edge: the end side for a vertical bar (the left in a
    // right-to-left area, as Qt places its own), the bottom for a horizontal one.
    void place();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void settle();

    QPointer<QScrollBar> m_model;
    QAbstractScrollArea *m_area;
    kit::ClockTimer *m_linger;
    bool m_hovered = false;
    bool m_following = false;
};

#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QWidget;

namespace kit {

// What a screen leaves for after its first frame, so that the frame shows what the first screenful
// needs without waiting for the rest: the steps run in the order given, one per turn of the event
// loop, from the turn after `widget` was first painted. A widget that is not showing when its first
// turn comes (built in a test, or under another screen) paints nothing to wait for, and its steps
// run at once, a turn each. A child of `widget`: the steps left end with it.
class AfterFirstFrame : public QObject
{
    Q_OBJECT
public:
    explicit AfterFirstFrame(QWidget *widget);

    // Appends a step; one added after the others have run runs on the next turn.
    void then(std::function<void()> step);
    // Every step given so far has run.
    bool isDone() const { return m_steps.isEmpty() && !m_running; }

    // No step is left under `root` (the screen's helpers and its parts').
    static bool isSettled(const QWidget *root);

signals:
    // The last step given so far has run.
    void done();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void look();
    void framed();
    void post(int priority);
    void step();

    QWidget *m_widget;
    QList<std::function<void()>> m_steps;
    bool m_framed = false;
    bool m_posted = false;
    bool m_running = false;
};

// One step after `widget`'s first frame.
void afterFirstFrame(QWidget *widget, std::function<void()> step);

} // namespace kit

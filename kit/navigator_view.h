#pragma once

#include <QWidget>

class QStackedLayout;

namespace kit {

// Stacks the router's screens and shows the top one.
class NavigatorView : public QWidget
{
    Q_OBJECT
public:
    explicit NavigatorView(QWidget *parent = nullptr);

    void push(QWidget *screen);
    // Takes the screen out and deletes it once control returns to the event loop (it may be
    // the one whose button asked to leave).
    void remove(QWidget *screen);
    QWidget *top() const;
    int count() const;

private:
    QStackedLayout *m_stack;
};

} // namespace kit

#pragma once

#include <QPointer>
#include <QWidget>

namespace kit {

// While the router builds a screen: the navigator the screen is going to stand in. A builder that
// makes its screen with it as the parent builds every widget inside the window, where it stays, so
// each is styled once (a part moved into a window is styled again, all of it, under the
// application's style sheet). Null outside a build (tests and tools that build screens themselves)
// and before the navigator exists; the navigator takes in a screen built without it.
QWidget *screenParent();

// Sets screenParent() for its own life; the router holds one around each build.
class ScreenParentScope
{
public:
    explicit ScreenParentScope(QWidget *parent);
    ~ScreenParentScope();
    ScreenParentScope(const ScreenParentScope &) = delete;
    ScreenParentScope &operator=(const ScreenParentScope &) = delete;

private:
    QPointer<QWidget> m_previous;
};

} // namespace kit

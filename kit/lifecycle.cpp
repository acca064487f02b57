/*
 * Folds three inputs, the application state from Qt, a state set for the host and the visibility
 * of one watched window, into a single foreground or background state. Setters and window events
 * record what changed and end in update(), which recomputes the result from all three. Signals go
 * out only when that result differs from the last.
 */
#include "kit/lifecycle.h"

#include "kit/clock.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace kit {

Lifecycle::Lifecycle(QObject *parent) : QObject(parent) {}

Lifecycle &Lifecycle::instance()
{
    // With the application as its parent, the instance is deleted along with it; the QPointer then
    // reads null instead of dangling.
    static QPointer<Lifecycle> lifecycle;
    if (!lifecycle) {
        lifecycle = new Lifecycle(QCoreApplication::instance());
        lifecycle->followApplicationState();
    }
    return *lifecycle;
}

void Lifecycle::followApplicationState()
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, &Lifecycle::setApplicationState,
                Qt::UniqueConnection);
    }
}

void Lifecycle::watchWindow(QWidget *window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_windowShown = window && window->isVisible();
    if (m_window)
        m_window->installEventFilter(this);
    update();
}

void Lifecycle::setApplicationState(Qt::ApplicationState state)
{
    m_appState = state;
    update();
}

void Lifecycle::setHostState(Qt::ApplicationState state)
{
    m_hostState = state;
    update();
}

bool Lifecycle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
            m_windowShown = true;
            update();
            break;
        case QEvent::WindowStateChange:
        case QEvent::Hide:
            update();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void Lifecycle::update()
{
    auto away = [](Qt::ApplicationState s) {
        return s == Qt::ApplicationHidden || s == Qt::ApplicationSuspended;
    };
    const bool appAway = away(m_appState) || away(m_hostState);
    // A window not shown yet is starting up, not put away.
    const bool windowAway =
        m_window && (m_window->isMinimized() || (m_windowShown && !m_window->isVisible()));
    const State next = (appAway || windowAway) ? State::Background : State::Foreground;
    // Overlapping causes make one transition: if the window is minimised and the application is
    // then hidden, the second call stops here.
    if (next == m_state)
        return;
    m_state = next;
    // Set before the signals so receivers can read it; the value stays after the return to the
    // foreground.
    if (m_state == State::Background)
        m_backgroundSince = Clock::current().now();
    emit stateChanged(m_state);
    if (m_state == State::Background)
        emit wentToBackground();
    else
        emit cameToForeground();
}

} // namespace kit

#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

class QWidget;

namespace kit {

// Whether the application is in front of the user or put away.
//
// Background is: the application state Qt::ApplicationHidden or Qt::ApplicationSuspended (from
// Qt, or from the host's window), or the watched main window minimised or hidden.
// Qt::ApplicationInactive (another window has the focus) is not background: on a desktop the app
// is still on screen.
class Lifecycle : public QObject
{
    Q_OBJECT
public:
    enum class State { Foreground, Background };
    Q_ENUM(State)

    explicit Lifecycle(QObject *parent = nullptr);

    static Lifecycle &instance();

    State state() const { return m_state; }
    bool inBackground() const { return m_state == State::Background; }
    // When it last went to the background (kit::Clock time); null while never.
    QDateTime backgroundSince() const { return m_backgroundSince; }

    // Follows this window's minimised and hidden states.
    void watchWindow(QWidget *window);
    // Follows the application's state (on by default for the instance of an application).
    void followApplicationState();

    // Qt's application state (followApplicationState feeds it).
    void setApplicationState(Qt::ApplicationState state);
    // The state a host learns from its own window's messages (platform::Shell::hostState). Kept
    // apart from Qt's: Qt sees the view lose the focus when the host's window is minimised and
    // would otherwise turn that Hidden into Inactive.
    void setHostState(Qt::ApplicationState state);

signals:
    // Observers of the lifecycle connect here.
    void stateChanged(kit::Lifecycle::State state);
    void wentToBackground();
    void cameToForeground();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    QPointer<QWidget> m_window;
    bool m_windowShown = false;
    Qt::ApplicationState m_appState = Qt::ApplicationActive;
    Qt::ApplicationState m_hostState = Qt::ApplicationActive;
    State m_state = State::Foreground;
    QDateTime m_backgroundSince;
};

} // namespace kit

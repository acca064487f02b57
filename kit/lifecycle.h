#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

class QWidget;

namespace kit {

// Whether the application is in front of the user or put away.
//
// Background is: the application state Qt::ApplicationHidden or Qt::ApplicationSuspended, or the
// watched main window minimised or hidden. Qt::ApplicationInactive (another window has the focus)
// is not background: on a desktop the app is still on screen.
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

    // For hosts that learn the state some other way (forwarded window messages).
    void setApplicationState(Qt::ApplicationState state);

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
    State m_state = State::Foreground;
    QDateTime m_backgroundSince;
};

} // namespace kit

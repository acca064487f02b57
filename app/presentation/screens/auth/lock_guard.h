#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;

namespace kit {
class Overlay;
class Router;
} // namespace kit

// Keeps the lock screen in front while its route is on the stack. A dialog, sheet or message bar
// that something underneath opens is closed, a route pushed over the lock is taken off again, and
// a route change that takes the lock away without the user having unlocked (or having left the
// account) opens the lock again. What the lock screen itself does while an own action runs (its
// unlock's message bar and landing, its logout) passes.
class LockGuard : public QObject
{
    Q_OBJECT
public:
    // `screen` is the lock screen; it arms once its route is the current one.
    explicit LockGuard(QWidget *screen, kit::Router &router, kit::Overlay &overlay);
    ~LockGuard() override;

    // While the returned token lives, what opens is the lock screen's own doing.
    [[nodiscard]] std::shared_ptr<void> ownAction();

    bool isArmed() const { return m_armed && !m_done; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void routeEntered();
    void routeLeft();
    void currentRouteChanged(const QString &name);
    void arm();
    void clearCovers();
    void relock();

    QPointer<QWidget> m_screen;
    kit::Router &m_router;
    kit::Overlay &m_overlay;
    QPointer<QWidget> m_host;
    // Position of the lock's route on the stack, counted from 1.
    qsizetype m_depth = 0;
    int m_ownActions = 0;
    bool m_armed = false;
    bool m_removed = false;
    bool m_done = false;
};

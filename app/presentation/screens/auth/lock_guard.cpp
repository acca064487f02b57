#include "presentation/screens/auth/lock_guard.h"

#include "presentation/controllers/auth/auth_navigation.h"
#include "presentation/controllers/auth/lock_service.h"

#include "kit/guard.h"
#include "kit/message_bar.h"
#include "kit/navigate.h"
#include "kit/overlay.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QChildEvent>
#include <QWidget>

namespace {

// Where the stack may go from the lock without an unlock: the account left or banned.
bool leavesTheAccount(const QString &route)
{
    return route == AuthNavigation::usernameRoute || route == AuthNavigation::bannedRoute ||
           route == LockService::lockRoute;
}

} // namespace

LockGuard::LockGuard(QWidget *screen, kit::Router &router, kit::Overlay &overlay)
    : QObject(screen), m_screen(screen), m_router(router), m_overlay(overlay)
{
    connect(&m_router, &kit::Router::routeEntered, this, &LockGuard::routeEntered);
    connect(&m_router, &kit::Router::routeLeft, this, &LockGuard::routeLeft);
    connect(&m_router, &kit::Router::currentRouteChanged, this, &LockGuard::currentRouteChanged);
}

LockGuard::~LockGuard()
{
    if (m_host)
        m_host->removeEventFilter(this);
}

std::shared_ptr<void> LockGuard::ownAction()
{
    ++m_ownActions;
    const kit::Guard self(this);
    return std::shared_ptr<void>(nullptr, [self](void *) {
        if (self)
            --self->m_ownActions;
    });
}

void LockGuard::routeEntered()
{
    if (!m_armed && !m_done && m_screen && m_router.currentScreen() == m_screen)
        arm();
}

void LockGuard::arm()
{
    m_armed = true;
    m_depth = m_router.stack().size();
    m_host = m_overlay.host() ? m_overlay.host() : m_screen->window();
    if (m_host)
        m_host->installEventFilter(this);
    clearCovers();
}

void LockGuard::clearCovers()
{
    // Whatever was open when the lock came belongs to the screens it hides.
    while (m_overlay.closeTop())
        ;
    m_overlay.cancelMessageBars();
}

void LockGuard::routeLeft()
{
    // Routes leave from the top only: fewer entries than the lock's position means it has gone.
    if (isArmed() && m_router.stack().size() < m_depth)
        m_removed = true;
}

void LockGuard::currentRouteChanged(const QString &name)
{
    if (!isArmed())
        return;
    if (!m_removed) {
        // A route opened over the lock goes again at once (its caller gets nothing).
        while (m_router.stack().size() > m_depth && m_router.back())
            ;
        return;
    }
    m_done = true;
    if (m_host)
        m_host->removeEventFilter(this);
    const bool replacedAll = m_router.stack().size() == 1;
    if (replacedAll && (m_ownActions > 0 || leavesTheAccount(name)))
        return;
    relock();
}

void LockGuard::relock()
{
    kit::navigate(m_router.toNamed(LockService::lockRoute), "lock again");
}

bool LockGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded && watched == m_host && isArmed()) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        const bool bar = qobject_cast<kit::MessageBar *>(child) != nullptr;
        const bool layer = child->inherits("kit::OverlayLayer");
        if ((bar && m_ownActions == 0) || layer) {
            // Closed once the opening has finished (it is being placed right now).
            QPointer<QObject> opened(child);
            QMetaObject::invokeMethod(
                this,
                [opened, bar] {
                    auto *widget = qobject_cast<QWidget *>(opened.data());
                    if (!widget)
                        return;
                    if (bar)
                        static_cast<kit::MessageBar *>(widget)->dismiss(false);
                    else
                        kit::Overlay::close(widget);
                },
                Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

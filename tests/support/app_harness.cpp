/*
 * Sets up and takes down the process-wide pieces an application test needs: a backend client
 * registered with SupabaseService, a session for its signed-in user, and a window around the
 * router's view. A client has to be registered before HeldSession::get() is called, since the
 * session is built on it. showRouterWindow() lends the shared router view to a window and
 * closeRouterWindow() takes it back, so the two belong together.
 */
#include "app_harness.h"
#include "task_wait.h"

#include "data/backend/supabase_service.h"
#include "data/services/auth_service.h"
#include "presentation/controllers/session/session.h"

#include "kit/navigator_view.h"
#include "kit/overlay.h"
#include "kit/spawn.h"

#include "supabase/auth.h"
#include "supabase/client.h"
#include "supabase/local_storage.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

namespace testsupport {
namespace {

// Awaits the route and drops its QVariant, so that navigate() can spawn a task without a result.
// The task is taken by value, which keeps it in this coroutine's frame while it is suspended.
QCoro::Task<> leave(QCoro::Task<QVariant> route)
{
    co_await std::move(route);
}

} // namespace

std::unique_ptr<supabase::Client> startAppClient(const QUrl &url, const QString &key,
                                                 std::shared_ptr<supabase::MemoryLocalStorage> sessionStore,
                                                 const QString &refreshToken)
{
    supabase::ClientOptions options = SupabaseService::clientOptions(std::move(sessionStore));
    options.auth.autoRefreshToken = false;
    auto client = std::make_unique<supabase::Client>(url, key, options);
    await(client->initialize());
    if (!refreshToken.isEmpty())
        await(client->auth().setSession(refreshToken));
    // Registered only once initialising and signing in went through, so a throw from either leaves
    // the service's client alone. The service gets a bare pointer and the caller the ownership.
    SupabaseService::instance().setClient(client.get());
    return client;
}

supabase::Client *appClient()
{
    return SupabaseService::instance().clientOrNull();
}

QString appUserId()
{
    return AuthService::userIdOf(appClient()).value_or(QString());
}

HeldSession::~HeldSession()
{
    end();
}

Session &HeldSession::get()
{
    supabase::Client *client = appClient();
    const QString userId = appUserId();
    if (!client || userId.isEmpty())
        throw std::logic_error("a session needs a signed-in client");
    // Both are compared: a session refers to its client, so the same user on a new client needs a
    // new session.
    if (m_session && m_session->userId() == userId && &m_session->client() == client)
        return *m_session;
    end();
    m_session = new Session(*client, userId);
    return *m_session;
}

void HeldSession::end()
{
    Session *ending = m_session.data();
    if (!ending)
        return;
    // Cleared before ending, so that a get() or end() reached while the controllers close no
    // longer finds this session.
    m_session = nullptr;
    ending->end();
    ending->deleteLater();
}

std::unique_ptr<supabase::Client> startAppClient(const QUrl &url, const QString &key,
                                                 const QString &refreshToken)
{
    return startAppClient(url, key, std::make_shared<supabase::MemoryLocalStorage>(), refreshToken);
}

bool showRouterWindow(std::unique_ptr<QWidget> &window, const QList<kit::RoutePage> &pages)
{
    kit::Router &router = kit::Router::instance();
    window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(router.view());
    window->resize(480, 800);
    window->show();
    // On this early return the view already sits in the window, so closeRouterWindow() is still
    // needed.
    if (!QTest::qWaitForWindowExposed(window.get()))
        return false;
    kit::Overlay::instance().setHost(window.get());
    router.setPages(pages);
    return true;
}

void dismissOverlays()
{
    kit::Overlay::instance().cancelMessageBars();
    while (kit::Overlay::instance().closeTop())
        ;
}

void closeRouterWindow(std::unique_ptr<QWidget> &window)
{
    kit::Overlay::instance().setHost(nullptr);
    // A QWidget deletes its children, so the shared view must leave the window before reset().
    kit::Router::instance().view()->setParent(nullptr);
    window.reset();
}

kit::RoutePage standIn(const QString &name, std::function<void()> binding)
{
    return {name, [name](const QVariant &) { return new QLabel(name); }, std::move(binding), {}};
}

void navigate(QCoro::Task<QVariant> route)
{
    kit::spawn(leave(std::move(route)), "test route");
}

} // namespace testsupport

#pragma once
// Set-ups the application's fixtures share: the process's backend client made the app's way, and a
// phone-sized window around the router's view with the test's routes.
#include "kit/router.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

namespace supabase {
class Client;
class MemoryLocalStorage;
} // namespace supabase
class Session;

namespace testsupport {

// A client with the app's options but no timed token refresh, initialised over `url`, signed in
// with `refreshToken` when one is given, and made the process's client (SupabaseService).
std::unique_ptr<supabase::Client> startAppClient(const QUrl &url, const QString &key,
                                                 std::shared_ptr<supabase::MemoryLocalStorage> sessionStore,
                                                 const QString &refreshToken = {});
std::unique_ptr<supabase::Client> startAppClient(const QUrl &url, const QString &key,
                                                 const QString &refreshToken = {});

// The process's client as startAppClient (or the test) made it; none before. What a controller
// built by hand in a test is given.
supabase::Client *appClient();
// The user the process's client is signed in as; empty while signed out. The id a controller
// built by hand in a test is given with that client.
QString appUserId();

// The session of the user the process's client is signed in as, held by a test that signs in
// without the account flow as the account controller holds one in the app: made on first need,
// replaced when the process's client or its user changes (the last one ended first), ended by end()
// and at destruction.
class HeldSession
{
public:
    HeldSession() = default;
    ~HeldSession();
    HeldSession(const HeldSession &) = delete;
    HeldSession &operator=(const HeldSession &) = delete;

    // Throws logic_error while the process's client names no user.
    Session &get();
    // Ends it as signing out does (its controllers close at once) and deletes it later.
    void end();

private:
    QPointer<Session> m_session;
};

// A 480 x 800 window around the router's view, shown and exposed, the overlay's host, with
// `pages` as the router's routes. False when the window was never exposed.
bool showRouterWindow(std::unique_ptr<QWidget> &window, const QList<kit::RoutePage> &pages);
// Cancels the message bars and closes every sheet and dialog.
void dismissOverlays();
// Hands the router's view back (it outlives the window) and deletes the window.
void closeRouterWindow(std::unique_ptr<QWidget> &window);

// A route that shows its name in a label.
kit::RoutePage standIn(const QString &name, std::function<void()> binding = {});
// Follows a navigation in the background (its result is not wanted).
void navigate(QCoro::Task<QVariant> route);

} // namespace testsupport

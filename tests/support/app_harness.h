#pragma once
// Set-ups the application's fixtures share: the process's backend client made the app's way, and a
// phone-sized window around the router's view with the test's routes.
#include "kit/router.h"

#include <QCoroTask>
#include <QList>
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

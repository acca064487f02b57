#pragma once

#include "core/navigation/route_names.h"
#include <QString>
#include <QVariant>

// The routes, preferences and small helpers the account controller's flows share.
namespace AuthNavigation {

inline const QString usernameRoute = QString(Routes::authUsername);
inline const QString emailRoute = QString(Routes::authEmail);
inline const QString bannedRoute = QString(Routes::authBanned);
inline const QString shopHomeRoute = QString(Routes::shopDashboard);
inline const QString customerHomeRoute = QString(Routes::customerHome);

inline const QString staffPreference = QStringLiteral("session_is_staff");
inline const QString lastUsernamePreference = QStringLiteral("last_username");
inline const QString languagePreference = QStringLiteral("lang");

// {"purpose": "onboarding"}, the e-mail screen's argument after sign-in and registration.
QVariant onboardingArgument();

// Replaces every route with `name`, or pushes it; the opened route's result is not awaited.
// A route that cannot be built throws here, to the caller.
void replaceAll(const QString &name, const QVariant &argument = {});
void push(const QString &name, const QVariant &argument = {});

} // namespace AuthNavigation

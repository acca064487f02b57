#pragma once

#include <QString>
#include <QVariant>

// The routes, preferences and small helpers the account controller's flows share.
namespace AuthNavigation {

inline const QString usernameRoute = QStringLiteral("/auth/username");
inline const QString emailRoute = QStringLiteral("/auth/email");
inline const QString bannedRoute = QStringLiteral("/auth/banned");
inline const QString shopHomeRoute = QStringLiteral("/shop/dashboard");
inline const QString customerHomeRoute = QStringLiteral("/customer/home");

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

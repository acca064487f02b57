/*
 * Redirects only when a controller is registered, its user is loaded and that user's e-mail is
 * unverified; each earlier way out returns nullopt, which leaves the route as it is.
 */
#include "routes/email_verified_guard.h"

#include "core/navigation/route_names.h"
#include "presentation/controllers/auth/auth_controller.h"

#include "kit/registry.h"

std::optional<kit::RouteSettings> EmailVerifiedGuard::redirect(const kit::RouteSettings &)
{
    const AuthController *auth = kit::Registry::instance().find<AuthController>();
    if (!auth)
        return std::nullopt;
    const std::optional<UserModel> &user = auth->currentUser();
    if (!user || user->emailVerified())
        return std::nullopt;
    return kit::RouteSettings{Routes::authEmail, QVariant()};
}

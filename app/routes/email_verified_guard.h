#pragma once

#include "kit/router.h"

// Sends a signed-in user whose e-mail is not verified to "/auth/email" (no argument, so the
// screen's purpose is "onboarding"). No account controller or no user loaded yet: no redirect.
class EmailVerifiedGuard : public kit::RouteMiddleware
{
public:
    std::optional<kit::RouteSettings> redirect(const kit::RouteSettings &route) override;
};

/*
 * Gives the account flows one way to change routes: the router's task is handed to
 * kit::navigate(), so callers need not be coroutines.
 */
#include "presentation/controllers/auth/auth_navigation.h"

#include "routes/route_arguments.h"

#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QCoroTask>

namespace AuthNavigation {
// The receiving screen has to unpack the variant as EmailVerifyArgs, the exact type stored here.
QVariant onboardingArgument()
{
    return QVariant::fromValue(EmailVerifyArgs{QStringLiteral("onboarding"), std::nullopt});
}

void replaceAll(const QString &name, const QVariant &argument)
{
    kit::navigate(kit::Router::instance().offAllNamed(name, argument), "route");
}

void push(const QString &name, const QVariant &argument)
{
    kit::navigate(kit::Router::instance().toNamed(name, argument), "route");
}

} // namespace AuthNavigation

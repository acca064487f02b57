#include "presentation/controllers/auth/auth_navigation.h"

#include "routes/route_arguments.h"

#include "kit/router.h"
#include "kit/spawn.h"

#include <QCoroTask>

namespace AuthNavigation {
namespace {

// The router answers when the opened route closes; nobody here waits for that.
QCoro::Task<> leave(QCoro::Task<QVariant> route)
{
    co_await std::move(route);
}

} // namespace

QVariant onboardingArgument()
{
    return QVariant::fromValue(EmailVerifyArgs{QStringLiteral("onboarding"), std::nullopt});
}

void replaceAll(const QString &name, const QVariant &argument)
{
    kit::spawn(leave(kit::Router::instance().offAllNamed(name, argument)), "route");
}

void push(const QString &name, const QVariant &argument)
{
    kit::spawn(leave(kit::Router::instance().toNamed(name, argument)), "route");
}

} // namespace AuthNavigation

#pragma once

#include "routes/app_pages.h"

#include <QString>

// The demo account a route is shown with: the banned and the unverified customers for the
// screens made for them, else none, the demo shop (signed-in and shop routes) or the customer.
// The screen gallery and the tests over every route pick alike.
inline QString demoAccountFor(const AppRoute &route)
{
    if (route.name == QLatin1String("/auth/banned"))
        return QStringLiteral("banned");
    if (route.name == QLatin1String("/auth/email"))
        return QStringLiteral("unverified");
    if (route.role == RouteRole::Shop || route.role == RouteRole::SignedIn)
        return QStringLiteral("shop");
    if (route.role == RouteRole::Customer)
        return QStringLiteral("customer");
    return {};
}

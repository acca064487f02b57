#pragma once

#include "data/models/user_role.h"
#include "routes/app_route.h"

#include "kit/router.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// The application's one table of named routes: every route with its role, argument, binding,
// guard and gallery sample, and the screens that exist so far. Only routes with a screen are
// handed to the navigator.
class AppPages
{
public:
    AppPages() = delete;

    // Every route, in table order, with or without its screen. Built once on first use.
    static const QList<AppRoute> &routes();
    // The route of that name, or nullptr.
    static const AppRoute *route(const QString &name);
    // The routes whose screens exist, as the navigator takes them.
    static QList<kit::RoutePage> pages();
    // A route's page built with `builder` (its own screen when none is given). A screen that
    // needs a model record and is given anything else shows nothing and closes itself.
    static kit::RoutePage page(const AppRoute &route, AppRoute::Builder builder = {});

    // Screens standing in for routes whose screens come later (tests and tools), included by
    // pages(); a route's own screen always wins.
    static void setStandIns(QHash<QString, AppRoute::Builder> standIns);

    // The argument `route` opens with for `role` from a notification's `data`, which comes from
    // another user: an empty one for a route that takes none; none when the route is not the
    // role's, takes a model record, or its argument cannot be read from the data.
    static std::optional<QVariant> argumentFromData(const AppRoute &route, UserRole role,
                                                    const QJsonObject &data);
};

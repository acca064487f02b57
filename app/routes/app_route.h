#pragma once

#include "routes/route_argument.h"

#include "kit/router.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QWidget;
class Session;

// Who a route is for: the gallery signs in accordingly, and it documents the table.
enum class RouteRole { SignedOut, SignedIn, Shop, Customer, Any };

// One entry of the application's route table.
struct AppRoute
{
    using Builder = std::function<QWidget *(const QVariant &argument)>;
    // A sample argument for rendering the route, read as `session`'s user, of the route's role
    // (none while signed out).
    using Sample = std::function<QCoro::Task<QVariant>(Session *session)>;

    QString name;
    RouteRole role = RouteRole::Any;
    RouteArgument argument;
    // Runs before the screen is built, every time the route opens.
    std::function<void()> binding;
    QList<std::shared_ptr<kit::RouteMiddleware>> middlewares;
    // None: no sample needed.
    Sample sample;
    // None until the route's screen exists.
    Builder builder;
};

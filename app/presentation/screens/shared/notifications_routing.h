#pragma once

#include "data/models/notification_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

struct AppRoute;

// Where a tap on a notification leads. The data comes from another user, so a route is opened
// only when the route table has it for the user's role, its argument is a map (a screen reading
// a model record is never opened from data) and every key the screen reads has the type it needs.
namespace notifications_routing {

// "shop" when the signed-in user is a shop, else "customer" (also when nobody is signed in).
QString currentRole();

// Whether `route` may be opened for `role` with `data` as its arguments.
bool acceptsData(const AppRoute &route, const QString &role, const QJsonObject &data);

// Marks the notification read and opens what it points to (nothing when it points nowhere).
QCoro::Task<> open(NotificationModel notification);

} // namespace notifications_routing

#pragma once

#include "data/models/notification_model.h"
#include "data/models/user_role.h"

#include <QCoroTask>
#include <QString>

// Where a tap on a notification leads. The data comes from another user, so a route is opened
// only when the route table has it for the user's role and its argument can be read from the data
// (a screen reading a model record is never opened from data; every key the argument reads has the
// type it needs).
namespace notifications_routing {

// The signed-in user's role; a customer also when nobody is signed in.
UserRole currentRole();

// Marks the notification read and opens what it points to (nothing when it points nowhere).
QCoro::Task<> open(NotificationModel notification);

} // namespace notifications_routing

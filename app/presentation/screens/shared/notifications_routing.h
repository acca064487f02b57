#pragma once

#include "data/models/notification_model.h"
#include "data/models/user_role.h"

#include <QCoroTask>
#include <QString>

class Session;

// Where a tap on a notification leads. The data comes from another user, so a route is opened
// only when the route table has it for the user's role and its argument can be read from the data
// (a screen reading a model record is never opened from data; every key the argument reads has the
// type it needs). The data names ids; the names shown for them (a chat's title, a shop's preview)
// are read from the user's own shops, clients or the code's preview, never from the data, and an id
// the user has nothing for opens nothing.
namespace notifications_routing {

// The signed-in user's role; a customer also when nobody is signed in.
UserRole currentRole();

// Marks the notification read and opens what it points to (nothing when it points nowhere),
// reading the order or the client through the session's controller of the user's role.
QCoro::Task<> open(Session &session, NotificationModel notification);

} // namespace notifications_routing

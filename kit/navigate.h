#pragma once

#include <QCoroTask>
#include <QVariant>

namespace kit {

// Lets a route opened with the router run without waiting for what it answers when it closes; a
// failure is caught and logged with `what`, as spawn() does.
void navigate(QCoro::Task<QVariant> route, const char *what = nullptr);

} // namespace kit

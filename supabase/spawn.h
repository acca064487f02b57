#pragma once

#include <QCoroTask>

namespace supabase {

// Starts client work that nobody awaits (token refresh on a tick, for example). An exception
// escaping a detached task would be dropped without a trace, so every one is caught here and
// logged with `what` under the "korvani.supabase" category. Messages never carry a token.
void spawn(QCoro::Task<> task, const char *what);

// How many spawned tasks have failed since start; lets tests see that a failure was caught.
int spawnFailureCount();

} // namespace supabase

#pragma once

#include <QCoroTask>

namespace kit {

// Starts work that nobody awaits. An exception escaping a detached task would otherwise be
// dropped silently (or end the process), so every one is caught here and logged with `what`.
void spawn(QCoro::Task<> task, const char *what = nullptr);

// How many spawned tasks have failed since start; lets tests see that a failure was caught.
int spawnFailureCount();

} // namespace kit

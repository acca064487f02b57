/*
 * Wraps a route's task in one that drops the answer, for spawn() to run.
 */
#include "kit/navigate.h"

#include "kit/spawn.h"

namespace kit {
namespace {

QCoro::Task<> settle(QCoro::Task<QVariant> route)
{
    co_await std::move(route);
}

} // namespace

void navigate(QCoro::Task<QVariant> route, const char *what)
{
    spawn(settle(std::move(route)), what);
}

} // namespace kit

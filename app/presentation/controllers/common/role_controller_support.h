#pragma once
// What the shop's and the customer's controllers do alike: finding an order they may not have
// loaded, reloading on live events, and closing the channels they own.
#include "data/models/order_model.h"
#include "data/repositories/orders_repository.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace supabase {
class Client;
class RealtimeChannel;
} // namespace supabase

namespace roles {

// The order from the given lists, else `userId`'s own order read as `side` through `client`; none
// when not found or when the client no longer speaks for that user. Throws when it cannot be read
// (no client among the causes).
QCoro::Task<std::optional<OrderModel>> findOrder(supabase::Client *client, QString userId, QString orderId,
                                                 QList<QList<OrderModel>> lists, OrdersRepository::Side side);

// A reload for live row events: one runs at a time, and one more follows when events arrived
// while it ran. A bulk write would otherwise start one full reload per row, and those pile up
// behind each other. A failure of the last run is logged with `what`.
std::function<void()> coalescedReload(std::function<QCoro::Task<>()> reload, QString what);

// Starts a load of `userId`'s data in the background over `client`. A load still on its way when
// the client stops speaking for that user (signed out, or another user) fails for want of a
// session; nobody is left to show its result to, so that failure is dropped. Any other failure is
// logged with `what`.
void spawnLoad(supabase::Client *client, QString userId, QCoro::Task<> load, const char *what);

// A task with nothing to do, for a reload whose owner is gone.
QCoro::Task<> nothing();

// Whether `channel` is the channel `name` and is joined or on its way to it.
bool isLive(const QPointer<supabase::RealtimeChannel> &channel, const QString &name);

// Removes every channel still open from `client`, in the background; nothing without a client.
void closeChannels(supabase::Client *client, QList<QPointer<supabase::RealtimeChannel>> channels,
                   const char *what);

} // namespace roles

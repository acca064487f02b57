/*
 * Helpers for finding an order, running loads in the background and handling realtime channels.
 * Live events go through a function that shares one small state between its calls, so overlapping
 * requests fold into a single follow-up run. Other loads are wrapped so that a failure counts only
 * while the client still speaks for the user who started them.
 */
#include "presentation/controllers/common/role_controller_support.h"

#include "presentation/controllers/session/session.h"

#include "kit/spawn.h"

#include "supabase/client.h"
#include "supabase/realtime.h"

#include <exception>
#include <memory>
#include <stdexcept>

namespace roles {

QCoro::Task<std::optional<OrderModel>> findOrder(supabase::Client *client, QString userId, QString orderId,
                                                 QList<QList<OrderModel>> lists, OrdersRepository::Side side)
{
    // The lists are searched first, so an order already loaded is found without a client or a
    // request.
    for (const QList<OrderModel> &list : lists) {
        for (const OrderModel &order : list) {
            if (order.id() == orderId)
                co_return order;
        }
    }
    if (!client)
        throw std::logic_error("an order was looked for before start-up made the backend client");
    if (!Session::speaksFor(client, userId))
        co_return std::nullopt;
    co_return co_await OrdersRepository(*client).find(side, userId, orderId);
}

namespace {

// Shared by the returned function and the running task, so it outlives whichever goes first.
struct ReloadState
{
    bool running = false;
    bool again = false;
};

QCoro::Task<> runCoalesced(std::shared_ptr<ReloadState> state, std::function<QCoro::Task<>()> reload)
{
    std::exception_ptr failure;
    do {
        // Cleared before the reload, so an event arriving during it is kept for another round.
        // Five events during one run lead to one more run, not five.
        state->again = false;
        try {
            co_await reload();
            // A later success wipes an earlier failure, so only the last run's outcome is
            // reported.
            failure = nullptr;
        } catch (...) {
            failure = std::current_exception();
        }
    } while (state->again);
    state->running = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> quietAfterSignOut(QPointer<supabase::Client> client, QString userId, QCoro::Task<> load)
{
    std::exception_ptr failure;
    try {
        co_await load;
    } catch (...) {
        failure = std::current_exception();
    }
    // The user is checked after the load ends, since the session may have changed while it ran.
    if (failure && Session::speaksFor(client.data(), userId))
        std::rethrow_exception(failure);
}

} // namespace

void spawnLoad(supabase::Client *client, QString userId, QCoro::Task<> load, const char *what)
{
    kit::spawn(quietAfterSignOut(client, std::move(userId), std::move(load)), what);
}

QCoro::Task<> nothing()
{
    co_return;
}

std::function<void()> coalescedReload(std::function<QCoro::Task<>()> reload, QString what)
{
    auto state = std::make_shared<ReloadState>();
    return [state, reload = std::move(reload), what = what.toUtf8()] {
        if (state->running) {
            state->again = true;
            return;
        }
        // Set before the task starts, so a call made while it runs takes the branch above.
        state->running = true;
        kit::spawn(runCoalesced(state, reload), what.constData());
    };
}

bool isLive(const QPointer<supabase::RealtimeChannel> &channel, const QString &name)
{
    // The channel's topic carries a "realtime:" prefix that `name` lacks.
    if (!channel || channel->topic() != QStringLiteral("realtime:") + name)
        return false;
    const auto state = channel->state();
    return state == supabase::RealtimeChannel::State::Joined || state == supabase::RealtimeChannel::State::Joining;
}

void closeChannels(supabase::Client *client, QList<QPointer<supabase::RealtimeChannel>> channels,
                   const char *what)
{
    if (!client)
        return;
    for (const QPointer<supabase::RealtimeChannel> &channel : channels) {
        // The pointer is empty once its channel has been destroyed, and such an entry is skipped.
        if (channel)
            kit::spawn(client->removeChannel(channel), what);
    }
}

} // namespace roles

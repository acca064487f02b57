/*
 * Gives the customer areas their common ground: access to one client and identity, live channels
 * that rerun a loader, and follow-up work that cannot undo a finished operation. An area takes the
 * id through a session check, then hands its loader to a channel whose changes are coalesced into
 * reloads. The areas write one busy flag and one failure through references into the shared
 * context, so that context has to outlive them.
 */
#include "presentation/controllers/customer/customer_area.h"

#include "data/repositories/live_channel.h"

#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/common/role_controller_support.h"
#include "presentation/controllers/notifications/notification_controller.h"

#include "presentation/controllers/session/session.h"

#include "kit/guard.h"
#include "kit/registry.h"
#include "kit/spawn.h"

#include "supabase/client.h"
#include "supabase/errors.h"
#include "supabase/realtime.h"

#include <stdexcept>
#include <utility>

Q_LOGGING_CATEGORY(lcCustomer, "korvani.customer")

CustomerContext::CustomerContext(supabase::Client *client, QString customerId)
    : m_client(client), m_customerId(std::move(customerId))
{}

supabase::Client *CustomerContext::clientOrNull() const
{
    return m_client;
}

supabase::Client &CustomerContext::client() const
{
    // The pointer is a QPointer, so it also reads null once the client has been destroyed, not
    // only when none was given.
    if (!m_client)
        throw std::logic_error("the customer controller was made before the backend client");
    return *m_client;
}

CustomerArea::CustomerArea(CustomerContext &context, QObject *parent)
    : QObject(parent), m_context(context), isLoading(context.isLoading), error(context.error)
{}

QString CustomerArea::_customerId() const
{
    const QString &id = m_context.customerId();
    // Tested at each call rather than once, so an id kept from construction is refused after a
    // sign-out or a change of user.
    if (!Session::speaksFor(clientOrNull(), id))
        throw supabase::AuthException(QStringLiteral("Auth session missing!"), 401,
                                      QStringLiteral("session_missing"));
    return id;
}

supabase::RealtimeChannel *CustomerArea::openChannel(const LiveTable &feed,
                                                     std::function<QCoro::Task<>()> onChange)
{
    // The reload handler can fire after the area is gone. The guard then picks the empty task,
    // because onChange usually captures the area's bare pointer.
    const kit::Guard self(this);
    supabase::Client &backend = client();
    // The payload is never read: every change reloads the kind from the backend.
    const std::function<void()> reload = roles::coalescedReload(
        [self, onChange]() -> QCoro::Task<> { return self ? onChange() : roles::nothing(); },
        QStringLiteral("reloading after ") + feed.topic);
    return openLiveChannel(backend, feed, reload);
}

void CustomerArea::reopenChannel(QPointer<supabase::RealtimeChannel> &slot, const LiveTable &feed,
                                 std::function<QCoro::Task<>()> onChange)
{
    // A channel that is joined (or joining) for the same topic stays: closing it and joining again
    // would lose every change made while the new join is on its way.
    if (roles::isLive(slot, feed.topic))
        return;
    // The slot is emptied before the new channel is opened, so if openChannel throws, it holds
    // null and not the channel being closed.
    roles::closeChannels(clientOrNull(), {std::exchange(slot, nullptr)},
                         "closing a replaced customer channel");
    slot = openChannel(feed, std::move(onChange));
}

QCoro::Task<> CustomerArea::reloadQuietly(QCoro::Task<> reload, const char *what)
{
    // Copied before the first wait, since the caller's text need not last until the reload ends.
    const QByteArray label(what);
    try {
        co_await std::move(reload);
    } catch (const std::exception &e) {
        // The change stood and its caller says so; the list is read again on its next live change.
        qCWarning(lcCustomer, "%s failed after the change stood: %s", label.constData(), e.what());
    }
}

void CustomerArea::notifyShop(supabase::Client *client, NotificationMessage message)
{
    kit::spawn(NotificationController::send(client, std::move(message)), "notifying a shop");
}

QString CustomerArea::customerName()
{
    const AuthController *auth = kit::Registry::instance().find<AuthController>();
    if (!auth || !auth->currentUser())
        return {};
    return auth->currentUser()->name();
}

#include "presentation/controllers/customer/customer_controller.h"

#include "data/models/order_item_model.h"
#include "data/repositories/live_channel.h"
#include "data/repositories/memberships_repository.h"

#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/common/role_controller_support.h"
#include "presentation/controllers/notifications/notification_controller.h"

#include "core/services/auth_service.h"
#include "core/services/supabase_service.h"

#include "kit/guard.h"
#include "kit/spawn.h"

#include "supabase/client.h"
#include "supabase/errors.h"
#include "supabase/realtime.h"

#include <QJsonObject>

#include <QLoggingCategory>

#include <stdexcept>
#include <utility>

Q_LOGGING_CATEGORY(lcCustomer, "korvani.customer")

CustomerController::CustomerController(QObject *parent) : kit::Controller(parent)
{
    if (SupabaseService::instance().hasClient())
        m_client = &SupabaseService::instance().client();
}

CustomerController::~CustomerController() = default;

CustomerController *CustomerController::to()
{
    return kit::Registry::instance().findOrPut<CustomerController>([] { return new CustomerController; },
                                                                   true);
}

void CustomerController::onInit()
{
    // Made while signing out (a screen built after the session ended): there is nothing to load,
    // and the sign-out removes it.
    if (!AuthService::instance().currentUserId())
        return;
    roles::spawnLoad(loadMyShops(), "loading the customer's shops");
    roles::spawnLoad(loadMyOrders(), "loading the customer's orders");
    roles::spawnLoad(loadMyPayments(), "loading the customer's payment proofs");
    roles::spawnLoad(loadAllDebts(), "loading the customer's debts");
    roles::spawnLoad(loadConversations(), "loading the customer's conversations");
    try {
        _subscribeMessages();
        _subscribeMembership();
    } catch (const std::exception &e) {
        qCWarning(lcCustomer, "the messages or membership channel was not opened: %s", e.what());
    }
    roles::spawnLoad(_loadCart(), "restoring the cart");
}

void CustomerController::onClose()
{
    QList<QPointer<supabase::RealtimeChannel>> channels = std::exchange(m_shopStatusChannels, {});
    for (QPointer<supabase::RealtimeChannel> *slot :
         {&m_ordersChannel, &m_catalogChannel, &m_paymentsChannel, &m_debtsChannel, &m_debtRequestsChannel,
          &m_creditRequestsChannel, &m_messagesChannel, &m_membershipChannel})
        channels.append(std::exchange(*slot, nullptr));
    roles::closeChannels(std::move(channels), "closing a customer channel");
}

supabase::Client &CustomerController::client() const
{
    if (!m_client)
        throw std::logic_error("the customer controller was made before the backend client");
    return *m_client;
}

QString CustomerController::_customerId() const
{
    const std::optional<QString> id = AuthService::instance().currentUserId();
    if (!id)
        throw supabase::AuthException(QStringLiteral("Auth session missing!"), 401,
                                      QStringLiteral("session_missing"));
    return *id;
}

supabase::RealtimeChannel *
CustomerController::openChannel(const LiveTable &feed,
                                std::function<QCoro::Task<>(CustomerController *)> onChange)
{
    const kit::Guard self(this);
    supabase::Client &backend = client();
    // The payload is never read: every change reloads the kind from the backend.
    const std::function<void()> reload = roles::coalescedReload(
        [self, onChange]() -> QCoro::Task<> { return self ? onChange(self.data()) : roles::nothing(); },
        QStringLiteral("reloading after ") + feed.topic);
    return openLiveChannel(backend, feed, reload);
}

void CustomerController::reopenChannel(QPointer<supabase::RealtimeChannel> &slot, const LiveTable &feed,
                                       std::function<QCoro::Task<>(CustomerController *)> onChange)
{
    // A channel that is joined (or joining) for the same topic stays: closing it and joining again
    // would lose every change made while the new join is on its way.
    if (roles::isLive(slot, feed.topic))
        return;
    roles::closeChannels({std::exchange(slot, nullptr)}, "closing a replaced customer channel");
    slot = openChannel(feed, std::move(onChange));
}

void CustomerController::_subscribeMembership()
{
    reopenChannel(m_membershipChannel, MembershipsRepository::myMembershipsFeed(_customerId()),
                  [](CustomerController *c) { return c->loadMyShops(); });
}

QCoro::Task<> CustomerController::reloadQuietly(QCoro::Task<> reload, const char *what)
{
    const QByteArray label(what);
    try {
        co_await std::move(reload);
    } catch (const std::exception &e) {
        qCWarning(lcCustomer, "%s failed after the change stood: %s", label.constData(), e.what());
    }
}

void CustomerController::notifyShop(NotificationMessage message)
{
    kit::spawn(NotificationController::send(std::move(message)), "notifying a shop");
}

QString CustomerController::customerName()
{
    const AuthController *auth = kit::Registry::instance().find<AuthController>();
    if (!auth || !auth->currentUser())
        return {};
    return auth->currentUser()->name();
}

QCoro::Task<std::optional<OrderModel>> CustomerController::findOrderById(QString orderId)
{
    return roles::findOrder(std::move(orderId), {myOrders(), orderHistory()},
                            OrdersRepository::Side::Customer);
}

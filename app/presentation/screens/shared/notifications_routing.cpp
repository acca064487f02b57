#include "presentation/screens/shared/notifications_routing.h"

#include "core/navigation/route_names.h"
#include "core/utils/app_snackbar.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/notifications/notification_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "routes/app_pages.h"
#include "routes/route_arguments.h"

#include "kit/router.h"
#include "kit/spawn.h"

#include <QPointer>

namespace notifications_routing {

namespace {

void push(const QString &name, const QVariant &argument)
{
    kit::spawn(
        [](QString route, QVariant value) -> QCoro::Task<> {
            co_await kit::Router::instance().toNamed(route, value);
        }(name, argument),
        "notification route");
}

std::optional<QString> heldShopName(const QList<ShopModel> &shops, const QString &shopId)
{
    for (const ShopModel &shop : shops) {
        if (shop.id() == shopId)
            return shop.shopName();
    }
    return std::nullopt;
}

// The argument read from a notice with the names it carries for its ids replaced by those the user
// may see: the customer's own shops, the shop's own clients, the preview its code reads. An id the
// user has nothing for opens nothing.
QCoro::Task<std::optional<QVariant>> withKnownNames(QPointer<Session> owner, QVariant argument)
{
    if (argument.metaType() == QMetaType::fromType<CustomerChatArgs>()) {
        auto args = argument.value<CustomerChatArgs>();
        CustomerController *customer = Session::of(owner).customer();
        std::optional<QString> name = heldShopName(customer->myShops(), args.shopId);
        if (!name) {
            // Joined since the list was read, perhaps.
            co_await customer->loadMyShops();
            if (!owner)
                co_return std::nullopt;
            name = heldShopName(Session::of(owner).customer()->myShops(), args.shopId);
        }
        if (!name)
            co_return std::nullopt;
        args.shopName = *name;
        co_return QVariant::fromValue(args);
    }
    if (argument.metaType() == QMetaType::fromType<ShopChatArgs>()) {
        auto args = argument.value<ShopChatArgs>();
        const std::optional<ShopCustomerModel> client =
            co_await Session::of(owner).shop()->findClient(args.customerId);
        if (!owner || !client)
            co_return std::nullopt;
        args.customerName = client->name().value_or(QString());
        co_return QVariant::fromValue(args);
    }
    if (argument.metaType() == QMetaType::fromType<JoinPreviewArgs>()) {
        auto args = argument.value<JoinPreviewArgs>();
        const std::optional<ShopPreviewModel> preview =
            co_await Session::of(owner).customer()->getShopPreview(args.code);
        if (!owner || !preview)
            co_return std::nullopt;
        args.preview = *preview;
        co_return QVariant::fromValue(args);
    }
    co_return argument;
}

} // namespace

UserRole currentRole()
{
    const AuthController *auth = kit::Registry::instance().find<AuthController>();
    return auth && auth->currentUser() ? auth->currentUser()->role() : UserRole::Customer;
}

QCoro::Task<> open(Session &session, NotificationModel notification)
{
    // Not held past a suspension: the session may end while a read is on its way.
    const QPointer<Session> owner(&session);
    kit::spawn(session.notifications()->markRead(notification.id()), "notification read");
    const UserRole role = currentRole();

    if (const std::optional<QString> orderId = notification.targetOrderId()) {
        std::optional<OrderModel> order;
        try {
            if (role == UserRole::Shop)
                order = co_await Session::of(owner).shop()->findOrderById(*orderId);
            else
                order = co_await Session::of(owner).customer()->findOrderById(*orderId);
        } catch (...) {
            // Said; the orders list opens as for an order not found. Signed out meanwhile, nothing
            // opens.
            if (!owner)
                co_return;
            AppSnackbar::error(friendlyError(std::current_exception()));
        }
        if (order) {
            push(Routes::orderDetails, QVariant::fromValue(*order));
        } else {
            push(role == UserRole::Shop ? Routes::shopOrders : Routes::customerOrders,
                 QVariant::fromValue(OrdersArgs{true, std::nullopt}));
        }
        co_return;
    }

    const QString route = notification.targetRoute();
    const QString customerId = notification.targetCustomerId();
    if (role == UserRole::Shop && route == Routes::shopClients && !customerId.isEmpty()) {
        std::optional<ShopCustomerModel> client;
        try {
            client = co_await Session::of(owner).shop()->findClient(customerId);
        } catch (...) {
            // Unreadable now: the clients' list opens instead.
        }
        if (client) {
            push(Routes::shopClientsDetail, QVariant::fromValue(*client));
            co_return;
        }
    }
    if (route.isEmpty() || !kit::Router::instance().hasRoute(route))
        co_return;
    const AppRoute *entry = AppPages::route(route);
    if (!entry)
        co_return;
    std::optional<QVariant> argument = AppPages::argumentFromData(*entry, role, notification.data());
    if (!argument)
        co_return;
    try {
        argument = co_await withKnownNames(owner, std::move(*argument));
    } catch (...) {
        // Said; nothing opens on names that could not be read. Signed out meanwhile, nothing is said.
        if (!owner)
            co_return;
        AppSnackbar::error(friendlyError(std::current_exception()));
        co_return;
    }
    if (argument && owner)
        push(route, *argument);
}

} // namespace notifications_routing

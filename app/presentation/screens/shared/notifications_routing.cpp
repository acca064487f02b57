#include "presentation/screens/shared/notifications_routing.h"

#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/notifications/notification_controller.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "routes/app_pages.h"

#include "kit/router.h"
#include "kit/spawn.h"

#include <QJsonValue>
#include <QVariantMap>

namespace notifications_routing {

namespace {

const QString kShop = QStringLiteral("shop");

// The JSON type each argument key must have; keys not listed are text.
QJsonValue::Type expectedType(const QString &key)
{
    static const QHash<QString, QJsonValue::Type> types{
        {QStringLiteral("openHistory"), QJsonValue::Bool},
        {QStringLiteral("isQr"), QJsonValue::Bool},
        {QStringLiteral("editing"), QJsonValue::Bool},
        {QStringLiteral("amount"), QJsonValue::Double},
        {QStringLiteral("creditAvailable"), QJsonValue::Double},
        {QStringLiteral("creditRemaining"), QJsonValue::Double},
        {QStringLiteral("preview"), QJsonValue::Object},
        {QStringLiteral("draft"), QJsonValue::Object},
    };
    return types.value(key, QJsonValue::String);
}

bool roleFits(RouteRole routeRole, const QString &role)
{
    switch (routeRole) {
    case RouteRole::Any:
    case RouteRole::SignedIn:
        return true;
    case RouteRole::Shop:
        return role == kShop;
    case RouteRole::Customer:
        return role != kShop;
    case RouteRole::SignedOut:
        return false;
    }
    return false;
}

void push(const QString &name, const QVariant &argument)
{
    kit::spawn(
        [](QString route, QVariant value) -> QCoro::Task<> {
            co_await kit::Router::instance().toNamed(route, value);
        }(name, argument),
        "notification route");
}

QString textOf(const QJsonObject &data, const QString &key)
{
    const QJsonValue value = data.value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

QString currentRole()
{
    const AuthController *auth = kit::Registry::instance().find<AuthController>();
    return auth && auth->currentUser() && auth->currentUser()->role() == kShop ? kShop
                                                                               : QStringLiteral("customer");
}

bool acceptsData(const AppRoute &route, const QString &role, const QJsonObject &data)
{
    if (!roleFits(route.role, role) || route.argument.kind == RouteArgument::Kind::Model)
        return false;
    if (route.argument.kind == RouteArgument::Kind::None)
        return true;
    for (const QString &key : route.argument.requiredKeys) {
        if (data.value(key).type() != expectedType(key))
            return false;
    }
    for (const QString &key : route.argument.optionalKeys) {
        if (data.contains(key) && data.value(key).type() != expectedType(key))
            return false;
    }
    return true;
}

QCoro::Task<> open(NotificationModel notification)
{
    if (NotificationController *controller = kit::Registry::instance().find<NotificationController>())
        kit::spawn(controller->markRead(notification.id()), "notification read");
    const QString role = currentRole();
    const QJsonObject data = notification.data();

    if (data.value(QStringLiteral("order_id")).isString()) {
        const QString orderId = data.value(QStringLiteral("order_id")).toString();
        std::optional<OrderModel> order;
        if (role == kShop)
            order = co_await ShopController::to()->findOrderById(orderId);
        else
            order = co_await CustomerController::to()->findOrderById(orderId);
        if (order) {
            push(QStringLiteral("/order/details"), QVariant::fromValue(*order));
        } else {
            push(role == kShop ? QStringLiteral("/shop/orders") : QStringLiteral("/customer/orders"),
                 QVariantMap{{QStringLiteral("openHistory"), true}});
        }
        co_return;
    }

    const QString route = textOf(data, QStringLiteral("route"));
    const QString customerId = textOf(data, QStringLiteral("customerId"));
    if (role == kShop && route == QLatin1String("/shop/clients") && !customerId.isEmpty()) {
        std::optional<ShopCustomerModel> client;
        try {
            client = co_await ShopController::to()->findClient(customerId);
        } catch (...) {
            // Unreadable now: the clients' list opens instead.
        }
        if (client) {
            push(QStringLiteral("/shop/clients/detail"), QVariant::fromValue(*client));
            co_return;
        }
    }
    if (route.isEmpty() || !kit::Router::instance().hasRoute(route))
        co_return;
    const AppRoute *entry = AppPages::route(route);
    if (!entry || !acceptsData(*entry, role, data))
        co_return;
    push(route, data.toVariantMap());
}

} // namespace notifications_routing

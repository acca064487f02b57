#include "presentation/controllers/customer/customer_controller.h"

#include "core/services/auth_service.h"
#include "core/services/supabase_service.h"

#include "kit/spawn.h"

#include "supabase/client.h"
#include "supabase/realtime.h"

#include <QJsonObject>

CustomerController::CustomerController(QObject *parent) : kit::Controller(parent) {}

CustomerController::~CustomerController() = default;

CustomerController *CustomerController::to()
{
    return kit::Registry::instance().findOrPut<CustomerController>([] { return new CustomerController; },
                                                                   true);
}

namespace {

std::optional<OrderModel> findIn(const QList<OrderModel> &list, const QString &orderId)
{
    for (const OrderModel &order : list) {
        if (order.id() == orderId)
            return order;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<OrderModel>> CustomerController::findOrderById(QString orderId)
{
    if (auto found = findIn(orders(), orderId))
        co_return found;
    if (auto found = findIn(orderHistory(), orderId))
        co_return found;
    try {
        const std::optional<QString> customerId = AuthService::instance().currentUserId();
        if (!customerId)
            co_return std::nullopt;
        const supabase::PostgrestResponse response =
            co_await SupabaseService::instance()
                .client()
                .from(QStringLiteral("orders"))
                .select(QStringLiteral("*, shops(shop_name), order_items(*, products(photo_url))"))
                .eq(QStringLiteral("id"), orderId)
                .eq(QStringLiteral("customer_id"), *customerId)
                .maybeSingle()
                .execute();
        if (!response.data.isObject())
            co_return std::nullopt;
        QJsonObject row = response.data.toObject();
        row.insert(QStringLiteral("shop_name"),
                   row.value(QStringLiteral("shops")).toObject().value(QStringLiteral("shop_name")));
        co_return OrderModel::fromMap(row);
    } catch (...) {
        co_return std::nullopt;
    }
}

void CustomerController::own(supabase::RealtimeChannel *channel)
{
    m_channels.append(channel);
}

void CustomerController::onClose()
{
    const auto channels = std::exchange(m_channels, {});
    if (!SupabaseService::instance().hasClient())
        return;
    for (const QPointer<supabase::RealtimeChannel> &channel : channels) {
        if (channel)
            kit::spawn(SupabaseService::instance().client().removeChannel(channel),
                       "closing a customer channel");
    }
}

#include "presentation/controllers/shop/shop_controller.h"

#include "core/services/auth_service.h"
#include "core/services/supabase_service.h"

#include "kit/spawn.h"

#include "supabase/client.h"
#include "supabase/realtime.h"

#include <QJsonObject>

ShopController::ShopController(QObject *parent) : kit::Controller(parent) {}

ShopController::~ShopController() = default;

ShopController *ShopController::to()
{
    return kit::Registry::instance().findOrPut<ShopController>([] { return new ShopController; }, true);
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

QCoro::Task<std::optional<OrderModel>> ShopController::findOrderById(QString orderId)
{
    if (auto found = findIn(orders(), orderId))
        co_return found;
    if (auto found = findIn(orderHistory(), orderId))
        co_return found;
    try {
        const std::optional<QString> shopId = AuthService::instance().currentUserId();
        if (!shopId)
            co_return std::nullopt;
        const supabase::PostgrestResponse response =
            co_await SupabaseService::instance()
                .client()
                .from(QStringLiteral("orders"))
                .select(QStringLiteral("*, users!customer_id(name, phone, photo_url), "
                                       "order_items(*, products(photo_url))"))
                .eq(QStringLiteral("id"), orderId)
                .eq(QStringLiteral("shop_id"), *shopId)
                .maybeSingle()
                .execute();
        if (!response.data.isObject())
            co_return std::nullopt;
        QJsonObject row = response.data.toObject();
        const QJsonObject customer = row.value(QStringLiteral("users")).toObject();
        row.insert(QStringLiteral("customer_name"), customer.value(QStringLiteral("name")));
        row.insert(QStringLiteral("customer_phone"), customer.value(QStringLiteral("phone")));
        row.insert(QStringLiteral("customer_photo_url"), customer.value(QStringLiteral("photo_url")));
        co_return OrderModel::fromMap(row);
    } catch (...) {
        co_return std::nullopt;
    }
}

void ShopController::own(supabase::RealtimeChannel *channel)
{
    m_channels.append(channel);
}

void ShopController::onClose()
{
    const auto channels = std::exchange(m_channels, {});
    if (!SupabaseService::instance().hasClient())
        return;
    for (const QPointer<supabase::RealtimeChannel> &channel : channels) {
        if (channel)
            kit::spawn(SupabaseService::instance().client().removeChannel(channel), "closing a shop channel");
    }
}

#include "presentation/controllers/shop/shop_controller.h"

#include "presentation/controllers/common/role_controller_support.h"

#include "supabase/client.h"
#include "supabase/realtime.h"

#include <QJsonObject>

ShopController::ShopController(QObject *parent) : kit::Controller(parent) {}

ShopController::~ShopController() = default;

ShopController *ShopController::to()
{
    return kit::Registry::instance().findOrPut<ShopController>([] { return new ShopController; }, true);
}

QCoro::Task<std::optional<OrderModel>> ShopController::findOrderById(QString orderId)
{
    return roles::findOrder(
        std::move(orderId), {orders(), orderHistory()},
        QStringLiteral("*, users!customer_id(name, phone, photo_url), order_items(*, products(photo_url))"),
        QStringLiteral("shop_id"), [](QJsonObject &row) {
            const QJsonObject customer = row.value(QStringLiteral("users")).toObject();
            row.insert(QStringLiteral("customer_name"), customer.value(QStringLiteral("name")));
            row.insert(QStringLiteral("customer_phone"), customer.value(QStringLiteral("phone")));
            row.insert(QStringLiteral("customer_photo_url"), customer.value(QStringLiteral("photo_url")));
        });
}

void ShopController::own(supabase::RealtimeChannel *channel)
{
    m_channels.append(channel);
}

void ShopController::onClose()
{
    roles::closeChannels(std::exchange(m_channels, {}), "closing a shop channel");
}

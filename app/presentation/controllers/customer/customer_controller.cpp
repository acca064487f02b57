#include "presentation/controllers/customer/customer_controller.h"

#include "presentation/controllers/common/role_controller_support.h"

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

QCoro::Task<std::optional<OrderModel>> CustomerController::findOrderById(QString orderId)
{
    return roles::findOrder(
        std::move(orderId), {orders(), orderHistory()},
        QStringLiteral("*, shops(shop_name), order_items(*, products(photo_url))"),
        QStringLiteral("customer_id"), [](QJsonObject &row) {
            row.insert(QStringLiteral("shop_name"),
                       row.value(QStringLiteral("shops")).toObject().value(QStringLiteral("shop_name")));
        });
}

void CustomerController::own(supabase::RealtimeChannel *channel)
{
    m_channels.append(channel);
}

void CustomerController::onClose()
{
    roles::closeChannels(std::exchange(m_channels, {}), "closing a customer channel");
}

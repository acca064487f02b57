#pragma once

#include "data/models/order_model.h"
#include "data/models/shop_model.h"

#include "kit/registry.h"
#include "kit/rx.h"

#include "supabase/realtime.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

// The customer side's live state and its backend operations. Registered permanently by the
// bindings of "/customer/home" and "/customer/shops" or by to(); removed by force at logout,
// which closes what it owns.
class CustomerController : public kit::Controller
{
    Q_OBJECT
public:
    // Only empty state: no load, no channel.
    explicit CustomerController(QObject *parent = nullptr);
    ~CustomerController() override;

    // The registered controller, or a new one registered permanently.
    static CustomerController *to();

    // Shops where the customer's membership is active.
    kit::Rx<QList<ShopModel>> myShops;
    kit::Rx<QList<OrderModel>> orders;
    kit::Rx<QList<OrderModel>> orderHistory;

    // The order from the current orders, else the history, else read from the backend among the
    // signed-in customer's own orders; none when not found or on any failure.
    QCoro::Task<std::optional<OrderModel>> findOrderById(QString orderId);

    void onClose() override;

protected:
    // A realtime channel this controller opened; closed with it.
    void own(supabase::RealtimeChannel *channel);

private:
    QList<QPointer<supabase::RealtimeChannel>> m_channels;
};

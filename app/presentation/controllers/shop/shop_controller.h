#pragma once

#include "data/models/offline_customer_model.h"
#include "data/models/order_model.h"
#include "data/models/payment_proof_model.h"
#include "data/models/shop_customer_model.h"
#include "data/models/shop_model.h"

#include "kit/registry.h"
#include "kit/rx.h"

#include "supabase/realtime.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

// The shop side's live state and its backend operations. Registered permanently by the binding of
// "/shop/dashboard" or by to(); removed by force at logout, which closes what it owns.
class ShopController : public kit::Controller
{
    Q_OBJECT
public:
    // Only empty state: no load, no channel, no timer.
    explicit ShopController(QObject *parent = nullptr);
    ~ShopController() override;

    // The registered controller, or a new one registered permanently.
    static ShopController *to();

    // The signed-in shop's own row; none until loaded.
    kit::Rx<std::optional<ShopModel>> shop;
    // Active app customers.
    kit::Rx<QList<ShopCustomerModel>> clients;
    kit::Rx<QList<OfflineCustomerModel>> offlineCustomers;
    // Every payment proof of the shop, newest first.
    kit::Rx<QList<PaymentProofModel>> allPayments;
    kit::Rx<QList<OrderModel>> orders;
    kit::Rx<QList<OrderModel>> orderHistory;

    // The order from the current orders, else the history, else read from the backend among the
    // signed-in shop's own orders; none when not found or on any failure.
    QCoro::Task<std::optional<OrderModel>> findOrderById(QString orderId);

    void onClose() override;

protected:
    // A realtime channel this controller opened; closed with it.
    void own(supabase::RealtimeChannel *channel);

private:
    QList<QPointer<supabase::RealtimeChannel>> m_channels;
};

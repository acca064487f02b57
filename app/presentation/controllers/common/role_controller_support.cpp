#include "presentation/controllers/common/role_controller_support.h"

#include "core/services/auth_service.h"
#include "core/services/supabase_service.h"

#include "kit/spawn.h"

#include "supabase/client.h"
#include "supabase/realtime.h"

namespace roles {

QCoro::Task<std::optional<OrderModel>> findOrder(QString orderId, QList<QList<OrderModel>> lists,
                                                 QString columns, QString callerColumn,
                                                 std::function<void(QJsonObject &)> flatten)
{
    for (const QList<OrderModel> &list : lists) {
        for (const OrderModel &order : list) {
            if (order.id() == orderId)
                co_return order;
        }
    }
    try {
        const std::optional<QString> callerId = AuthService::instance().currentUserId();
        if (!callerId)
            co_return std::nullopt;
        const supabase::PostgrestResponse response = co_await SupabaseService::instance()
                                                         .client()
                                                         .from(QStringLiteral("orders"))
                                                         .select(columns)
                                                         .eq(QStringLiteral("id"), orderId)
                                                         .eq(callerColumn, *callerId)
                                                         .maybeSingle()
                                                         .execute();
        if (!response.data.isObject())
            co_return std::nullopt;
        QJsonObject row = response.data.toObject();
        flatten(row);
        co_return OrderModel::fromMap(row);
    } catch (...) {
        co_return std::nullopt;
    }
}

void closeChannels(QList<QPointer<supabase::RealtimeChannel>> channels, const char *what)
{
    if (!SupabaseService::instance().hasClient())
        return;
    for (const QPointer<supabase::RealtimeChannel> &channel : channels) {
        if (channel)
            kit::spawn(SupabaseService::instance().client().removeChannel(channel), what);
    }
}

} // namespace roles

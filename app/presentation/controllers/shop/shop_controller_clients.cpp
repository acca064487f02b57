// Ending an app client's membership.
#include "presentation/controllers/shop/shop_controller.h"

#include "data/repositories/memberships_repository.h"

#include "core/services/notification_catalogue.h"
#include "presentation/controllers/common/await_all.h"
#include "presentation/controllers/notifications/notification_controller.h"

#include "kit/spawn.h"

#include "supabase/errors.h"

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<QString>> ShopController::removeClient(QString customerId)
{
    _shopId();
    QPointer<ShopController> self(this);
    try {
        co_await MembershipsRepository().removeCustomer(customerId);
    } catch (const supabase::PostgrestException &refusal) {
        for (const QString &code : {u"has_debt"_s, u"has_pending_orders"_s, u"has_pending_payments"_s}) {
            if (refusal.message.contains(code))
                co_return code;
        }
        co_return refusal.message;
    }
    if (!self)
        co_return std::nullopt;
    self->clients.update([&](QList<ShopCustomerModel> &list) {
        list.removeIf([&](const ShopCustomerModel &client) { return client.customerId() == customerId; });
    });
    co_await roles::awaitAllSettled(roles::taskList(self->loadOrders(), self->loadClients()));
    const QString name = self ? self->shopName() : QString();
    kit::spawn(NotificationController::send(notification_catalogue::removedFromShop(customerId, name)),
               "removal notification");
    co_return std::nullopt;
}

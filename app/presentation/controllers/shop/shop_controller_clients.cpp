// Ending an app client's membership.
#include "presentation/controllers/shop/shop_controller.h"

#include "data/repositories/memberships_repository.h"

#include "core/services/notification_catalogue.h"
#include "data/refusal.h"
#include "presentation/controllers/common/await_all.h"
#include "presentation/controllers/notifications/notification_controller.h"

#include "kit/guard.h"
#include "kit/spawn.h"

#include "supabase/errors.h"

using namespace Qt::StringLiterals;

// Ends the membership in the backend first, then drops the client locally, reloads the orders and
// notifies the customer. A PostgrestException comes back as a Failure value, while other
// exceptions from the removal reach the caller. An empty result means removed, even if the
// controller was destroyed meanwhile, though no notification goes out then.
QCoro::Task<std::optional<Failure>> ShopController::removeClient(QString customerId)
{
    _shopId();
    const kit::Guard self(this);
    try {
        co_await MembershipsRepository().removeCustomer(customerId);
    } catch (const supabase::PostgrestException &refusal) {
        co_return Failure::of(refusal);
    }
    if (!self)
        co_return std::nullopt;
    // No longer an active client: nothing to read back.
    self->_dropClient(customerId);
    // The removal already stands, so a failing reload must not turn it into an error.
    co_await roles::awaitAllSettled(roles::taskList(self->loadOrders()));
    const QString name = self ? self->shopName() : QString();
    kit::spawn(NotificationController::send(notification_catalogue::removedFromShop(customerId, name)),
               "removal notification");
    co_return std::nullopt;
}

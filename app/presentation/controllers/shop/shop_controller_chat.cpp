// One conversation with a customer: its messages, their read stamps and the shop's replies.
#include "presentation/controllers/shop/shop_controller.h"

#include "core/services/notification_catalogue.h"
#include "data/repositories/chat_repository.h"
#include "presentation/controllers/notifications/notification_controller.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/spawn.h"

// Three thin coroutines over the chat repository. The read passes a moment 24 hours back (86400
// seconds), the stamp is followed by a reload of the conversation list, and a reply by a
// notification. Each takes the shop id before it first suspends.
QCoro::Task<QList<MessageModel>> ShopController::getChatMessages(QString customerId)
{
    const QString shopId = _shopId();
    co_return co_await ChatRepository::current().conversation(
        shopId, customerId, kit::Clock::current().now().addSecs(-86400));
}

QCoro::Task<> ShopController::markChatRead(QString customerId)
{
    const QString shopId = _shopId();
    // The controller may be destroyed while the stamp is written; then only the reload is skipped.
    const kit::Guard self(this);
    co_await ChatRepository::current().markRead(shopId, customerId, shopId, kit::Clock::current().now());
    if (self)
        co_await self->loadConversations();
}

QCoro::Task<> ShopController::sendMessage(QString customerId, std::optional<QString> content,
                                          std::optional<QString> imageUrl)
{
    const QString shopId = _shopId();
    const kit::Guard self(this);
    co_await ChatRepository::current().send(shopId, customerId, shopId, content, imageUrl);
    const QString name = self ? self->shopName() : QString();
    // Spawned, so the reply is finished without waiting for the notification; a failed send never
    // gets here. A message with only an image passes empty text and true.
    kit::spawn(NotificationController::send(notification_catalogue::shopMessage(
                   customerId, shopId, name, content.value_or(QString()), imageUrl.has_value())),
               "chat message notification");
}

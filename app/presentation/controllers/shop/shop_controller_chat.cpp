// One conversation with a customer: its messages, their read stamps and the shop's replies.
#include "presentation/controllers/shop/shop_controller.h"

#include "core/services/notification_catalogue.h"
#include "core/services/supabase_service.h"
#include "presentation/controllers/notifications/notification_controller.h"

#include "kit/clock.h"
#include "kit/spawn.h"

#include "supabase/client.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

supabase::QueryBuilder messages()
{
    return SupabaseService::instance().client().from(u"messages"_s);
}

QJsonValue orNull(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace

QCoro::Task<QList<MessageModel>> ShopController::getChatMessages(QString customerId)
{
    const QString shopId = _shopId();
    supabase::OrderOptions newestFirst;
    newestFirst.ascending = false;
    newestFirst.nullsFirst = false;
    const supabase::PostgrestResponse response =
        co_await messages()
            .select(u"*"_s)
            .eq(u"shop_id"_s, shopId)
            .eq(u"customer_id"_s, customerId)
            .gte(u"created_at"_s, isoLocal(kit::Clock::current().now().addSecs(-86400)))
            .order(u"created_at"_s, newestFirst)
            .execute();
    QList<MessageModel> list;
    for (const QJsonValue &row : response.data.toArray())
        list.append(MessageModel::fromMap(row.toObject()));
    co_return list;
}

QCoro::Task<> ShopController::markChatRead(QString customerId)
{
    const QString shopId = _shopId();
    QPointer<ShopController> self(this);
    co_await messages()
        .update({{u"read_at"_s, isoLocal(kit::Clock::current().now())}})
        .eq(u"shop_id"_s, shopId)
        .eq(u"customer_id"_s, customerId)
        .neq(u"sender_id"_s, shopId)
        .is(u"read_at"_s, QVariant())
        .execute();
    if (self)
        co_await self->loadConversations();
}

QCoro::Task<> ShopController::sendMessage(QString customerId, std::optional<QString> content,
                                          std::optional<QString> imageUrl)
{
    const QString shopId = _shopId();
    QPointer<ShopController> self(this);
    co_await messages()
        .insert(QJsonObject{{u"shop_id"_s, shopId},
                            {u"customer_id"_s, customerId},
                            {u"sender_id"_s, shopId},
                            {u"content"_s, orNull(content)},
                            {u"image_url"_s, orNull(imageUrl)}})
        .execute();
    const QString name = self ? self->shopName() : QString();
    kit::spawn(NotificationController::send(notification_catalogue::shopMessage(
                   customerId, shopId, name, content.value_or(QString()), imageUrl.has_value())),
               "chat message notification");
}

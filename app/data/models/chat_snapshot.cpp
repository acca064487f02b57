/*
 * Builds the JSON kept with a report: one object per message, in list order, beside the reported
 * side's id and name.
 */
#include "data/models/chat_snapshot.h"

#include <QJsonArray>

QJsonObject ChatSnapshot::toJson() const
{
    QJsonArray rows;
    for (const MessageModel &message : messages) {
        // Any sender other than shopId counts as the customer, so shopId must be set whichever
        // side reports.
        const bool byShop = message.senderId() == shopId;
        const bool image = message.imageUrl() && !message.imageUrl()->isEmpty();
        // A message without content keeps its "content" key with a JSON null, so each row has the
        // same four keys.
        rows.append(QJsonObject{
            {QStringLiteral("date"), message.createdAt().toString(Qt::ISODateWithMs)},
            {QStringLiteral("sender"), byShop ? QStringLiteral("shop") : QStringLiteral("customer")},
            {QStringLiteral("content"), message.content() ? QJsonValue(*message.content()) : QJsonValue()},
            {QStringLiteral("has_image"), image}});
    }
    return {{QStringLiteral("kind"), QStringLiteral("chat")},
            {byCustomer ? QStringLiteral("shop_id") : QStringLiteral("customer_id"), otherId},
            {byCustomer ? QStringLiteral("shop_name") : QStringLiteral("customer_name"), otherName},
            {QStringLiteral("reported_message_id"),
             reportedMessageId ? QJsonValue(*reportedMessageId) : QJsonValue()},
            {QStringLiteral("messages"), rows}};
}

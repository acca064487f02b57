/*
 * Reads a notification row into a model and answers where the notification leads. The target
 * methods look into the JSON payload kept in m.data each time they are called, through the shared
 * helper textIn.
 */
#include "data/models/notification_model.h"

#include "data/models/json_reader.h"

#include <QJsonValue>

NotificationModel NotificationModel::fromMap(const QJsonObject &row)
{
    const JsonReader r(row, "NotificationModel");
    Fields f;
    f.id = r.text("id");
    f.userId = r.text("user_id");
    f.type = r.text("type", QStringLiteral("general"));
    f.title = r.text("title", QString());
    f.body = r.text("body", QString());
    // A row without a payload gets an empty object, so the target lookups need no separate check
    // for it.
    f.data = r.optObject("data").value_or(QJsonObject());
    f.isRead = r.boolean("is_read", false);
    f.createdAt = r.timestamp("created_at");
    return NotificationModel(std::move(f));
}

namespace {

// Only a JSON string counts: an order_id of 7 gives nullopt, exactly as a missing key does.
std::optional<QString> textIn(const QJsonObject &data, const char *key)
{
    const QJsonValue value = data.value(QLatin1String(key));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

} // namespace

std::optional<QString> NotificationModel::targetOrderId() const
{
    return textIn(m.data, "order_id");
}

QString NotificationModel::targetRoute() const
{
    // Callers cannot tell a missing route from an empty one, unlike targetOrderId, which keeps the
    // difference.
    return textIn(m.data, "route").value_or(QString());
}

QString NotificationModel::targetCustomerId() const
{
    return textIn(m.data, "customerId").value_or(QString());
}

NotificationModel NotificationModel::copyWith(bool isRead) const
{
    Fields f = m;
    f.isRead = isRead;
    return NotificationModel(std::move(f));
}

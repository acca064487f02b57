/*
 * Turns one JSON message row into a MessageModel, column by column through JsonReader.
 */
#include "data/models/message_model.h"

#include "data/models/json_reader.h"

MessageModel MessageModel::fromMap(const QJsonObject &row)
{
    const JsonReader r(row, "MessageModel");
    Fields f;
    f.id = r.text("id");
    f.shopId = r.text("shop_id");
    f.customerId = r.text("customer_id");
    f.senderId = r.text("sender_id");
    // Content and image are read independently; nothing here requires that a message has at least
    // one of them.
    f.content = r.optText("content");
    f.imageUrl = r.optText("image_url");
    f.readAt = r.optTimestamp("read_at");
    f.createdAt = r.timestamp("created_at");
    // Checked, not kept.
    r.optTimestamp("delivered_at");
    return MessageModel(std::move(f));
}

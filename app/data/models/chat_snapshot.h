#pragma once

#include "data/models/message_model.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The conversation as the reporter saw it, kept with a chat report.
struct ChatSnapshot
{
    // Whether the customer reports the shop (else the shop reports the customer).
    bool byCustomer = false;
    // The reported side.
    QString otherId;
    QString otherName;
    // The message reported, or none for the whole conversation.
    std::optional<QString> reportedMessageId;
    // Tells the shop's messages from the customer's.
    QString shopId;
    QList<MessageModel> messages;

    // {"kind": "chat", the other side's id and name, "reported_message_id", "messages"}, each
    // message as {"date", "sender", "content", "has_image"}.
    QJsonObject toJson() const;
};

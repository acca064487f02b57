#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// What a report of a conversation (or of one message in it) writes.
struct ChatReport
{
    QString reporterId;
    QString reporterRole;
    QString targetUserId;
    QString targetRole;
    QString reason;
    // The message reported, or none for the whole conversation.
    std::optional<QString> messageId;
    // The other side's id, naming the conversation when no message is reported.
    QString conversationWith;
    QJsonObject snapshot;
};

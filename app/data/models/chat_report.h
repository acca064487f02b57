#pragma once

#include "data/models/chat_snapshot.h"
#include "data/models/user_role.h"

#include <QString>

#include <optional>

// What a report of a conversation (or of one message in it) writes.
struct ChatReport
{
    QString reporterId;
    UserRole reporterRole = UserRole::Customer;
    QString targetUserId;
    UserRole targetRole = UserRole::Shop;
    QString reason;
    // The message reported, or none for the whole conversation.
    std::optional<QString> messageId;
    // The other side's id, naming the conversation when no message is reported.
    QString conversationWith;
    ChatSnapshot snapshot;
};

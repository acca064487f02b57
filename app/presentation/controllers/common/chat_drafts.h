#pragma once

#include <QString>

// What was typed in a chat and not sent yet, one text per conversation, for the life of the
// process: leaving a chat keeps it, opening the chat again gives it back. Kept under the writer's
// own id, so an account signed in later on the same desk never sees another's text.
class ChatDrafts
{
public:
    static QString text(const QString &mineId, const QString &otherId);
    // An empty (or blank) text forgets the conversation's draft.
    static void keep(const QString &mineId, const QString &otherId, const QString &text);
    // Forgets the draft only while it still reads `text` (a message sent after its chat closed).
    static void forgetIf(const QString &mineId, const QString &otherId, const QString &text);
};

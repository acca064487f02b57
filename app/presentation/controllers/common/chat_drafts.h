#pragma once

#include <QHash>
#include <QString>

// What was typed in a chat and not sent yet, one text per conversation: leaving a chat keeps it,
// opening the chat again gives it back. The signed-in user's session holds one, so the drafts end
// with it and an account signed in later on the same desk never sees another's text.
class ChatDrafts
{
public:
    QString text(const QString &mineId, const QString &otherId) const;
    // An empty (or blank) text forgets the conversation's draft.
    void keep(const QString &mineId, const QString &otherId, const QString &text);
    // Forgets the draft only while it still reads `text` (a message sent after its chat closed).
    void forgetIf(const QString &mineId, const QString &otherId, const QString &text);
    bool isEmpty() const { return m_held.isEmpty(); }

private:
    QHash<QString, QString> m_held;
};

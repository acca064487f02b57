#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QUuid>

// The key of one user action, sent with a procedure that must not act twice. Pressing again with
// the same draft after a failure reuses the key, so when the first press went through and only
// its answer was lost the backend answers with the first result. A success, or a changed draft,
// starts a new action with a new key.
class RequestKey
{
public:
    // The key for sending `draft` (what identifies the action: its buyer, lines, amounts...).
    QUuid forDraft(const QJsonValue &draft);
    // The same for a draft named by the texts of its parts (amounts as their decimal text).
    QUuid forDraft(const QStringList &parts);
    // The action went through: the next press is another action.
    void done();

    // Adds the key to a procedure's arguments; a null key (a caller without one) adds nothing.
    static void addTo(QJsonObject &args, const QUuid &key);

private:
    QUuid m_key;
    QByteArray m_draft;
};

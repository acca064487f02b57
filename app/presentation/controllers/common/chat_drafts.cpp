#include "presentation/controllers/common/chat_drafts.h"

#include <QHash>

namespace {

QHash<QString, QString> &drafts()
{
    static QHash<QString, QString> held;
    return held;
}

QString keyOf(const QString &mineId, const QString &otherId)
{
    return mineId + QLatin1Char('/') + otherId;
}

} // namespace

QString ChatDrafts::text(const QString &mineId, const QString &otherId)
{
    if (mineId.isEmpty() || otherId.isEmpty())
        return {};
    return drafts().value(keyOf(mineId, otherId));
}

void ChatDrafts::keep(const QString &mineId, const QString &otherId, const QString &text)
{
    if (mineId.isEmpty() || otherId.isEmpty())
        return;
    if (text.trimmed().isEmpty())
        drafts().remove(keyOf(mineId, otherId));
    else
        drafts().insert(keyOf(mineId, otherId), text);
}

void ChatDrafts::forgetIf(const QString &mineId, const QString &otherId, const QString &text)
{
    const QString key = keyOf(mineId, otherId);
    const auto at = drafts().constFind(key);
    if (at != drafts().constEnd() && at->trimmed() == text.trimmed())
        drafts().remove(key);
}

/*
 * Keeps unsent texts in memory, keyed by the ordered pair of ids. Blank texts are not stored, so a
 * held entry has something to show.
 */
#include "presentation/controllers/common/chat_drafts.h"

namespace {

// The order matters: (a, b) and (b, a) are two drafts.
QString keyOf(const QString &mineId, const QString &otherId)
{
    return mineId + QLatin1Char('/') + otherId;
}

} // namespace

QString ChatDrafts::text(const QString &mineId, const QString &otherId) const
{
    if (mineId.isEmpty() || otherId.isEmpty())
        return {};
    return m_held.value(keyOf(mineId, otherId));
}

void ChatDrafts::keep(const QString &mineId, const QString &otherId, const QString &text)
{
    if (mineId.isEmpty() || otherId.isEmpty())
        return;
    if (text.trimmed().isEmpty())
        m_held.remove(keyOf(mineId, otherId));
    else
        m_held.insert(keyOf(mineId, otherId), text);
}

void ChatDrafts::forgetIf(const QString &mineId, const QString &otherId, const QString &text)
{
    // Compared trimmed, because keep() stores the text with its outer spaces: a held "hi " is
    // forgotten for a sent "hi".
    const QString key = keyOf(mineId, otherId);
    const auto at = m_held.constFind(key);
    if (at != m_held.constEnd() && at->trimmed() == text.trimmed())
        m_held.remove(key);
}

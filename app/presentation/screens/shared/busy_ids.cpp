/*
 * Keeps the ids in one observable set that is updated only when its content really changes, so a
 * repeated begin or end does not touch it.
 */
#include "presentation/screens/shared/busy_ids.h"

bool BusyIds::begin(const QString &id)
{
    if (contains(id))
        return false;
    m_ids.update([&id](QSet<QString> &ids) { ids.insert(id); });
    return true;
}

void BusyIds::end(const QString &id)
{
    if (!contains(id))
        return;
    m_ids.update([&id](QSet<QString> &ids) { ids.remove(id); });
}

void BusyIds::follow(const QObject *owner, const QString &id, std::function<void(bool)> apply) const
{
    apply(contains(id));
    m_ids.subscribe(owner, [this, id, apply] { apply(contains(id)); });
}

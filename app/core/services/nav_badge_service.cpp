/*
 * Keeps the last-seen time of each tab in the map _seen, with a copy in QSettings when there is an
 * account. The constructor fills the map from stored(), countNewer() compares against it, and
 * markSeen() updates the map and then the preference.
 */
#include "core/services/nav_badge_service.h"

#include "kit/clock.h"

#include <QSettings>

#include <algorithm>
#include <limits>

NavBadgeService::NavBadgeService(QString account, QObject *parent) : QObject(parent), m_account(std::move(account))
{
    _seen = stored();
}

NavBadgeService::~NavBadgeService() = default;

void NavBadgeService::dropUnownedTimes()
{
    QSettings preferences;
    for (const QString &key : keys)
        preferences.remove(unownedPreferenceKey(key));
}

void NavBadgeService::removeStored(const QString &account)
{
    if (account.isEmpty())
        return;
    QSettings preferences;
    for (const QString &key : keys)
        preferences.remove(preferenceKey(account, key));
}

QHash<QString, QDateTime> NavBadgeService::stored() const
{
    QHash<QString, QDateTime> seen;
    if (m_account.isEmpty())
        return seen;
    const QSettings preferences;
    for (const QString &key : keys) {
        const QVariant value = preferences.value(preferenceKey(m_account, key));
        if (value.typeId() != QMetaType::QString)
            continue;
        const QDateTime at = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        // A key skipped here falls back to the epoch in _seenAt(), so practically everything
        // counts as new.
        if (at.isValid())
            seen.insert(key, at);
    }
    return seen;
}

QDateTime NavBadgeService::_seenAt(const QString &key) const
{
    return _seen().value(key, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
}

int NavBadgeService::countNewer(const QString &key, const QList<QDateTime> &times) const
{
    // Compared as instants: comparing a local time with the rows' UTC times converts it on every
    // comparison, and the lists run to thousands of rows. Invalid times come before every other.
    const QDateTime seenAt = _seenAt(key);
    const qint64 seen = seenAt.isValid() ? seenAt.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    return int(std::count_if(times.cbegin(), times.cend(), [seen](const QDateTime &t) {
        // Strictly greater: with seen at 1000 ms, the times 1000 and 1001 count as one new item.
        return t.isValid() && t.toMSecsSinceEpoch() > seen;
    }));
}

void NavBadgeService::markSeen(const QString &key)
{
    // Local time, because the text written below carries no offset and stored() reads it back as
    // local.
    const QDateTime now = kit::Clock::current().now().toLocalTime();
    const auto last = _seen().constFind(key);
    // secsTo() drops fractions, so a gap of 900 ms gives 0 and returns. A clock set back five
    // seconds gives -5 and also keeps the later time.
    if (last != _seen().cend() && last->secsTo(now) < 1)
        return;
    _seen.update([&](QHash<QString, QDateTime> &seen) { seen.insert(key, now); });
    if (!m_account.isEmpty()) {
        QSettings preferences;
        preferences.setValue(preferenceKey(m_account, key), now.toString(Qt::ISODateWithMs));
    }
}

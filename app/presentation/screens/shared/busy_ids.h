#pragma once

#include "kit/rx.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

// The rows (orders, proofs) whose action is running, by id, kept by a screen and shared with the
// cards that show them. A card is rebuilt whenever its row is read again, which may happen while
// the action runs: each card follows its row's flag here, so a card built meanwhile starts disabled
// and is enabled when the action ends, whichever card started it.
class BusyIds
{
public:
    bool contains(const QString &id) const { return m_ids().contains(id); }
    // Marks `id` busy; false when it already was.
    bool begin(const QString &id);
    void end(const QString &id);
    // Calls `apply(busy)` now and whenever the flag of `id` may have changed, until `owner` dies.
    void follow(const QObject *owner, const QString &id, std::function<void(bool)> apply) const;

private:
    kit::Rx<QSet<QString>> m_ids;
};

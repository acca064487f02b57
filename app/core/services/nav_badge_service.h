#pragma once

#include "kit/rx.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QSettings;

// When one account last opened each tab of a bottom bar, and how many items are newer than that.
// Each signed-in session has its own, kept across restarts in the preferences
// "navseen_<user id>_<key>" (local ISO-8601 time without a zone); without an account the times
// live in memory only.
class NavBadgeService : public QObject
{
    Q_OBJECT
public:
    // Reads `account`'s stored times (unreadable ones are skipped).
    explicit NavBadgeService(QString account = {}, QObject *parent = nullptr);
    ~NavBadgeService() override;

    static inline const QString shopOrdersKey = QStringLiteral("shop_orders");
    static inline const QString shopDebtsKey = QStringLiteral("shop_debts");
    static inline const QStringList keys{shopOrdersKey, shopDebtsKey, QStringLiteral("customer_orders"),
                                         QStringLiteral("customer_debts")};
    // Where an account's time for a key is kept.
    static QString preferenceKey(const QString &userId, const QString &key)
    {
        return QStringLiteral("navseen_") + userId + QLatin1Char('_') + key;
    }
    // Where one time per device was kept before the times had an owner.
    static QString unownedPreferenceKey(const QString &key) { return QStringLiteral("navseen_") + key; }

    // Drops the times kept once per device before each account had its own: nothing tells whose
    // they were, and given to another user they would hide what is new to it. Without them an
    // account counts everything as new once, until it opens the tab. Run once at start-up.
    static void dropUnownedTimes();
    // Removes `account`'s stored times (the account is being deleted).
    static void removeStored(const QString &account);

    const QString &account() const { return m_account; }

    // How many of `times` are strictly after the key's last-seen time.
    int countNewer(const QString &key, const QList<QDateTime> &times) const;
    // Records now as the key's last-seen time, unless the last one is less than a second old (or
    // ahead of now).
    void markSeen(const QString &key);
    // The last-seen time, or the epoch when the key has none.
    QDateTime _seenAt(const QString &key) const;

    kit::Rx<QHash<QString, QDateTime>> _seen;

private:
    QHash<QString, QDateTime> stored() const;

    QString m_account;
};

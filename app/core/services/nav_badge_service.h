#pragma once

#include "kit/registry.h"
#include "kit/rx.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

class QSettings;

// When the user last opened each tab of a bottom bar, and how many items are newer than that.
// Start-up creates it, waits for init() and registers it permanently. The times belong to an
// account: each signed-in user has its own, kept across restarts in the preferences
// "navseen_<user id>_<key>" (local ISO-8601 time without a zone). The session of a user hands its
// account over when it begins and takes it back when it ends; without an account the times live
// in memory only.
class NavBadgeService : public kit::Controller
{
    Q_OBJECT
public:
    explicit NavBadgeService(QObject *parent = nullptr);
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

    // Loads the current account's stored times (unreadable ones are skipped), drops the times kept
    // without an owner, and answers the service itself.
    QCoro::Task<NavBadgeService *> init();
    // The registered service (nullptr before start-up registered it).
    static NavBadgeService *to();

    // Makes `userId`'s times the current ones (an empty id: none); nothing changes when it already
    // is the account.
    void useAccount(const QString &userId);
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

    bool m_loaded = false;
    QString m_account;
};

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
// Start-up creates it, waits for init() and registers it permanently; the times survive restarts
// in the preferences "navseen_<key>" (local ISO-8601 time without a zone).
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
    static QString preferenceKey(const QString &key) { return QStringLiteral("navseen_") + key; }

    // Loads the stored times (unreadable ones are skipped) and answers the service itself.
    QCoro::Task<NavBadgeService *> init();
    // The registered service (nullptr before start-up registered it).
    static NavBadgeService *to();

    // How many of `times` are strictly after the key's last-seen time.
    int countNewer(const QString &key, const QList<QDateTime> &times) const;
    // Records now as the key's last-seen time, unless the last one is less than a second old (or
    // ahead of now).
    void markSeen(const QString &key);
    // The last-seen time, or the epoch when the key has none.
    QDateTime _seenAt(const QString &key) const;

    kit::Rx<QHash<QString, QDateTime>> _seen;

private:
    bool m_loaded = false;
};

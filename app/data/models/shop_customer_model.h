#pragma once

#include "kit/clock.h"
#include "core/utils/decimal.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// One customer's membership in one shop ("shop_customers"), with the credit book settings and
// the figures the caller has flattened into the row.
class ShopCustomerModel
{
public:
    struct Fields
    {
        QString id;
        QString shopId;
        QString customerId;
        QString joinedVia;
        QDateTime joinedAt;
        bool isActive = true;
        bool creditEnabled = false;
        Decimal creditLimit;
        std::optional<QDateTime> creditExpiry;
        std::optional<QString> name;
        std::optional<QString> phone;
        std::optional<QString> photoUrl;
        std::optional<QString> shopName;
        std::optional<int> orderCount;
        std::optional<Decimal> debtBalance;
        bool hasDebtHistory = false;
        std::optional<QDateTime> lastSeen;
        Decimal settledAmount;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    // A presence stamp younger than this counts as online.
    static constexpr qint64 onlineWindowSecs = 120;

    ShopCustomerModel() = default;
    explicit ShopCustomerModel(Fields fields) : m(std::move(fields)) {}
    static ShopCustomerModel fromMap(const QJsonObject &row);

    const QString &id() const { return m.id; }
    const QString &shopId() const { return m.shopId; }
    const QString &customerId() const { return m.customerId; }
    const QString &joinedVia() const { return m.joinedVia; }
    const QDateTime &joinedAt() const { return m.joinedAt; }
    bool isActive() const { return m.isActive; }
    bool creditEnabled() const { return m.creditEnabled; }
    Decimal creditLimit() const { return m.creditLimit; }
    const std::optional<QDateTime> &creditExpiry() const { return m.creditExpiry; }
    const std::optional<QString> &name() const { return m.name; }
    const std::optional<QString> &phone() const { return m.phone; }
    const std::optional<QString> &photoUrl() const { return m.photoUrl; }
    const std::optional<QString> &shopName() const { return m.shopName; }
    const std::optional<int> &orderCount() const { return m.orderCount; }
    const std::optional<Decimal> &debtBalance() const { return m.debtBalance; }
    bool hasDebtHistory() const { return m.hasDebtHistory; }
    const std::optional<QDateTime> &lastSeen() const { return m.lastSeen; }
    Decimal settledAmount() const { return m.settledAmount; }
    const Fields &fields() const { return m; }

    // Room left on the credit book, between 0 and the limit.
    Decimal creditRemaining() const;
    bool creditExpired(const QDateTime &now = kit::Clock::current().now()) const;
    bool isOnline(const QDateTime &now = kit::Clock::current().now()) const;
    ShopCustomerModel withBalance(Decimal balance) const;

    friend bool operator==(const ShopCustomerModel &, const ShopCustomerModel &) = default;

private:
    Fields m;
};

// Credit left under `limit` when `owed` is taken; 0 for a limit that is not positive.
Decimal creditRoom(Decimal limit, Decimal owed);

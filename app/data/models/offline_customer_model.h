#pragma once

#include "kit/clock.h"
#include "core/utils/decimal.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// A shop's customer without an account ("offline_customers"). The ledger figures are not in the
// row: the shop's loader sums its offline ledger and puts them in with copyWith.
class OfflineCustomerModel
{
public:
    struct Fields
    {
        QString id;
        QString shopId;
        QString name;
        std::optional<QString> phone;
        bool creditEnabled = true;
        Decimal creditLimit;
        std::optional<QDateTime> creditExpiry;
        QDateTime createdAt;
        Decimal balance;
        bool hasDebtHistory = false;
        Decimal settledAmount;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    OfflineCustomerModel() = default;
    explicit OfflineCustomerModel(Fields fields) : m(std::move(fields)) {}
    static OfflineCustomerModel fromMap(const QJsonObject &row);

    const QString &id() const { return m.id; }
    const QString &shopId() const { return m.shopId; }
    const QString &name() const { return m.name; }
    const std::optional<QString> &phone() const { return m.phone; }
    bool creditEnabled() const { return m.creditEnabled; }
    Decimal creditLimit() const { return m.creditLimit; }
    const std::optional<QDateTime> &creditExpiry() const { return m.creditExpiry; }
    const QDateTime &createdAt() const { return m.createdAt; }
    Decimal balance() const { return m.balance; }
    bool hasDebtHistory() const { return m.hasDebtHistory; }
    Decimal settledAmount() const { return m.settledAmount; }
    const Fields &fields() const { return m; }

    // Replaces the given ledger figures; the others stay as they are.
    OfflineCustomerModel copyWith(std::optional<Decimal> balance, std::optional<bool> hasDebtHistory = {},
                                  std::optional<Decimal> settledAmount = {}) const;
    Decimal creditRemaining() const;
    bool creditExpired(const QDateTime &now = kit::Clock::current().now()) const;

    friend bool operator==(const OfflineCustomerModel &, const OfflineCustomerModel &) = default;

private:
    Fields m;
};

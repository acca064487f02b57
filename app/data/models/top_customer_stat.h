#pragma once

#include "core/utils/decimal.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// A row of "top_customers_by_purchases". No key is required.
class TopCustomerStat
{
public:
    struct Fields
    {
        QString customerName;
        std::optional<QString> photoUrl;
        bool isOffline = false;
        Decimal totalPurchases;
        int ordersCount = 0;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    TopCustomerStat() = default;
    explicit TopCustomerStat(Fields fields) : m(std::move(fields)) {}
    static TopCustomerStat fromMap(const QJsonObject &row);

    const QString &customerName() const { return m.customerName; }
    const std::optional<QString> &photoUrl() const { return m.photoUrl; }
    bool isOffline() const { return m.isOffline; }
    Decimal totalPurchases() const { return m.totalPurchases; }
    int ordersCount() const { return m.ordersCount; }
    const Fields &fields() const { return m; }

    friend bool operator==(const TopCustomerStat &, const TopCustomerStat &) = default;

private:
    Fields m;
};

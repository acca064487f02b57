#pragma once

#include "core/utils/decimal.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// One entry of a customer's credit book at a shop ("debts"). A positive amount adds to the
// debt; a negative one is a repayment or a deduction.
class DebtModel
{
public:
    struct Fields
    {
        QString shopId;
        Decimal amount;
        std::optional<QString> description;
        QDateTime createdAt;
        std::optional<QString> shopName;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    DebtModel() = default;
    explicit DebtModel(Fields fields) : m(std::move(fields)) {}
    static DebtModel fromMap(const QJsonObject &row);

    const QString &shopId() const { return m.shopId; }
    Decimal amount() const { return m.amount; }
    const std::optional<QString> &description() const { return m.description; }
    const QDateTime &createdAt() const { return m.createdAt; }
    const std::optional<QString> &shopName() const { return m.shopName; }
    const Fields &fields() const { return m; }

    friend bool operator==(const DebtModel &, const DebtModel &) = default;

private:
    Fields m;
};

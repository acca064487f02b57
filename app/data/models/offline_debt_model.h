#pragma once

#include "core/utils/decimal.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// An entry of an offline customer's book ("offline_debts"): a debt when positive, a repayment
// when negative.
class OfflineDebtModel
{
public:
    struct Fields
    {
        Decimal amount;
        std::optional<QString> description;
        // None when the stamp does not read as a time.
        std::optional<QDateTime> createdAt;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    OfflineDebtModel() = default;
    explicit OfflineDebtModel(Fields fields) : m(std::move(fields)) {}
    static OfflineDebtModel fromMap(const QJsonObject &row);

    Decimal amount() const { return m.amount; }
    const std::optional<QString> &description() const { return m.description; }
    const std::optional<QDateTime> &createdAt() const { return m.createdAt; }
    const Fields &fields() const { return m; }

    friend bool operator==(const OfflineDebtModel &, const OfflineDebtModel &) = default;

private:
    Fields m;
};

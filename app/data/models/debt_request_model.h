/*
 * Carries one debt request as a plain value. fromMap checks a row and fills a Fields, the
 * constructor moves it in, and the getters read it back. Equality goes through Fields, so two
 * requests are equal only when all their members match.
 */
#pragma once

#include "core/utils/decimal.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// A shop's request, waiting for the customer's answer, to put an amount on the customer's
// credit book ("debt_requests").
class DebtRequestModel
{
public:
    struct Fields
    {
        QString id;
        QString shopId;
        Decimal amount;
        std::optional<QString> description;
        // An exact instant, not a day; nothing in this class compares it with the clock.
        QDateTime expiresAt;
        std::optional<QString> shopName;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    DebtRequestModel() = default;
    explicit DebtRequestModel(Fields fields) : m(std::move(fields)) {}
    static DebtRequestModel fromMap(const QJsonObject &row);

    const QString &id() const { return m.id; }
    const QString &shopId() const { return m.shopId; }
    Decimal amount() const { return m.amount; }
    const std::optional<QString> &description() const { return m.description; }
    const QDateTime &expiresAt() const { return m.expiresAt; }
    const std::optional<QString> &shopName() const { return m.shopName; }
    const Fields &fields() const { return m; }

    friend bool operator==(const DebtRequestModel &, const DebtRequestModel &) = default;

private:
    Fields m;
};

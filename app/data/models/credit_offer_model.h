/*
 * Carries one offer as a plain value. fromMap reads a row into a Fields, the constructor moves
 * that in, and the getters hand out what was stored. There are no setters, so a change means
 * building a new model from an edited copy of fields().
 */
#pragma once

#include "core/utils/decimal.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// A shop's pending offer to open the customer's credit book ("credit_requests" of kind "offer").
class CreditOfferModel
{
public:
    struct Fields
    {
        QString id;
        QString shopId;
        Decimal limit;
        // Shown exactly as received.
        std::optional<QString> expiry;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    CreditOfferModel() = default;
    explicit CreditOfferModel(Fields fields) : m(std::move(fields)) {}
    static CreditOfferModel fromMap(const QJsonObject &row);

    // The reference lives only as long as the model.
    const QString &id() const { return m.id; }
    const QString &shopId() const { return m.shopId; }
    Decimal limit() const { return m.limit; }
    const std::optional<QString> &expiry() const { return m.expiry; }
    const Fields &fields() const { return m; }

    friend bool operator==(const CreditOfferModel &, const CreditOfferModel &) = default;

private:
    Fields m;
};

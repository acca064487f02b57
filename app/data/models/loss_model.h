/*
 * Holds one stock loss as a plain value. fromMap or the explicit constructor hands over a filled
 * Fields, and the accessors read from that one struct; there are no setters, so a change means
 * building a new model.
 */
#pragma once

#include "core/utils/decimal.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// A recorded stock loss ("inventory_losses"), valued at quantity times cost price.
class LossModel
{
public:
    struct Fields
    {
        QString id;
        QString productName;
        Decimal quantity;
        Decimal costPrice;
        QString reason;
        QDateTime lossDate;
        bool isArchived = false;

        // Compares member by member, so a field added to this struct joins LossModel's equality
        // without further code.
        friend bool operator==(const Fields &, const Fields &) = default;
    };

    // Leaves the texts empty and lossDate an invalid QDateTime.
    LossModel() = default;
    explicit LossModel(Fields fields) : m(std::move(fields)) {}
    static LossModel fromMap(const QJsonObject &row);

    const QString &id() const { return m.id; }
    const QString &productName() const { return m.productName; }
    Decimal quantity() const { return m.quantity; }
    Decimal costPrice() const { return m.costPrice; }
    const QString &reason() const { return m.reason; }
    const QDateTime &lossDate() const { return m.lossDate; }
    bool isArchived() const { return m.isArchived; }
    const Fields &fields() const { return m; }

    friend bool operator==(const LossModel &, const LossModel &) = default;

private:
    Fields m;
};

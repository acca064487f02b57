#pragma once

#include "core/utils/decimal.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// What a report carries beside its reason and details: a one-line summary for the moderators and
// the things the reporter pointed at.
struct ReportEvidence
{
    // Put before the reporter's details; never part of the snapshot.
    QString summary;
    // Products marked fake, in tick order.
    QStringList productIds;
    // The genuine shop another one pretends to be: one of the customer's shops, or its code.
    std::optional<QString> impersonatedShopId;
    std::optional<QString> impersonatedShopName;
    std::optional<QString> impersonatedShopCode;
    // A reported order's total and customer.
    std::optional<Decimal> orderTotal;
    std::optional<QString> customerName;

    // The report's context snapshot: only the keys given; none when nothing was given.
    std::optional<QJsonObject> snapshot() const;

    friend bool operator==(const ReportEvidence &, const ReportEvidence &) = default;
};

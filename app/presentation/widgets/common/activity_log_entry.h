#pragma once

#include "core/utils/decimal.h"

#include <QChar>
#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

// What an activity log line records; each kind has its icon and colour.
enum class ActivityKind { order, orderCancelled, debtAdded, debtPaid, cashPayment, bookEvent, posSale };

// One line of the dealings between a shop and a customer.
struct ActivityLogEntry
{
    // Shown by its local calendar day and local hour and minute, whatever zone it was read in.
    QDateTime at;
    QString title;
    std::optional<QString> description;
    ActivityKind kind = ActivityKind::order;
    // The signed change of the customer's debt: positive adds, negative pays or deducts.
    std::optional<Decimal> amount;
    // Shown when there is no amount; for orders the total as Fmt::wholeMoney.
    std::optional<QString> valueLabel;
};

// The Material icon (code point in the icon font) and the colour of a kind.
QChar activityKindIcon(ActivityKind kind);
QColor activityKindColor(ActivityKind kind);

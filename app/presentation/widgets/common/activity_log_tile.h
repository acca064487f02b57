#pragma once

#include "presentation/widgets/common/activity_log_entry.h"

#include <QFrame>

// One entry of the activity log as a white rounded card: the kind's icon in a tinted circle, the
// title and description, and at the end edge the amount or value label above the time. Styled by
// the list's style sheet (styleSheet()), so building a row parses no style of its own.
class ActivityLogTile : public QFrame
{
    Q_OBJECT
public:
    explicit ActivityLogTile(const ActivityLogEntry &entry, QWidget *parent = nullptr);

    // "+" or "−" (U+2212) and the money of the absolute value.
    static QString amountText(Decimal amount);
    // HH:mm of the time as held.
    static QString timeText(const QDateTime &at);

    // The rules for tiles and day headers, set once on the widget that holds them.
    static QString styleSheet();
};

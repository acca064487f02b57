/*
 * Maps an activity kind to its icon glyph and its theme colour through two stateless lookups.
 */
#include "presentation/widgets/common/activity_log_entry.h"

#include "core/theme/app_theme.h"

QChar activityKindIcon(ActivityKind kind)
{
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // here when a kind is added.
    switch (kind) {
    case ActivityKind::order:
        return QChar(0xEF6E); // receipt_long
    case ActivityKind::orderCancelled:
        return QChar(0xE5C9); // cancel
    case ActivityKind::debtAdded:
        return QChar(0xE8E5); // trending_up
    case ActivityKind::debtPaid:
        return QChar(0xE8E3); // trending_down
    case ActivityKind::cashPayment:
        return QChar(0xEF63); // payments
    case ActivityKind::bookEvent:
        return QChar(0xEA19); // menu_book
    case ActivityKind::posSale:
        return QChar(0xF17E); // point_of_sale
    }
    // Reached only by a value outside the enumerators, which gets the order's icon.
    return QChar(0xEF6E);
}

// The summary card and the tiles' value text also take their debt and payment colours from here.
QColor activityKindColor(ActivityKind kind)
{
    switch (kind) {
    case ActivityKind::order:
        return AppTheme::accentStrong();
    case ActivityKind::orderCancelled:
        return AppTheme::inkFaint();
    case ActivityKind::debtAdded:
        return AppTheme::error();
    case ActivityKind::debtPaid:
    case ActivityKind::cashPayment:
        return AppTheme::success();
    case ActivityKind::bookEvent:
        return AppTheme::warning();
    case ActivityKind::posSale:
        return AppTheme::accent();
    }
    return AppTheme::accentStrong();
}

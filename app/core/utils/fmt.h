#pragma once

#include "core/utils/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

// Number and day formats for money, counts, quantities and dates. English symbols (comma between
// thousands, point before decimals) whatever the interface language.
class Fmt
{
public:
    Fmt() = delete;

    // "#,##0.##": grouped, at most two decimals, no trailing zeros.
    static QString amount(Decimal value);
    static QString amount(qint64 value);
    static QString amount(int value) { return amount(qint64(value)); }

    // Grouped below 1000 (judged on the unrounded value), else 1.23K / 4.5M / 7B / 2T.
    static QString compact(Decimal value);
    static QString compact(qint64 value);
    static QString compact(int value) { return compact(qint64(value)); }

    // compact + " UM", as one left-to-right isolated run: "30 UM" reads so inside Arabic too.
    static QString money(Decimal value) { return withCurrency(compact(value)); }
    static QString money(qint64 value) { return withCurrency(compact(value)); }
    static QString money(int value) { return money(qint64(value)); }

    // Where money changes hands (totals to pay, pre-filled amounts, confirmations): the amount
    // as recorded, to the cent, without grouping or trailing zeros ("11.25", "11.5", "11"), so
    // what is shown is what is stored.
    static QString exact(Decimal value);
    static QString exactMoney(Decimal value) { return withCurrency(exact(value)); }
    // An amount already written ("1250") with " UM", isolated left to right.
    static QString withCurrency(const QString &amount);

    // The nearest whole number, halves away from zero, without grouping: "12500", "-3".
    static QString whole(Decimal value);
    // Cards, lists and receipts: whole + " UM", isolated left to right.
    static QString wholeMoney(Decimal value) { return withCurrency(whole(value)); }

    // Whole quantities without separators ("1500"), others as amount ("1,500.5").
    static QString qty(Decimal value);

    // "99+" from 100 on (isolated left to right, so the plus stays after the digits).
    static QString badge(qint64 count);

    // Day/month/year without leading zeros: "5/3/2026".
    static QString day(QDate date);
    // The day of a moment on this device's clock.
    static QString day(const QDateTime &at) { return day(at.toLocalTime().date()); }
    // The day a timestamp holds as received, not moved to this device's zone; "—" when none.
    static QString storedDay(const std::optional<QDateTime> &at);
};

#pragma once

#include <QCoroTask>
#include <QDate>
#include <QString>

#include <optional>

// The small dialogs of the customer pages: a yes/no confirmation and the credit expiry picker.
class CustomerDialogs
{
public:
    CustomerDialogs() = delete;

    // True only for the confirming button; "Annuler" and a tap outside answer false.
    static QCoro::Task<bool> confirm(QString title, QString text, QString confirmLabel, bool danger);
    // A day from `first` to `last`, starting on `initial`; none when dismissed.
    static QCoro::Task<std::optional<QDate>> pickDate(QDate first, QDate last, QDate initial);
    // The picker's first day: tomorrow on the kit clock (today at 00:00 plus a day).
    static QDate tomorrow();
    // Where the picker starts: `current` when set and not before tomorrow, else in 30 days.
    static QDate initialExpiry(const std::optional<QDate> &current);
};

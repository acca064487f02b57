#pragma once

#include "core/utils/decimal.h"

#include <QDate>

#include <optional>

// What the shop may do to a customer's credit book (an app client's or an offline customer's), by
// its balance, limit and state. The backend checks again; this keeps a refused action from being
// sent. No widget, no backend.
namespace BookRules {

enum class Refusal {
    None,
    // Opening or changing the book: a limit above 0, then an expiry from tomorrow on.
    NoLimit,
    NoExpiry,
    // A deduction with nothing due, or of more than is due.
    NothingDue,
    AboveDue,
    // A debt added to a closed book, or past its limit.
    BookClosed,
    AboveLimit,
    // Closing the book or removing the customer while something is due.
    StillOwes,
};

// Anything above 0 is due.
inline bool owes(Decimal balance)
{
    return balance > Decimal();
}
Refusal bookTerms(Decimal limit, const std::optional<QDate> &expiry, const QDate &tomorrow);
// Before the amount is asked: a deduction needs something due, an added debt an open book.
Refusal entry(bool deduct, Decimal balance, bool creditEnabled);
// `limit` when one counts (an added debt may reach it, not pass it).
Refusal amount(bool deduct, Decimal amount, Decimal balance, std::optional<Decimal> limit);
// Closing the book and removing the customer.
Refusal close(Decimal balance);

} // namespace BookRules

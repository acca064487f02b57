/*
 * Pure checks that answer a credit book action with the first rule it breaks, or None when it may
 * go ahead.
 */
#include "presentation/controllers/shop/book_rules.h"

namespace BookRules {

Refusal bookTerms(Decimal limit, const std::optional<QDate> &expiry, const QDate &tomorrow)
{
    if (!(limit > Decimal()))
        return Refusal::NoLimit;
    if (!expiry || *expiry < tomorrow)
        return Refusal::NoExpiry;
    return Refusal::None;
}

Refusal entry(bool deduct, Decimal balance, bool creditEnabled)
{
    if (deduct && !owes(balance))
        return Refusal::NothingDue;
    if (!deduct && !creditEnabled)
        return Refusal::BookClosed;
    return Refusal::None;
}

Refusal amount(bool deduct, Decimal amount, Decimal balance, std::optional<Decimal> limit)
{
    if (deduct && amount > balance)
        return Refusal::AboveDue;
    // With a balance of 80 and a limit of 100, adding 20 passes because 100 is not above the
    // limit, while adding 21 gives AboveLimit.
    if (!deduct && limit && balance + amount > *limit)
        return Refusal::AboveLimit;
    return Refusal::None;
}

Refusal close(Decimal balance)
{
    return owes(balance) ? Refusal::StillOwes : Refusal::None;
}

} // namespace BookRules

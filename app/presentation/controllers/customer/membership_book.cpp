/*
 * Reads one membership against a fixed instant and answers what its credit book allows. A missing
 * membership reads as nothing owed and no book, and the other answers build on those two.
 */
#include "presentation/controllers/customer/membership_book.h"

MembershipBook::MembershipBook(std::optional<ShopCustomerModel> membership, QDateTime now)
    : m_membership(std::move(membership)), m_now(std::move(now))
{}

Decimal MembershipBook::balance() const
{
    return m_membership ? m_membership->debtBalance().value_or(Decimal()) : Decimal();
}

bool MembershipBook::creditOn() const
{
    return m_membership && m_membership->creditEnabled();
}

bool MembershipBook::expired() const
{
    return creditOn() && m_membership->creditExpiry() && m_membership->creditExpired(m_now);
}

std::optional<Decimal> MembershipBook::limit() const
{
    // A limit of 0 or less means no ceiling, so limitReached then stays false.
    if (!creditOn() || !(m_membership->creditLimit() > Decimal()))
        return std::nullopt;
    return m_membership->creditLimit();
}

bool MembershipBook::limitReached() const
{
    const std::optional<Decimal> ceiling = limit();
    // With a limit of 500, owing 500 counts as reached and 499 does not.
    return ceiling && !(balance() < *ceiling);
}

bool MembershipBook::showsSection(bool offer, bool requestPending) const
{
    if (offer || requestPending)
        return true;
    return m_membership && (creditOn() || owes());
}

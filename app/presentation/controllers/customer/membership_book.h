#pragma once

#include "core/utils/decimal.h"
#include "data/models/shop_customer_model.h"

#include <QDateTime>

#include <optional>

// The customer's credit book at one shop as its card reads it at `now`, and what the debt allows:
// paying, closing the book, leaving the shop. No widget, no backend.
class MembershipBook
{
public:
    MembershipBook(std::optional<ShopCustomerModel> membership, QDateTime now);

    // What the customer owes the shop; 0 without a membership or a balance.
    Decimal balance() const;
    bool owes() const { return owesAny(balance()); }
    // The shop keeps a book open for the customer (enabled, whatever its limit or expiry).
    bool creditOn() const;
    // The book has an expiry day and it has come.
    bool expired() const;
    // The limit, when the book is on and has one above 0.
    std::optional<Decimal> limit() const;
    // What is owed has reached the limit.
    bool limitReached() const;
    // The book's part of the card shows: an offer or a request to show, else a member with the
    // book on or something owed.
    bool showsSection(bool offer, bool requestPending) const;
    // A book is closed only when nothing is owed.
    bool mayClose() const { return creditOn() && !owes(); }

    // Any amount above 0 is owed: the customer cannot leave the shop while owing it.
    static bool owesAny(Decimal balance) { return balance > Decimal(); }
    static bool mayLeave(Decimal balance) { return !owesAny(balance); }

private:
    std::optional<ShopCustomerModel> m_membership;
    QDateTime m_now;
};

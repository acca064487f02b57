#pragma once

#include "data/refusal.h"

#include <QString>

#include <exception>
#include <optional>

// A failed call as it travels from the repository to the screen: the refusal it carries (Unknown
// for any other failure) with what the backend said beside it, read from the failure itself in one
// place. Controllers keep this, never the failure's text, so nothing is decoded twice.
//
// One way per layer. Repositories and services throw (supabase/errors.h, EdgeFunctionException,
// the row readers' format error). Controllers' operations throw too; a value is answered only where
// the screen shows the failure beside a form instead of in a message bar (the sign-in flows' error
// field, the owner-PIN group), and then it is this Failure. Screens catch at the user's action and
// say friendlyError. A failure caught and not shown carries a comment saying why nothing is said.
struct Failure
{
    Refusal refusal = Refusal::Unknown;
    // Seconds before another try, where a rate limit names them.
    std::optional<int> waitSeconds;
    // Tries left, where a wrong code names them.
    std::optional<int> attemptsLeft;
    // What a failure that is no refusal is known by: its text form, of which only the words of a
    // network or platform failure are read. Empty for a malformed row, whose key names are never read.
    QString text;

    static Failure of(const std::exception &failure);
    static Failure of(const std::exception_ptr &failure);
    static Failure refused(Refusal refusal);

    bool is(Refusal other) const { return refusal == other; }
    bool isRefusal() const { return refusal != Refusal::Unknown; }

    bool operator==(const Failure &) const = default;
};

// The failure of the call running now (inside a catch block).
Failure currentFailure();

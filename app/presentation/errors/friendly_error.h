#pragma once

#include "data/failure.h"
#include "data/refusal.h"

#include <QString>

#include <exception>

// One short message for any failure, in the interface language. A backend refusal (data/refusal.h)
// says its own text; any other failure is read from its text form, lower-cased, against a short
// ordered table of words (network failures of every kind first). Never throws.
QString friendlyError(const Failure &failure);
QString friendlyError(const std::exception &error);
QString friendlyError(const std::exception_ptr &error);

// A customer's order or credit purchase refused: the order screens' own words for the refusals of an
// order (shop closed, stock, a product gone, credit); friendlyError for anything else.
QString orderRefusalText(const Failure &failure);

// The one text of a refusal in the interface language; the general message for Unknown and for the
// refusals that only a faulty client meets.
QString refusalText(Refusal refusal);

#pragma once

#include "core/utils/decimal.h"

#include <QString>

#include <optional>

// Title and note of one credit-book line, from its description and amount, in the interface
// language.
struct DebtEntryLabel
{
    QString label;
    std::optional<QString> note; // the shop's own words; none for system kinds and blanks
};

DebtEntryLabel debtEntryLabel(const std::optional<QString> &description, Decimal amount);

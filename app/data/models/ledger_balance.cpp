#include "data/models/ledger_balance.h"

#include "core/utils/decimal_text.h"

#include <cmath>

namespace {

constexpr int kLedgerFraction = 6;

// The amount in millionths, read from the shortest decimal that names the double: the decimal
// the backend sent, not the binary value it became.
qint64 toMillionths(double amount)
{
    if (!std::isfinite(amount))
        return 0;
    return DecimalText::fromDouble(amount)
        .roundedToFraction(kLedgerFraction)
        .shiftedLeft(-kLedgerFraction)
        .toText(false)
        .toLongLong();
}

double fromMillionths(qint64 value)
{
    return DecimalText::fromInteger(value).shiftedLeft(kLedgerFraction).toText(false).toDouble();
}

} // namespace

void LedgerBalance::add(double amount)
{
    const qint64 value = toMillionths(amount);
    if (value < 0)
        m_repaid -= value;
    else
        m_owed += value;
    ++m_rows;
}

double LedgerBalance::balance() const
{
    return fromMillionths(m_owed - m_repaid);
}

double LedgerBalance::repaid() const
{
    return fromMillionths(m_repaid);
}

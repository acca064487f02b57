/*
 * Sums a ledger as two running totals of whole millionths, one for what is owed and one for what
 * is repaid, so a balance is a single integer subtraction.
 */
#include "data/models/ledger_balance.h"

#include "core/utils/decimal.h"

void LedgerBalance::add(Decimal amount)
{
    const qint64 value = amount.millionths();
    // A row of -2.5 raises m_repaid by 2500000; a zero row changes only the row count.
    if (value < 0)
        m_repaid -= value;
    else
        m_owed += value;
    ++m_rows;
}

Decimal LedgerBalance::balance() const
{
    return Decimal::fromMillionths(m_owed - m_repaid);
}

Decimal LedgerBalance::repaid() const
{
    return Decimal::fromMillionths(m_repaid);
}

LedgerBalance LedgerBalance::ofSums(Decimal owed, Decimal repaid, qsizetype rows)
{
    LedgerBalance sum;
    sum.m_owed = owed.millionths();
    sum.m_repaid = repaid.millionths();
    sum.m_rows = rows;
    return sum;
}

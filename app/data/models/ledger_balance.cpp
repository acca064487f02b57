#include "data/models/ledger_balance.h"

#include "core/utils/decimal.h"

void LedgerBalance::add(double amount)
{
    const qint64 value = Decimal::fromDouble(amount).millionths();
    if (value < 0)
        m_repaid -= value;
    else
        m_owed += value;
    ++m_rows;
}

double LedgerBalance::balance() const
{
    return Decimal::fromMillionths(m_owed - m_repaid).toDouble();
}

double LedgerBalance::repaid() const
{
    return Decimal::fromMillionths(m_repaid).toDouble();
}

LedgerBalance LedgerBalance::ofSums(double owed, double repaid, qsizetype rows)
{
    LedgerBalance sum;
    sum.m_owed = Decimal::fromDouble(owed).millionths();
    sum.m_repaid = Decimal::fromDouble(repaid).millionths();
    sum.m_rows = rows;
    return sum;
}

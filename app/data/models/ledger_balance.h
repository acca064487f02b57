#pragma once

#include "core/utils/decimal.h"

#include <QtGlobal>

// The one place ledger rows (debts, offline debts: positive rows owe, negative rows repay)
// become a balance. Amounts are added as exact decimals (millionths), so a long ledger does not
// drift and 0.1 + 0.2 owes 0.3, not its binary neighbour.
class LedgerBalance
{
public:
    LedgerBalance() = default;

    // Any rows with amount().
    template<typename Rows> static LedgerBalance of(const Rows &rows)
    {
        LedgerBalance sum;
        for (const auto &row : rows)
            sum.add(row.amount());
        return sum;
    }

    void add(Decimal amount);
    // A balance already summed (by the backend): `owed` over the positive rows, `repaid` over the
    // negative ones as a positive amount, from `rows` rows.
    static LedgerBalance ofSums(Decimal owed, Decimal repaid, qsizetype rows);

    // Owed minus repaid.
    Decimal balance() const;
    // The repayments (negative rows) as a positive amount.
    Decimal repaid() const;
    bool isEmpty() const { return m_rows == 0; }

private:
    qint64 m_owed = 0;
    qint64 m_repaid = 0;
    qsizetype m_rows = 0;
};

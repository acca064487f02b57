/*
 * Reads one offline ledger entry from JSON; the sign of its amount is kept, since it separates
 * debts from repayments.
 */
#include "data/models/offline_debt_model.h"

#include "data/models/json_reader.h"

OfflineDebtModel OfflineDebtModel::fromMap(const QJsonObject &row)
{
    const JsonReader r(row, "OfflineDebtModel");
    Fields f;
    f.amount = r.number("amount");
    f.description = r.optText("description");
    f.createdAt = r.lenientTimestamp("created_at");
    return OfflineDebtModel(std::move(f));
}

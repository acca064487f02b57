/*
 * Builds an expense from one row; id, name, amount and date are required, and a missing archive
 * flag reads as false.
 */
#include "data/models/expense_model.h"

#include "data/models/json_reader.h"

ExpenseModel ExpenseModel::fromMap(const QJsonObject &row)
{
    const JsonReader r(row, "ExpenseModel");
    Fields f;
    f.id = r.text("id");
    f.name = r.text("name");
    f.amount = r.number("amount");
    f.expenseDate = r.timestamp("expense_date");
    f.description = r.optText("description");
    f.category = r.optText("category");
    f.receiptUrl = r.optText("receipt_url");
    f.isArchived = r.boolean("is_archived", false);
    // Checked, not kept.
    r.text("shop_id");
    // A missing created_at throws even though its value is dropped.
    r.timestamp("created_at");
    return ExpenseModel(std::move(f));
}

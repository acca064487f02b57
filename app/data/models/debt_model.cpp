/*
 * Builds a credit book entry from one row, in which only description and shop_name may be missing
 * or null; a missing amount throws.
 */
#include "data/models/debt_model.h"

#include "data/models/json_reader.h"

DebtModel DebtModel::fromMap(const QJsonObject &row)
{
    const JsonReader r(row, "DebtModel");
    Fields f;
    f.shopId = r.text("shop_id");
    f.amount = r.number("amount");
    f.description = r.optText("description");
    f.createdAt = r.timestamp("created_at");
    f.shopName = r.optText("shop_name");
    // Checked, not kept.
    r.text("id");
    r.text("customer_id");
    return DebtModel(std::move(f));
}

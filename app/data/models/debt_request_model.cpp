/*
 * Builds a debt request from one row; a missing amount or expiry throws instead of taking a
 * default.
 */
#include "data/models/debt_request_model.h"

#include "data/models/json_reader.h"

DebtRequestModel DebtRequestModel::fromMap(const QJsonObject &row)
{
    const JsonReader r(row, "DebtRequestModel");
    Fields f;
    f.id = r.text("id");
    f.shopId = r.text("shop_id");
    f.amount = r.number("amount");
    f.description = r.optText("description");
    f.expiresAt = r.timestamp("expires_at");
    f.shopName = r.optText("shop_name");
    // Checked, not kept.
    r.text("customer_id");
    r.optText("status");
    // Still required: a row without a readable created_at gives no request.
    r.timestamp("created_at");
    r.optText("customer_name");
    return DebtRequestModel(std::move(f));
}

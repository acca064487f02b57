/*
 * Builds a LossModel from one JSON row by reading each column through JsonReader into a Fields,
 * which is then moved into the model.
 */
#include "data/models/loss_model.h"

#include "data/models/json_reader.h"

LossModel LossModel::fromMap(const QJsonObject &row)
{
    const JsonReader r(row, "LossModel");
    Fields f;
    f.id = r.text("id");
    f.productName = r.text("product_name");
    f.quantity = r.number("quantity");
    f.costPrice = r.number("cost_price");
    f.reason = r.text("reason");
    f.lossDate = r.timestamp("loss_date");
    // An archive flag missing from the row reads as not archived.
    f.isArchived = r.boolean("is_archived", false);
    // Checked, not kept.
    r.text("shop_id");
    r.optText("product_id");
    r.timestamp("created_at");
    return LossModel(std::move(f));
}

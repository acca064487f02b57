/*
 * Builds an offer from one row, where id and shop_id are required.
 */
#include "data/models/credit_offer_model.h"

#include "data/models/json_reader.h"

CreditOfferModel CreditOfferModel::fromMap(const QJsonObject &row)
{
    const JsonReader r(row, "CreditOfferModel");
    Fields f;
    f.id = r.text("id");
    f.shopId = r.text("shop_id");
    // A missing limit reads as zero; one of another type throws.
    f.limit = r.number("offer_limit", Decimal());
    f.expiry = r.optText("offer_expiry");
    // Checked, not kept.
    r.optText("kind");
    return CreditOfferModel(std::move(f));
}

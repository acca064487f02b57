#include "data/models/shop_preview_model.h"

#include "data/models/json_reader.h"

ShopPreviewModel ShopPreviewModel::fromMap(const QJsonObject &row)
{
    const JsonReader r(row, "ShopPreviewModel");
    Fields f;
    f.id = r.text("id");
    f.shopName = r.text("shop_name", QString());
    f.photoUrl = r.optText("photo_url");
    f.isOpen = r.boolean("is_open", false);
    f.phone = r.optText("phone");
    f.customerCount = r.truncatedInteger("customer_count", 0);
    f.rating = r.number("rating", Decimal());
    f.ratingCount = r.truncatedInteger("rating_count", 0);
    return ShopPreviewModel(std::move(f));
}

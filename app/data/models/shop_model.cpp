#include "data/models/shop_model.h"

#include "data/models/json_reader.h"

ShopModel ShopModel::fromMap(const QJsonObject &row)
{
    const JsonReader r(row, "ShopModel");
    Fields f;
    f.id = r.text("id");
    f.shopName = r.text("shop_name");
    f.shopType = r.text("shop_type");
    f.photoUrl = r.optText("photo_url");
    f.inviteCode = r.text("invite_code");
    f.isOpen = r.boolean("is_open", false);
    f.createdAt = r.timestamp("created_at");
    if (const auto owner = r.optObject("users")) {
        const JsonReader o(*owner, "ShopModel", QStringLiteral("users."));
        f.ownerName = o.optText("name");
        f.ownerPhone = o.optText("phone");
    }
    return ShopModel(std::move(f));
}

ShopModel ShopModel::copyWith(bool isOpen) const
{
    Fields f = m;
    f.isOpen = isOpen;
    return ShopModel(std::move(f));
}

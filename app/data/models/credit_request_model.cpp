/*
 * Builds a request from one row, mapping its kind text to an enum and lifting the customer's name
 * and photo out of the nested "users" map.
 */
#include "data/models/credit_request_model.h"

#include "data/models/json_reader.h"

CreditRequestModel::Kind CreditRequestModel::kindOf(const std::optional<QString> &kind)
{
    if (!kind || kind->isEmpty() || *kind == QLatin1String("open"))
        return Kind::Open;
    if (*kind == QLatin1String("close"))
        return Kind::Close;
    if (*kind == QLatin1String("offer"))
        return Kind::Offer;
    // An unknown kind does not fail the row. The comparison is case-sensitive, so "Close" ends up
    // here too.
    return Kind::Other;
}

CreditRequestModel CreditRequestModel::fromMap(const QJsonObject &row)
{
    const JsonReader r(row, "CreditRequestModel");
    Fields f;
    f.id = r.text("id");
    f.shopId = r.text("shop_id");
    f.customerId = r.text("customer_id");
    f.kind = kindOf(r.optText("kind"));
    f.createdAt = r.timestamp("created_at");
    // A customer hidden by the row rules comes without name and photo.
    if (const auto user = r.optObject("users")) {
        // The prefix makes errors name the nested key, as in "users.name".
        const JsonReader u(*user, "CreditRequestModel", QStringLiteral("users."));
        f.customerName = u.optText("name");
        f.customerPhotoUrl = u.optText("photo_url");
    }
    // Checked, not kept.
    r.optText("status");
    return CreditRequestModel(std::move(f));
}

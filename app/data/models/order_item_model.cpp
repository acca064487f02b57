/*
 * Reads one order line from JSON, settles which photo it shows, and names the columns to request
 * for such a line. The names and prices come from the line itself; of the embedded product only
 * the photo is used.
 */
#include "data/models/order_item_model.h"

#include "data/models/json_reader.h"

OrderItemModel OrderItemModel::fromMap(const QJsonObject &row)
{
    const JsonReader r(row, "OrderItemModel");
    Fields f;
    f.productId = r.optText("product_id");
    f.productNameAr = r.text("product_name_ar");
    f.productNameFr = r.text("product_name_fr");
    f.unitType = r.text("unit_type");
    f.quantity = r.number("quantity");
    f.unitPrice = r.number("unit_price");
    f.subtotal = r.number("subtotal");
    // The embedded product's photo is the current one; the line's own is the fallback.
    const auto own = r.optText("photo_url");
    if (const auto product = r.optObject("products")) {
        const JsonReader p(*product, "OrderItemModel", QStringLiteral("products."));
        f.photoUrl = p.optText("photo_url");
    }
    // Covers both a line with no embedded product and a product that has no photo.
    if (!f.photoUrl)
        f.photoUrl = own;
    // Checked, not kept.
    r.text("id");
    r.text("order_id");
    return OrderItemModel(std::move(f));
}

const QString &OrderItemModel::columns()
{
    // Built once on first use and kept for the rest of the program, so the returned reference
    // stays valid.
    static const QString columns = QStringLiteral(
        "id, order_id, product_id, product_name_ar, product_name_fr, unit_type, quantity, unit_price, "
        "subtotal, photo_url");
    return columns;
}

QString OrderItemModel::localName(const QString &languageCode) const
{
    // Any code other than exactly "ar", an empty one included, gives the French name.
    return languageCode == QLatin1String("ar") ? m.productNameAr : m.productNameFr;
}

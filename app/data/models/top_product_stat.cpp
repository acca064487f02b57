#include "data/models/top_product_stat.h"

#include "data/models/json_reader.h"

TopProductStat TopProductStat::fromMap(const QJsonObject &row)
{
    const JsonReader r(row, "TopProductStat");
    Fields f;
    f.nameAr = r.text("name_ar", QString());
    f.nameFr = r.text("name_fr", QString());
    f.photoUrl = r.optText("photo_url");
    f.totalQty = r.number("total_qty", Decimal());
    f.totalAmount = r.number("total_amount", Decimal());
    f.ordersCount = r.truncatedInteger("orders_count", 0);
    // Checked, not kept.
    r.optText("product_id");
    return TopProductStat(std::move(f));
}

QString TopProductStat::nameFor(const QString &languageCode) const
{
    if (languageCode == QLatin1String("ar"))
        return m.nameAr.isEmpty() ? m.nameFr : m.nameAr;
    return m.nameFr.isEmpty() ? m.nameAr : m.nameFr;
}

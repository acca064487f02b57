#include "data/models/top_customer_stat.h"

#include "data/models/json_reader.h"

TopCustomerStat TopCustomerStat::fromMap(const QJsonObject &row)
{
    const JsonReader r(row, "TopCustomerStat");
    Fields f;
    f.customerName = r.text("customer_name", QString());
    f.photoUrl = r.optText("photo_url");
    f.isOffline = r.boolean("is_offline", false);
    f.totalPurchases = r.number("total_purchases", Decimal());
    f.ordersCount = r.truncatedInteger("orders_count", 0);
    // Checked, not kept.
    r.optText("customer_id");
    r.optText("offline_customer_id");
    return TopCustomerStat(std::move(f));
}

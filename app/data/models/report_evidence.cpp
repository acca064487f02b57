/*
 * Collects the evidence that was given into one JSON object, or gives none when there is nothing
 * to put in it.
 */
#include "data/models/report_evidence.h"

#include "data/models/json_reader.h"

#include <QJsonArray>

std::optional<QJsonObject> ReportEvidence::snapshot() const
{
    QJsonObject snapshot;
    if (!productIds.isEmpty())
        snapshot.insert(QStringLiteral("product_ids"), QJsonArray::fromStringList(productIds));
    const auto text = [&snapshot](const char *key, const std::optional<QString> &value) {
        // Tests only whether a value is set, so a set but empty text is still written and keeps
        // the snapshot from being none.
        if (value)
            snapshot.insert(QLatin1String(key), *value);
    };
    text("impersonated_shop_id", impersonatedShopId);
    text("impersonated_shop_name", impersonatedShopName);
    text("impersonated_shop_code", impersonatedShopCode);
    if (orderTotal)
        snapshot.insert(QStringLiteral("order_total"), JsonReader::toJson(*orderTotal));
    text("customer_name", customerName);
    if (snapshot.isEmpty())
        return std::nullopt;
    return snapshot;
}

#pragma once
// Product rows and decimals as the line tests write them: a product as the shop and the catalogue
// read it, and a decimal from its text.
#include "core/utils/decimal.h"
#include "data/models/product_model.h"

#include <QJsonObject>
#include <QString>

namespace testsupport {

inline Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

// `extra` adds or replaces columns.
inline ProductModel productRow(const QString &id, const QString &unit, double price, double stock,
                               const QJsonObject &extra = {})
{
    QJsonObject row{{"id", id},
                    {"shop_id", "shop-a"},
                    {"name_ar", id + "-ar"},
                    {"name_fr", id},
                    {"price", price},
                    {"unit_type", unit},
                    {"stock", stock},
                    {"created_at", "2026-01-05T08:00:00Z"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return ProductModel::fromMap(row);
}

} // namespace testsupport

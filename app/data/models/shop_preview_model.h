#pragma once

#include "core/utils/decimal.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

// What a customer sees of a shop before joining it by its code ("get_shop_preview").
class ShopPreviewModel
{
public:
    struct Fields
    {
        QString id;
        QString shopName;
        std::optional<QString> photoUrl;
        bool isOpen = false;
        std::optional<QString> phone;
        int customerCount = 0;
        // Average stars, 0 to 5.
        Decimal rating;
        int ratingCount = 0;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    ShopPreviewModel() = default;
    explicit ShopPreviewModel(Fields fields) : m(std::move(fields)) {}
    static ShopPreviewModel fromMap(const QJsonObject &row);

    const QString &id() const { return m.id; }
    const QString &shopName() const { return m.shopName; }
    const std::optional<QString> &photoUrl() const { return m.photoUrl; }
    bool isOpen() const { return m.isOpen; }
    const std::optional<QString> &phone() const { return m.phone; }
    int customerCount() const { return m.customerCount; }
    Decimal rating() const { return m.rating; }
    int ratingCount() const { return m.ratingCount; }
    const Fields &fields() const { return m; }

    friend bool operator==(const ShopPreviewModel &, const ShopPreviewModel &) = default;

private:
    Fields m;
};

Q_DECLARE_METATYPE(ShopPreviewModel)

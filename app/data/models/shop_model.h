#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// A row of "shops", optionally with its owner's "users" row nested under "users".
class ShopModel
{
public:
    struct Fields
    {
        QString id;
        QString shopName;
        QString shopType;
        std::optional<QString> photoUrl;
        QString inviteCode;
        bool isOpen = false;
        QDateTime createdAt;
        std::optional<QString> ownerName;
        std::optional<QString> ownerPhone;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    ShopModel() = default;
    explicit ShopModel(Fields fields) : m(std::move(fields)) {}
    static ShopModel fromMap(const QJsonObject &row);

    const QString &id() const { return m.id; }
    const QString &shopName() const { return m.shopName; }
    const QString &shopType() const { return m.shopType; }
    const std::optional<QString> &photoUrl() const { return m.photoUrl; }
    const QString &inviteCode() const { return m.inviteCode; }
    bool isOpen() const { return m.isOpen; }
    const QDateTime &createdAt() const { return m.createdAt; }
    const std::optional<QString> &ownerName() const { return m.ownerName; }
    const std::optional<QString> &ownerPhone() const { return m.ownerPhone; }
    const Fields &fields() const { return m; }

    ShopModel copyWith(bool isOpen) const;

    friend bool operator==(const ShopModel &, const ShopModel &) = default;

private:
    Fields m;
};

#pragma once

#include "data/models/shop_preview_model.h"
#include "data/models/user_role.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

// The arguments of the routes that take more than a model record, each built whole by whoever
// opens the route and read back whole by its screen (a missing argument reads as the defaults).
// `fromData` reads one from a notification's data, which comes from another user: none when a
// key has another JSON type than the argument's, or a required key is missing; other keys are
// ignored.

// "/auth/register/profile": the role chosen on the step before.
struct RegisterProfileArgs
{
    UserRole role = UserRole::Customer;

    static std::optional<RegisterProfileArgs> fromData(const QJsonObject &data);
    friend bool operator==(const RegisterProfileArgs &, const RegisterProfileArgs &) = default;
};

// "/auth/email": why the address is asked ("verify", "change"; empty for "onboarding") and the
// owner PIN a shop confirmed a change with.
struct EmailVerifyArgs
{
    QString purpose;
    std::optional<QString> ownerPin;

    static std::optional<EmailVerifyArgs> fromData(const QJsonObject &data);
    friend bool operator==(const EmailVerifyArgs &, const EmailVerifyArgs &) = default;
};

// "/shop/orders" and "/customer/orders": the history tab rather than the current orders, and an
// order to open once the screen is shown.
struct OrdersArgs
{
    bool openHistory = false;
    std::optional<QString> highlightOrderId;

    static std::optional<OrdersArgs> fromData(const QJsonObject &data);
    friend bool operator==(const OrdersArgs &, const OrdersArgs &) = default;
};

// "/shop/messages/chat": the customer talked to (required) and the name shown for them.
struct ShopChatArgs
{
    QString customerId;
    QString customerName;

    static std::optional<ShopChatArgs> fromData(const QJsonObject &data);
    friend bool operator==(const ShopChatArgs &, const ShopChatArgs &) = default;
};

// "/customer/messages/chat": the shop talked to (required) and its name.
struct CustomerChatArgs
{
    QString shopId;
    QString shopName;

    static std::optional<CustomerChatArgs> fromData(const QJsonObject &data);
    friend bool operator==(const CustomerChatArgs &, const CustomerChatArgs &) = default;
};

// "/shop/debts": the tab shown first.
struct DebtsArgs
{
    enum class Tab { Outstanding, Settled, Pending };
    Tab tab = Tab::Outstanding;

    static std::optional<DebtsArgs> fromData(const QJsonObject &data);
    friend bool operator==(const DebtsArgs &, const DebtsArgs &) = default;
};

// "/customer/join/preview": the invitation code, the shop's preview read for it (both required)
// and whether the code was scanned.
struct JoinPreviewArgs
{
    QString code;
    ShopPreviewModel preview;
    bool isQr = false;

    static std::optional<JoinPreviewArgs> fromData(const QJsonObject &data);
    friend bool operator==(const JoinPreviewArgs &, const JoinPreviewArgs &) = default;
};

Q_DECLARE_METATYPE(RegisterProfileArgs)
Q_DECLARE_METATYPE(EmailVerifyArgs)
Q_DECLARE_METATYPE(OrdersArgs)
Q_DECLARE_METATYPE(ShopChatArgs)
Q_DECLARE_METATYPE(CustomerChatArgs)
Q_DECLARE_METATYPE(DebtsArgs)
Q_DECLARE_METATYPE(JoinPreviewArgs)

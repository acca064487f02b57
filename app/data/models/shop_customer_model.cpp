#include "data/models/shop_customer_model.h"

#include "core/utils/decimal.h"
#include "data/models/expiry_rule.h"
#include "data/models/json_reader.h"

#include <algorithm>

Decimal creditRoom(Decimal limit, Decimal owed)
{
    if (!(limit > Decimal()))
        return Decimal();
    return std::clamp(limit - owed, Decimal(), limit);
}

ShopCustomerModel ShopCustomerModel::fromMap(const QJsonObject &row)
{
    const JsonReader r(row, "ShopCustomerModel");
    Fields f;
    f.id = r.text("id");
    f.shopId = r.text("shop_id");
    f.customerId = r.text("customer_id");
    f.joinedVia = r.text("joined_via");
    f.joinedAt = r.timestamp("joined_at");
    f.isActive = r.boolean("is_active", true);
    f.creditEnabled = r.boolean("credit_enabled", false);
    f.creditLimit = r.number("credit_limit", Decimal());
    f.creditExpiry = r.optTimestamp("credit_expiry");
    f.name = r.optText("name");
    f.phone = r.optText("phone");
    f.photoUrl = r.optText("photo_url");
    f.shopName = r.optText("shop_name");
    f.orderCount = r.optInteger("order_count");
    f.debtBalance = r.optNumber("debt_balance");
    f.hasDebtHistory = r.boolean("has_debt_history", false);
    f.lastSeen = r.optTimestamp("last_seen");
    f.settledAmount = r.number("settled_amount", Decimal());
    return ShopCustomerModel(std::move(f));
}

Decimal ShopCustomerModel::creditRemaining() const
{
    return creditRoom(m.creditLimit, m.debtBalance.value_or(Decimal()));
}

bool ShopCustomerModel::creditExpired(const QDateTime &now) const
{
    return m.creditExpiry && ExpiryRule::creditBookExpired(m.creditExpiry->date(), now);
}

bool ShopCustomerModel::isOnline(const QDateTime &now) const
{
    // A stamp ahead of the device clock counts as online.
    return m.lastSeen && m.lastSeen->msecsTo(now) < onlineWindowSecs * 1000;
}

ShopCustomerModel ShopCustomerModel::withBalance(Decimal balance) const
{
    Fields f = m;
    f.debtBalance = balance;
    return ShopCustomerModel(std::move(f));
}

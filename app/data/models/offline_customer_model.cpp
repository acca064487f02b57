/*
 * Reads an offline customer's row and derives the credit answers from it. The row supplies the
 * limit and expiry, while balance, debt history and settled amount keep their defaults until
 * copyWith puts them in, so creditRemaining is meaningful only after that step.
 */
#include "data/models/offline_customer_model.h"

#include "data/models/expiry_rule.h"
#include "data/models/json_reader.h"
#include "data/models/shop_customer_model.h"

OfflineCustomerModel OfflineCustomerModel::fromMap(const QJsonObject &row)
{
    const JsonReader r(row, "OfflineCustomerModel");
    Fields f;
    f.id = r.text("id");
    f.shopId = r.text("shop_id");
    f.name = r.text("name");
    f.phone = r.optText("phone");
    // Credit counts as enabled when the row does not say.
    f.creditEnabled = r.boolean("credit_enabled", true);
    f.creditLimit = r.number("credit_limit", Decimal());
    f.creditExpiry = r.optTimestamp("credit_expiry");
    f.createdAt = r.timestamp("created_at");
    return OfflineCustomerModel(std::move(f));
}

OfflineCustomerModel OfflineCustomerModel::copyWith(std::optional<Decimal> balance,
                                                    std::optional<bool> hasDebtHistory,
                                                    std::optional<Decimal> settledAmount) const
{
    Fields f = m;
    // An absent argument keeps the old figure, while a present zero overwrites it, so a settled
    // balance can be stored as 0.
    if (balance)
        f.balance = *balance;
    if (hasDebtHistory)
        f.hasDebtHistory = *hasDebtHistory;
    if (settledAmount)
        f.settledAmount = *settledAmount;
    return OfflineCustomerModel(std::move(f));
}

Decimal OfflineCustomerModel::creditRemaining() const
{
    return creditRoom(m.creditLimit, m.balance);
}

bool OfflineCustomerModel::creditExpired(const QDateTime &now) const
{
    // A customer without an expiry never expires; otherwise only the calendar date is passed on
    // and the time of day is dropped.
    return m.creditExpiry && ExpiryRule::creditBookExpired(m.creditExpiry->date(), now);
}

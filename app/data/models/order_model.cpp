/*
 * Reads an order with its embedded lines and answers questions about its state, its money and the
 * customer name to show. The status is stored as the backend's text and parsed again on each
 * question, so the text stays the single source and an unrecognised status survives unchanged. The
 * copyWith methods return a new order and leave this one as it was.
 */
#include "data/models/order_model.h"

#include "data/models/json_reader.h"
#include "l10n/texts_common.h"

#include <algorithm>

OrderModel OrderModel::fromMap(const QJsonObject &row)
{
    const JsonReader r(row, "OrderModel");
    Fields f;
    f.id = r.text("id");
    f.shopId = r.text("shop_id");
    // A missing customer becomes an empty id, which displayCustomerName takes as the sign of an
    // order without an account.
    f.customerId = r.text("customer_id", QString());
    f.offlineCustomerId = r.optText("offline_customer_id");
    f.status = r.text("status");
    f.total = r.number("total");
    f.note = r.optText("note");
    f.isPaid = r.boolean("is_paid", false);
    f.isCredit = r.boolean("is_credit", false);
    f.isManual = r.boolean("is_manual", false);
    f.creditAmount = r.number("credit_amount", Decimal());
    f.awaitingProof = r.boolean("awaiting_proof", false);
    f.prepDeadline = r.optTimestamp("prep_deadline");
    f.cancelReason = r.optText("cancel_reason");
    f.cancelNote = r.optText("cancel_note");
    f.createdAt = r.timestamp("created_at");
    f.customerName = r.optText("customer_name");
    f.customerPhone = r.optText("customer_phone");
    f.customerPhotoUrl = r.optText("customer_photo_url");
    f.shopName = r.optText("shop_name");
    const QJsonArray items = r.optArray("order_items");
    f.orderItems.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonValue item = items.at(i);
        // A bad entry is reported with its zero-based index, so the third one is named
        // order_items[2].
        if (!item.isObject())
            r.fail(QStringLiteral("order_items[%1]").arg(i), QStringLiteral("expected a map"));
        f.orderItems.append(OrderItemModel::fromMap(item.toObject()));
    }
    // Checked, not kept.
    r.timestamp("updated_at");
    return OrderModel(std::move(f));
}

bool OrderModel::isPending() const
{
    return orderStatus() == OrderStatus::Pending;
}

bool OrderModel::isAccepted() const
{
    return orderStatus() == OrderStatus::Accepted;
}

bool OrderModel::isReady() const
{
    return orderStatus() == OrderStatus::Ready;
}

bool OrderModel::isCompleted() const
{
    return orderStatus() == OrderStatus::Completed;
}

bool OrderModel::isCancelled() const
{
    return orderStatus() == OrderStatus::Cancelled;
}

bool OrderModel::isWithdrawn() const
{
    return orderStatus() == OrderStatus::Withdrawn;
}

bool OrderModel::isHistory() const
{
    // An order with an unrecognised status is not history, as it matches none of the three.
    return isCompleted() || isCancelled() || isWithdrawn();
}

// The result lies between zero and the total when the total is not negative. With a total of 100,
// a credit of 30 gives 70, a credit of 120 gives 0, and a credit of -10 gives 100 rather than 110.
// A total of -5 gives 0.
Decimal OrderModel::paidAmount() const
{
    // min then max rather than std::clamp: a negative total must not make the bounds cross.
    return std::max(Decimal(), std::min(m.total - m.creditAmount, m.total));
}

Decimal OrderModel::cashPart() const
{
    return paidAmount();
}

std::optional<QString> OrderModel::displayCustomerName() const
{
    // With an account the note is never used as a name, even when customerName is absent.
    if (!m.customerId.isEmpty())
        return m.customerName;
    if (!m.note)
        return std::nullopt;
    // Without an account the trimmed note serves as the name, so " Table 4 " shows as "Table 4". A
    // blank note or exactly "POS" gives no name; the comparison is case-sensitive, so "pos" would
    // be shown.
    const QString name = m.note->trimmed();
    if (name.isEmpty() || name == QLatin1String("POS"))
        return std::nullopt;
    return name;
}

OrderModel OrderModel::copyWith(const QString &status) const
{
    Fields f = m;
    // The text is taken without checking; one outside the known names makes orderStatus() return
    // Unknown.
    f.status = status;
    return OrderModel(std::move(f));
}

OrderModel OrderModel::copyWith(OrderStatus status) const
{
    // Passing Unknown stores an empty text, because that value has no backend spelling.
    return copyWith(orderStatusName(status));
}

QString OrderModel::statusLabel(const QString &status, bool isCredit, bool arabic)
{
    switch (parseOrderStatus(status)) {
    case OrderStatus::Pending:
        return Texts::statusPending.pick(arabic);
    case OrderStatus::Accepted:
        // The only label that depends on isCredit.
        return (isCredit ? Texts::statusAcceptedOnCredit : Texts::statusAccepted).pick(arabic);
    case OrderStatus::Preparing:
        return Texts::statusPreparing.pick(arabic);
    case OrderStatus::Ready:
        return Texts::statusReady.pick(arabic);
    case OrderStatus::Completed:
        return Texts::statusCompleted.pick(arabic);
    case OrderStatus::Cancelled:
        return Texts::statusCancelled.pick(arabic);
    case OrderStatus::Withdrawn:
        return Texts::statusWithdrawn.pick(arabic);
    // Leaves the switch so that the raw text is returned below. Having no default case lets the
    // compiler warn when a new status lacks a label.
    case OrderStatus::Unknown:
        break;
    }
    return status;
}

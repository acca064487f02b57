/*
 * Reads a transfer proof from its JSON row and answers simple questions about its kind and status,
 * comparing enum values rather than raw texts.
 */
#include "data/models/payment_proof_model.h"

#include "data/models/json_reader.h"

PaymentProofModel PaymentProofModel::fromMap(const QJsonObject &row)
{
    const JsonReader r(row, "PaymentProofModel");
    Fields f;
    f.id = r.text("id");
    f.shopId = r.text("shop_id");
    f.customerId = r.text("customer_id");
    // Optional, so a proof can be read without an order to point to.
    f.orderId = r.optText("order_id");
    f.type = r.text("type");
    f.bank = r.text("bank");
    f.bankPhone = r.text("bank_phone");
    f.imageUrl = r.text("image_url");
    f.amount = r.number("amount");
    f.status = r.text("status");
    f.rejectReason = r.optText("reject_reason");
    f.createdAt = r.timestamp("created_at");
    f.customerName = r.optText("customer_name");
    f.customerPhotoUrl = r.optText("customer_photo_url");
    f.shopName = r.optText("shop_name");
    return PaymentProofModel(std::move(f));
}

bool PaymentProofModel::isOrder() const
{
    // False for a debt and for an unrecognised type alike.
    return kind() == PaymentKind::Order;
}

bool PaymentProofModel::isPending() const
{
    return proofStatus() == ProofStatus::Pending;
}

bool PaymentProofModel::isRejected() const
{
    // Not the opposite of isPending: a confirmed or unrecognised proof answers false to both.
    return proofStatus() == ProofStatus::Rejected;
}

/*
 * Builds the payment form's request and turns it into a map of named values. Two factories fill a
 * request from a debt or from an existing proof, toVariant() wraps it for the route, and a
 * converter registered at load lets such a QVariant be read through toMap(). Optional keys are
 * left out when they have nothing to say, so a reader must test for a key's presence.
 */
#include "data/models/payment_request.h"

#include "data/models/payment_proof_model.h"

namespace {

void putRequestText(QVariantMap &map, const char *key, const std::optional<QString> &value)
{
    if (value)
        map.insert(QLatin1String(key), *value);
}

// Registered once, when the library loads, so any QVariant holding a request reads as a map.
const bool kPaymentRequestConverts =
    QMetaType::registerConverter<PaymentRequest, QVariantMap>(&PaymentRequest::toMap);

} // namespace

PaymentRequest PaymentRequest::debtRepayment(const QString &shopId, const QString &shopName, Decimal amount)
{
    PaymentRequest request;
    request.kind = PaymentKind::Debt;
    request.shopId = shopId;
    request.shopName = shopName;
    request.amount = amount;
    return request;
}

// Setting proofId is what makes isCorrection() true. bank, bankPhone and imageUrl are set even
// when the proof's text is empty, so toMap() then writes them as empty texts.
PaymentRequest PaymentRequest::correction(const PaymentProofModel &proof)
{
    PaymentRequest request;
    request.kind = proof.kind();
    request.shopId = proof.shopId();
    request.orderId = proof.orderId();
    request.amount = proof.amount();
    request.proofId = proof.id();
    request.bank = proof.bank();
    request.bankPhone = proof.bankPhone();
    request.imageUrl = proof.imageUrl();
    return request;
}

QVariantMap PaymentRequest::toMap() const
{
    // Names the constant whose initialiser registers the converter; its value has no part in the
    // map.
    Q_UNUSED(kPaymentRequestConverts);
    QVariantMap map{{QStringLiteral("type"), paymentKindName(kind)},
                    {QStringLiteral("shopId"), shopId},
                    {QStringLiteral("amount"), amount.toDouble()}};
    putRequestText(map, "shopName", shopName);
    // A correction names its proof's order, none for a repayment.
    if (orderId || isCorrection())
        map.insert(QStringLiteral("orderId"), orderId ? QVariant(*orderId) : QVariant());
    // A correction of an order gets neither credit key, whatever the two fields hold.
    if (isOrder() && !isCorrection()) {
        map.insert(QStringLiteral("creditAvailable"), creditAvailable);
        map.insert(QStringLiteral("creditRemaining"), creditRemaining.toDouble());
    }
    if (creditHeld > Decimal())
        map.insert(QStringLiteral("creditHeld"), creditHeld.toDouble());
    if (draft)
        map.insert(QStringLiteral("draft"), true);
    if (editing)
        map.insert(QStringLiteral("editing"), true);
    putRequestText(map, "proofId", proofId);
    putRequestText(map, "bank", bank);
    putRequestText(map, "bankPhone", bankPhone);
    putRequestText(map, "imageUrl", imageUrl);
    if (payDebtFirst)
        map.insert(QStringLiteral("warning"), QStringLiteral("pay_debt_first"));
    return map;
}

QVariant PaymentRequest::toVariant() const
{
    return QVariant::fromValue(*this);
}

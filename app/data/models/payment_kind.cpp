/*
 * Translates payment kinds and proof statuses between backend text and enums, one pair of
 * functions for each. Known values survive a round trip, but Unknown turns into an empty text, so
 * the original wording must be kept elsewhere if it is needed.
 */
#include "data/models/payment_kind.h"

PaymentKind parsePaymentKind(const QString &text)
{
    // Comparison is case-sensitive and untrimmed: "Order" ends up as Unknown.
    if (text == QLatin1String("order"))
        return PaymentKind::Order;
    if (text == QLatin1String("debt"))
        return PaymentKind::Debt;
    return PaymentKind::Unknown;
}

QString paymentKindName(PaymentKind kind)
{
    switch (kind) {
    case PaymentKind::Order:
        return QStringLiteral("order");
    case PaymentKind::Debt:
        return QStringLiteral("debt");
    // Listed instead of using a default, so the compiler can point out a kind added later without
    // a spelling.
    case PaymentKind::Unknown:
        break;
    }
    return QString();
}

ProofStatus parseProofStatus(const QString &text)
{
    if (text == QLatin1String("pending"))
        return ProofStatus::Pending;
    if (text == QLatin1String("confirmed"))
        return ProofStatus::Confirmed;
    if (text == QLatin1String("rejected"))
        return ProofStatus::Rejected;
    // An unrecognised status is kept apart from Pending, so it is not mistaken for a proof still
    // waiting.
    return ProofStatus::Unknown;
}

QString proofStatusName(ProofStatus status)
{
    switch (status) {
    case ProofStatus::Pending:
        return QStringLiteral("pending");
    case ProofStatus::Confirmed:
        return QStringLiteral("confirmed");
    case ProofStatus::Rejected:
        return QStringLiteral("rejected");
    case ProofStatus::Unknown:
        break;
    }
    return {};
}

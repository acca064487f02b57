#pragma once

#include <QString>

// What a transfer pays ("payment_proofs.type"): an order, or a debt repayment. Unknown is any
// other text, which the app treats as a repayment, as it always has.
enum class PaymentKind { Order, Debt, Unknown };

PaymentKind parsePaymentKind(const QString &text);
// The backend's spelling; empty for Unknown.
QString paymentKindName(PaymentKind kind);

// Where a transfer proof stands ("payment_proofs.status").
enum class ProofStatus { Pending, Confirmed, Rejected, Unknown };

ProofStatus parseProofStatus(const QString &text);
// The backend's spelling; empty for Unknown.
QString proofStatusName(ProofStatus status);

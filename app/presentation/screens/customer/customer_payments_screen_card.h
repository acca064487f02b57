#pragma once

#include "data/models/payment_proof_model.h"

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

// One payment proof on the customer's payments screen: shop and status pill, kind and amount,
// the shop's refusal reason, and "Modifier" while it is pending and may still change (an order's
// receipt stays as the shop saw it once the order reached the shop).
class CustomerPaymentCard : public QFrame
{
    Q_OBJECT
public:
    CustomerPaymentCard(PaymentProofModel proof, bool modifiable, QWidget *parent = nullptr);

    const PaymentProofModel &proof() const { return m_proof; }
    QLabel *statusBadge() const { return m_badge; }
    QLabel *reasonLabel() const { return m_reason; }
    QPushButton *modifyButton() const { return m_modify; }

signals:
    void modifyRequested();

private:
    static QString _statusLabel(ProofStatus status, bool arabic);
    static QColor _statusColor(ProofStatus status);

    PaymentProofModel m_proof;
    QLabel *m_badge;
    QLabel *m_reason = nullptr;
    QPushButton *m_modify = nullptr;
};

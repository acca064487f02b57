#pragma once

#include "data/models/payment_proof_model.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>

class ZoomablePicture;
class QLabel;
class QPushButton;
class ShopController;

// A pending repayment proof on the debts screen: who and how much, the bank line, the receipt
// (a tap zooms it) and the two decisions, both disabled while one runs. Built when its row comes
// into view, it is given the screen's controller for the decisions.
class RepaymentCard : public QFrame
{
    Q_OBJECT
public:
    RepaymentCard(PaymentProofModel proof, const QString &name, ShopController *controller,
                  QWidget *parent = nullptr);

    const PaymentProofModel &proof() const { return m_proof; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *amountLabel() const { return m_amount; }
    QLabel *bankLabel() const { return m_bank; }
    ZoomablePicture *photo() const { return m_photo; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *rejectButton() const { return m_reject; }

private:
    QCoro::Task<> _confirm();
    QCoro::Task<> _reject();

    void setDeciding(bool deciding);

    PaymentProofModel m_proof;
    QPointer<ShopController> m_controller;
    bool m_deciding = false;
    QLabel *m_name;
    QLabel *m_amount;
    QLabel *m_bank;
    ZoomablePicture *m_photo;
    QPushButton *m_reject;
    QPushButton *m_confirm;
};

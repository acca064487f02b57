#pragma once

#include "data/models/payment_proof_model.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>

#include <memory>

class Session;

class AppButton;
class AppLocalizations;
class BusyIds;
class ZoomablePicture;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ShopController;

// One repayment proof of the payments screen: customer, amount and status, the bank paid, the
// receipt photo (a tap zooms it), the refusal reason, and for a pending proof the report, refuse
// and confirm actions. `busy` is shared by the screen's cards: one decision at a time per proof, and
// a card drawn again while its proof's decision runs follows it. Built when its row comes into
// view, it is given the screen's controller for its decisions.
class ShopPaymentCard : public QFrame
{
    Q_OBJECT
public:
    ShopPaymentCard(PaymentProofModel proof, std::shared_ptr<BusyIds> busy, Session &session,
                    QWidget *parent = nullptr);

    static QColor statusColor(ProofStatus status);
    static QString statusLabel(ProofStatus status);

    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *rejectButton() const { return m_reject; }
    QPushButton *reportButton() const { return m_flag; }
    QLabel *reasonLabel() const { return m_reason; }
    ZoomablePicture *photo() const { return m_photo; }

    // The one way tests reach the private parts below; defined by the tests that need it.
    struct ForTests;

private:
    QCoro::Task<> _confirm();
    // Opens the refusal dialog; its text goes as typed, none when empty.
    QCoro::Task<> _rejectDialog();
    QCoro::Task<> _report();

    QHBoxLayout *buildHead(const AppLocalizations &l);
    QHBoxLayout *buildBank();
    void buildPendingActions(QVBoxLayout *column, const AppLocalizations &l);
    void setBusy(bool busy);

    PaymentProofModel m_proof;
    std::shared_ptr<BusyIds> m_busy;
    QPointer<Session> m_session;
    QPointer<ShopController> m_controller;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_reject = nullptr;
    QPushButton *m_flag = nullptr;
    QLabel *m_reason = nullptr;
    ZoomablePicture *m_photo = nullptr;
};

#pragma once

#include "data/models/payment_proof_model.h"
#include "data/models/payment_request.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class CustomerController;
class QPushButton;
class Session;
namespace kit {
class LazyList;
}

// "/customer/payments": every payment proof the customer sent, filtered by status, with the
// shop's refusal reason; a pending proof can be corrected through the payment form while it may
// still change. The list
// follows the controller's, so a shop's decision shows as soon as it is reloaded.
class CustomerPaymentsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerPaymentsScreen(Session &session, QWidget *parent = nullptr);

    static const QStringList &filterKeys();
    QString filter() const { return m_filter; }
    void setFilter(const QString &key);
    const QList<PaymentProofModel> &shown() const { return m_shown; }
    QPushButton *chip(const QString &key) const;
    kit::LazyList *list() const { return m_list; }

private:
    // What the payment form is opened with for a proof.
    static PaymentRequest _modifyArguments(const PaymentProofModel &proof);

    void rebuild();
    bool modifiable(const PaymentProofModel &proof) const;

    QPointer<CustomerController> m_controller;
    QString m_filter = QStringLiteral("all");
    QList<PaymentProofModel> m_shown;
    QList<QPushButton *> m_chips;
    kit::LazyList *m_list;
};

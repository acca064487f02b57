#pragma once

#include "data/repositories/accounts_repository.h"
#include "data/repositories/credit_books_repository.h"
#include "presentation/controllers/common/owned_repository.h"
#include "presentation/controllers/customer/customer_area.h"

#include "core/utils/decimal.h"
#include "data/models/debt_model.h"
#include "data/models/debt_request_model.h"
#include "data/models/payment_kind.h"
#include "data/models/payment_proof_model.h"

#include <QList>
#include <QMap>
#include <QUuid>

// The customer's debts (and with them the memberships' balances), the shops' debt requests, and
// the customer's payment proofs.
class CustomerDebts : public CustomerArea
{
public:
    CustomerDebts(CustomerContext &context, QObject *parent);

    kit::Rx<QList<DebtModel>> debts;
    kit::Rx<QList<DebtRequestModel>> debtRequests;
    kit::Rx<QList<PaymentProofModel>> myPayments;

    // The debts, then the memberships with their balances, the debt requests and the credit requests.
    QCoro::Task<> loadAllDebts();
    QCoro::Task<> loadDebtRequests();
    QCoro::Task<> respondDebtRequest(DebtRequestModel request, bool approve);
    QCoro::Task<Decimal> getDebtBalance(QString shopId);
    // Whether the customer may leave the shop: nothing owed, by the balance read fresh from the
    // backend (a list loaded earlier may be stale). A failed read throws.
    QCoro::Task<bool> mayLeave(QString shopId);
    QCoro::Task<> loadMyPayments();
    // With the form's request key (see RequestKey), a repeat answers the first proof.
    QCoro::Task<> submitPaymentProof(QString bank, QString bankPhone, std::optional<QString> orderId,
                                     QString file, QString shopId, Decimal amount, PaymentKind type,
                                     QUuid requestKey = {});
    QCoro::Task<> updatePendingPayment(QString bank, QString bankPhone, std::optional<QString> file,
                                       QString proofId, Decimal amount);
    QCoro::Task<> cancelPaymentProof(QString proofId);
    // Bank key -> account number; empty when the shop has none. Throws when they cannot be read.
    QCoro::Task<QMap<QString, QString>> shopBankNumbers(QString shopId);

    QPointer<supabase::RealtimeChannel> m_paymentsChannel;
    QPointer<supabase::RealtimeChannel> m_debtsChannel;
    QPointer<supabase::RealtimeChannel> m_debtRequestsChannel;

private:
    // Built once over the controller's client.
    OwnedRepository<CreditBooksRepository> m_booksRepo;
    OwnedRepository<AccountsRepository> m_accountsRepo;
};

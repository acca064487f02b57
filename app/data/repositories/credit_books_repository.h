#pragma once

#include "data/models/book_event_model.h"
#include "data/models/credit_offer_model.h"
#include "data/models/credit_request_model.h"
#include "data/models/debt_model.h"
#include "data/models/debt_request_model.h"
#include "data/models/ledger_balance.h"
#include "data/models/order_model.h"
#include "data/models/payment_kind.h"
#include "data/models/payment_proof_model.h"
#include "data/repositories/live_table.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace supabase {
class Client;
struct PostgresChangePayload;
} // namespace supabase

// What a live change of the shop's debt entries says: whose book moved.
struct DebtChange
{
    QString customerId;
};

// The customer's pending credit requests, by kind.
struct PendingCreditRequests
{
    // Shops asked to open a book.
    QStringList opening;
    // Shops asked to close one.
    QStringList closing;
    // Shop id -> that shop's pending offer (the row read last wins).
    QMap<QString, CreditOfferModel> offers;
};

// What a customer files as a payment proof; the receipt is uploaded already.
struct PaymentProofSubmission
{
    QString shopId;
    std::optional<QString> orderId;
    PaymentKind type = PaymentKind::Unknown;
    QString bank;
    QString bankPhone;
    QString imageUrl;
    Decimal amount;
    QUuid requestKey;
};

// App customers' credit books: debts, debt and credit requests, the shop's log of a customer,
// settling, the credit terms and the payment proofs customers submit.
class CreditBooksRepository
{
public:
    explicit CreditBooksRepository(supabase::Client &client);

    // The shop's side.
    // The shop's pending credit requests, newest first, each with its customer's name and photo.
    QCoro::Task<QList<CreditRequestModel>> shopPendingCreditRequests(QString shopId);
    QCoro::Task<> approveCreditRequest(QString requestId, Decimal limit, std::optional<QDate> expiry);
    QCoro::Task<> rejectCreditRequest(QString requestId);
    // Decides the customer's pending closing requests, stamped `resolvedAt`.
    QCoro::Task<> resolveCloseRequest(QString shopId, QString customerId, bool approve, QDateTime resolvedAt);
    QCoro::Task<> disableCredit(QString customerId);
    // Opens the customer's book with these terms.
    QCoro::Task<> setCreditTerms(QString shopId, QString customerId, Decimal limit,
                                 std::optional<QDate> expiry);
    QCoro::Task<> logCustomerEvent(QString shopId, QString customerId, QString type,
                                   std::optional<QString> description);
    // Asks the customer to accept a debt.
    QCoro::Task<> requestDebt(QString shopId, QString customerId, Decimal amount,
                              std::optional<QString> description);
    // Answers the amount deducted from the debt (0 when the answer is not a number).
    QCoro::Task<Decimal> settleDebt(QString customerId, Decimal amount, std::optional<QString> description,
                                    QUuid requestKey);
    // The customer's rows in the shop, newest first.
    QCoro::Task<QList<DebtModel>> customerDebts(QString shopId, QString customerId);
    QCoro::Task<QList<PaymentProofModel>> customerPayments(QString shopId, QString customerId);
    QCoro::Task<QList<BookEventModel>> customerLogs(QString shopId, QString customerId);
    // With their items. Reads the orders table directly until the orders repository offers it.
    QCoro::Task<QList<OrderModel>> customerOrders(QString shopId, QString customerId);
    // Per customer (app clients', offline customers'), the shop's entries from `start` to `end`,
    // both included, summed by the backend.
    struct PeriodSums
    {
        QHash<QString, LedgerBalance> clients;
        QHash<QString, LedgerBalance> offline;
    };
    QCoro::Task<PeriodSums> debtPeriodSums(QString shopId, QDateTime start, QDateTime end);

    // The customer's side; lists newest first, each row with its shop's name.
    QCoro::Task<QList<DebtModel>> myDebts(QString customerId);
    QCoro::Task<QList<DebtRequestModel>> myPendingDebtRequests(QString customerId);
    QCoro::Task<PendingCreditRequests> myPendingCreditRequests(QString customerId);
    // The request's shop id as the procedure answered it; none when it answered something else.
    QCoro::Task<std::optional<QString>> respondDebtRequest(QString requestId, bool approve);
    // The sum of the customer's entries in the shop.
    QCoro::Task<Decimal> debtBalance(QString shopId, QString customerId);
    QCoro::Task<QList<PaymentProofModel>> myPayments(QString customerId);
    QCoro::Task<> submitPaymentProof(PaymentProofSubmission proof);
    // A proof the shop decided meanwhile is not changed: "already_resolved" is thrown.
    QCoro::Task<> updatePendingProof(QString customerId, QString proofId, QString bank, QString bankPhone,
                                     Decimal amount, std::optional<QString> imageUrl);
    QCoro::Task<> cancelPendingProof(QString customerId, QString proofId);

    // What the live lists follow.
    static LiveTable shopCreditRequestsFeed(const QString &shopId);
    // Every debt entry of the shop's app customers: repayments, reversals, accepted debts, sales.
    static LiveTable shopDebtsFeed(const QString &shopId);
    // A change delivered on shopDebtsFeed; none when the row does not name its customer.
    static std::optional<DebtChange> decodeDebtChange(const supabase::PostgresChangePayload &change);
    static LiveTable myDebtsFeed(const QString &customerId);
    static LiveTable myDebtRequestsFeed(const QString &customerId);
    static LiveTable myCreditRequestsFeed(const QString &customerId);
    static LiveTable myPaymentsFeed(const QString &customerId);

private:
    supabase::Client *m_client;
};

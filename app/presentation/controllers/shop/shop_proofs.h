#pragma once

#include "data/models/payment_proof_model.h"
#include "data/models/row_page.h"
#include "data/repositories/finance_repository.h"
#include "presentation/controllers/common/owned_repository.h"
#include "presentation/controllers/shop/area_channels.h"

#include "kit/latest_load.h"
#include "kit/rx.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ShopController;
struct ProofChange;
namespace supabase {
class Client;
}

// The payment proofs sent to the shop: those waiting for a decision, the repayments read a page at
// a time, and the decisions.
class ShopProofs : public QObject
{
    Q_OBJECT
public:
    explicit ShopProofs(ShopController &shop);

    // The proofs waiting for a decision, newest first, kept current by the live proofs.
    kit::Rx<QList<PaymentProofModel>> pendingPayments;
    // The payments screen's repayment proofs of its status (none: all), newest first, the pages read
    // so far (loadRepayments).
    kit::Rx<QList<PaymentProofModel>> repayments;

    QCoro::Task<> loadPendingPayments();
    // The first page of repayment proofs of `status` (none: all), replacing those held.
    QCoro::Task<> loadRepayments(std::optional<ProofStatus> status);
    QCoro::Task<> loadMoreRepayments();
    bool hasMoreRepayments() const { return m_repaymentsNext.has_value(); }

    QCoro::Task<> confirmPayment(PaymentProofModel proof);
    QCoro::Task<> rejectPayment(PaymentProofModel proof, std::optional<QString> reason = std::nullopt);
    // The proof that paid an order; none when there is none.
    QCoro::Task<std::optional<PaymentProofModel>> orderProof(QString orderId);

    // Every proof change is merged into the lists held.
    void openChannels(supabase::Client &client, const QString &shopId);
    void closeChannels() { m_channels.close("closing a shop channel"); }
    int channelCount(bool joinedOnly = false) const { return m_channels.count(joinedOnly); }

private:
    // A live change of a proof merged into the pending proofs and the repayments held.
    void mergeRepayment(const ProofChange &change);
    // Reads one proof again after the shop decided it and merges it into the lists held; never
    // fails.
    QCoro::Task<> reloadProof(QString proofId);
    // After the shop's decision stood: the proof read back, the client's balance, the customer told.
    QCoro::Task<> decided(PaymentProofModel proof, bool confirmed);
    void notifyPaymentResult(const PaymentProofModel &proof, bool confirmed);

    ShopController &m_shop;
    // Built once over the controller's client.
    OwnedRepository<FinanceRepository> m_financeRepo;
    kit::LatestLoad m_pendingLoad;
    kit::LatestLoad m_repaymentsLoad;
    std::optional<ProofStatus> m_repaymentsStatus = ProofStatus::Pending;
    std::optional<PageCursor> m_repaymentsNext;
    bool m_loadingMoreRepayments = false;
    std::function<void()> m_reloadPending;
    AreaChannels m_channels;
};

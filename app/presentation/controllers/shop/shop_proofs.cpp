// The payment proofs sent to the shop: the pending ones and the repayments' pages, kept current
// by the live proofs, and the shop's decisions on them.
#include "presentation/controllers/shop/shop_proofs.h"

#include "core/services/notification_catalogue.h"
#include "data/refusal.h"
#include "data/repositories/finance_repository.h"
#include "data/repositories/live_channel.h"
#include "presentation/controllers/common/role_controller_support.h"
#include "presentation/controllers/notifications/notification_controller.h"
#include "presentation/controllers/shop/page_rows.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/controllers/shop/shop_name.h"

#include "kit/guard.h"
#include "kit/spawn.h"

#include "supabase/errors.h"

#include <QScopeGuard>

#include <exception>

// Holds the proofs awaiting a decision and the pages of repayment proofs, and carries out the
// shop's confirm or reject. Full reads replace a list, and a ticket drops an answer that a newer
// read has overtaken. Live changes and proofs read back after a decision both pass through
// mergeRepayment, which puts the row into each list or takes it out by its kind and status. A
// decision is written first, then the proof is read back, the client's balance is refreshed and
// the customer is told.
ShopProofs::ShopProofs(ShopController &shop)
    : QObject(&shop), m_shop(shop), m_financeRepo(shop.backendOrNull())
{
    const kit::Guard self(this);
    m_reloadPending = roles::coalescedReload(
        [self]() -> QCoro::Task<> {
            // Whether the list is wanted is asked when the reload runs, not when it was requested,
            // so a list dropped in between costs no read.
            return self && self->m_shop.wants(ShopList::Proofs) ? self->loadPendingPayments()
                                                                : roles::nothing();
        },
        QStringLiteral("live proofs reload"));
}

void ShopProofs::openChannels(supabase::Client &client, const QString &shopId)
{
    // The channel callback holds this guard because a change may arrive after the area is
    // destroyed.
    const kit::Guard self(this);
    const LiveTable feed = FinanceRepository::proofsLive(shopId);
    m_channels.open(client,
                    {{feed.topic, [&client, feed, self] {
                          // A change that does not read says nothing to merge: the pending proofs are
                          // read again.
                          return openDecodedChannel<ProofChange>(
                              client, feed, &FinanceRepository::decodeProofChange,
                              [self](const std::optional<ProofChange> &change) {
                                  if (!self)
                                      return;
                                  // Comes before the change is looked at, so the counters also
                                  // hear of one that could not be decoded.
                                  self->m_shop.countersChanged();
                                  if (change)
                                      self->mergeRepayment(*change);
                                  else
                                      self->m_reloadPending();
                              });
                      }}});
}

QCoro::Task<> ShopProofs::loadPendingPayments()
{
    const QString shopId = m_shop.shopId();
    const quint64 ticket = m_pendingLoad.start();
    const kit::Guard self(this);
    QList<PaymentProofModel> list = co_await m_financeRepo()->pendingProofs(shopId);
    // When two loads overlap, only the one started last may fill the list, even if the older
    // answer arrives after it.
    if (self && self->m_pendingLoad.isLatest(ticket)) {
        // Marked only when the answer is kept. From here on mergeRepayment merges live changes
        // into the pending list instead of asking for another read.
        self->m_shop.markRead(ShopList::Proofs);
        self->pendingPayments = std::move(list);
    }
}

QCoro::Task<> ShopProofs::loadRepayments(std::optional<ProofStatus> status)
{
    const QString shopId = m_shop.shopId();
    // The new ticket also outdates a further page still on its way, so rows of the former status
    // are not added to the new list.
    const quint64 ticket = m_repaymentsLoad.start();
    // Stored before the wait: live changes are filtered by the new status at once, while the
    // former rows are still held.
    m_repaymentsStatus = status;
    const kit::Guard self(this);
    RowPage<PaymentProofModel> page = co_await m_financeRepo()->repaymentProofs(shopId, status, std::nullopt);
    if (!self || !self->m_repaymentsLoad.isLatest(ticket))
        co_return;
    // The cursor is set before the rows, so a request for more made as the list changes continues
    // from this page and not from the former one.
    self->m_repaymentsNext = page.next;
    self->repayments = std::move(page.rows);
}

QCoro::Task<> ShopProofs::loadMoreRepayments()
{
    // Without a cursor there is no further page, and a second call during a read would fetch the
    // same page twice.
    if (!m_repaymentsNext || m_loadingMoreRepayments)
        co_return;
    const QString shopId = m_shop.shopId();
    const PageCursor after = *m_repaymentsNext;
    const std::optional<ProofStatus> status = m_repaymentsStatus;
    // Takes the current ticket without starting a new one, since a further page extends the list
    // and does not replace it. If loadRepayments starts meanwhile, this page no longer matches and
    // is dropped.
    const quint64 ticket = m_repaymentsLoad.latest();
    m_loadingMoreRepayments = true;
    const kit::Guard self(this);
    // Covers the early exits, a failed read or an outdated page; a flag left true would block
    // every later page.
    const auto done = qScopeGuard([self] {
        if (self)
            self->m_loadingMoreRepayments = false;
    });
    RowPage<PaymentProofModel> page = co_await m_financeRepo()->repaymentProofs(shopId, status, after);
    if (!self || !self->m_repaymentsLoad.isLatest(ticket))
        co_return;
    // Free before the rows land: the list they grow may ask for the next page at once.
    self->m_loadingMoreRepayments = false;
    self->m_repaymentsNext = page.next;
    self->repayments.update([&page](QList<PaymentProofModel> &rows) {
        for (PaymentProofModel &proof : page.rows) {
            // A live change may already have placed a proof that this page brings too; the held
            // row is kept.
            if (page_rows::indexOfId(rows, proof.id()) < 0)
                rows.append(std::move(proof));
        }
    });
}

void ShopProofs::mergeRepayment(const ProofChange &change)
{
    // A change without a proof means the proof is gone, so its id is taken out of both lists; a
    // list that does not hold it stays as it is.
    if (!change.proof) {
        for (kit::Rx<QList<PaymentProofModel>> *list : {&pendingPayments, &repayments}) {
            list->update([&change](QList<PaymentProofModel> &rows) {
                const qsizetype at = page_rows::indexOfId(rows, change.id);
                if (at >= 0)
                    rows.removeAt(at);
            });
        }
        return;
    }
    PaymentProofModel::Fields fields = change.proof->fields();
    // The live row carries no customer: keep the one shown, else take the client's.
    for (const ShopCustomerModel &client : m_shop.clientsArea().clients()) {
        if (client.customerId() == fields.customerId) {
            fields.customerName = client.name();
            fields.customerPhotoUrl = client.photoUrl();
        }
    }
    // Replaces the row held, places a new one, or drops it from a list it no longer belongs to.
    const auto merge = [&fields](kit::Rx<QList<PaymentProofModel>> &list, bool morePages, auto belongs) {
        list.update([&](QList<PaymentProofModel> &rows) {
            // Each list works on its own copy, because the customer's name and photo are taken
            // from that list's held row.
            PaymentProofModel::Fields merged = fields;
            const qsizetype at = page_rows::indexOfId(rows, fields.id);
            if (at >= 0) {
                merged.customerName = rows.at(at).customerName();
                merged.customerPhotoUrl = rows.at(at).customerPhotoUrl();
                rows.removeAt(at);
            }
            PaymentProofModel proof(merged);
            // The old row is already out, so a proof that no longer belongs simply stays out. A
            // pending repayment that gets confirmed leaves pendingPayments, but returns to
            // repayments with its new status when no status filter is set.
            if (belongs(proof))
                page_rows::place(rows, std::move(proof), morePages, at >= 0);
        });
    };
    // Merged only into a list held whole: during its first read the read is made again after it.
    if (m_shop.hasRead(ShopList::Proofs))
        merge(pendingPayments, false,
              [](const PaymentProofModel &proof) { return proof.proofStatus() == ProofStatus::Pending; });
    else if (m_shop.wants(ShopList::Proofs))
        m_reloadPending();
    const std::optional<ProofStatus> status = m_repaymentsStatus;
    // Proofs that paid an order may wait in the pending list but are kept out of the repayments.
    merge(repayments, m_repaymentsNext.has_value(), [&status](const PaymentProofModel &proof) {
        return !proof.isOrder() && (!status || proof.proofStatus() == *status);
    });
}

QCoro::Task<> ShopProofs::confirmPayment(PaymentProofModel proof)
{
    m_shop.shopId();
    const kit::Guard self(this);
    // The amount on screen goes along: a proof the customer corrected since is refused
    // (amount_changed) and the list reloads to show the new amount before the refusal is shown.
    std::exception_ptr changed;
    try {
        co_await m_financeRepo()->confirmProof(proof.id(), proof.amount());
    } catch (const supabase::PostgrestException &refusal) {
        // Only a changed amount is handled here; other refusals go straight to the caller without
        // a reload.
        if (refusalOf(refusal) != Refusal::AmountChanged)
            throw;
        // Kept for later because C++ does not allow co_await inside a catch block, and the proof
        // must be read again before the refusal is passed on.
        changed = std::current_exception();
    }
    if (changed) {
        if (self)
            co_await self->reloadProof(proof.id());
        // Thrown even when the area is gone, so the caller does not take the payment for
        // confirmed.
        std::rethrow_exception(changed);
    }
    if (self)
        co_await self->decided(proof, true);
}

QCoro::Task<> ShopProofs::rejectPayment(PaymentProofModel proof, std::optional<QString> reason)
{
    m_shop.shopId();
    const kit::Guard self(this);
    // A failure here goes to the caller before decided runs, so the lists stay untouched and no
    // notice is sent.
    co_await m_financeRepo()->rejectProof(proof.id(), reason);
    if (self)
        co_await self->decided(proof, false);
}

QCoro::Task<> ShopProofs::decided(PaymentProofModel proof, bool confirmed)
{
    const kit::Guard self(this);
    // Cannot throw, so a failed read of the proof does not stop the balance refresh or the notice.
    co_await reloadProof(proof.id());
    if (self)
        co_await self->m_shop.clientsArea().reloadBalances({proof.customerId()});
    if (self)
        self->notifyPaymentResult(proof, confirmed);
}

QCoro::Task<> ShopProofs::reloadProof(QString proofId)
{
    const kit::Guard self(this);
    std::optional<PaymentProofModel> proof;
    try {
        proof = co_await m_financeRepo()->proof(proofId);
    } catch (...) {
        // Unread, the decision still stands: the proof leaves the pending list; the live change
        // brings its new status to the payments list.
        if (self)
            self->pendingPayments.update([&](QList<PaymentProofModel> &list) {
                list.removeIf([&](const PaymentProofModel &pending) { return pending.id() == proofId; });
            });
        co_return;
    }
    // When the backend finds no proof, the change carries none and mergeRepayment removes the id
    // from both lists.
    if (self)
        self->mergeRepayment(ProofChange{proofId, std::move(proof)});
}

void ShopProofs::notifyPaymentResult(const PaymentProofModel &proof, bool confirmed)
{
    // This copy of the proof dates from before the decision, so its status is not used: confirmed
    // carries the result.
    const NotificationMessage message =
        confirmed ? notification_catalogue::paymentConfirmed(proof.customerId(), proof.isOrder())
                  : notification_catalogue::paymentRejected(proof.customerId(), proof.isOrder());
    kit::spawn(NotificationController::send(m_shop.backendOrNull(), message),
               "payment decision notification");
}

// Reads straight from the backend and leaves both held lists as they are.
QCoro::Task<std::optional<PaymentProofModel>> ShopProofs::orderProof(QString orderId)
{
    co_return co_await m_financeRepo()->orderProof(orderId);
}

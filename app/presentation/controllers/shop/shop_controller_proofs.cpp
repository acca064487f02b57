// Decisions on repayment proofs.
#include "presentation/controllers/shop/shop_controller.h"

#include "core/services/notification_catalogue.h"
#include "data/refusal.h"
#include "data/repositories/finance_repository.h"
#include "presentation/controllers/notifications/notification_controller.h"

#include "kit/guard.h"
#include "kit/spawn.h"

#include "supabase/errors.h"

#include <exception>

using namespace Qt::StringLiterals;

// Records the shop's decision on a payment proof, then brings the screen and the customer up to
// date. Confirming and rejecting follow the same path: the server decides first, _reloadProof()
// merges the proof's current row into the held lists, the customer's balances are reloaded, and
// the notification is started last. The guard is checked again after each await, because the
// controller may be gone by then. A server refusal reaches the caller, and no notification is sent
// for it.
QCoro::Task<> ShopController::confirmPayment(PaymentProofModel proof)
{
    _shopId();
    const kit::Guard self(this);
    // The amount on screen goes along: a proof the customer corrected since is refused
    // (amount_changed) and the list reloads to show the new amount before the refusal is shown.
    std::exception_ptr changed;
    try {
        co_await FinanceRepository().confirmProof(proof.id(), proof.amount());
    } catch (const supabase::PostgrestException &refusal) {
        // Only a changed amount needs the proof read again; any other refusal leaves at once with
        // the lists untouched.
        if (refusalOf(refusal) != Refusal::AmountChanged)
            throw;
        // C++ does not allow co_await inside a catch handler, so the exception is kept and the
        // reload happens after the block.
        changed = std::current_exception();
    }
    if (changed) {
        if (self)
            co_await self->_reloadProof(proof.id());
        // Rethrown even when the controller is gone, so the caller never takes the refusal for a
        // confirmation.
        std::rethrow_exception(changed);
    }
    if (!self)
        co_return;
    co_await self->_reloadProof(proof.id());
    if (self)
        co_await self->_reloadBalances({proof.customerId()});
    if (self)
        self->_notifyPaymentResult(proof, true);
}

QCoro::Task<> ShopController::rejectPayment(PaymentProofModel proof, std::optional<QString> reason)
{
    _shopId();
    const kit::Guard self(this);
    // Unlike a confirmation, a rejection sends no amount, so it has no changed-amount case to
    // handle.
    co_await FinanceRepository().rejectProof(proof.id(), reason);
    if (!self)
        co_return;
    co_await self->_reloadProof(proof.id());
    if (self)
        co_await self->_reloadBalances({proof.customerId()});
    if (self)
        self->_notifyPaymentResult(proof, false);
}

// Reads one proof instead of the whole list and passes it to mergeRepayment() as if it were a live
// change, so both routes follow the same placing rules. A failed read is handled here and not
// thrown.
QCoro::Task<> ShopController::_reloadProof(QString proofId)
{
    const kit::Guard self(this);
    std::optional<QJsonObject> row;
    try {
        row = co_await FinanceRepository().proofRow(proofId);
    } catch (...) {
        // Unread, the decision still stands: the proof leaves the pending list; the live change
        // brings its new status to the payments list.
        if (self)
            self->pendingPayments.update([&](QList<PaymentProofModel> &list) {
                list.removeIf([&](const PaymentProofModel &pending) { return pending.id() == proofId; });
            });
        co_return;
    }
    if (!self)
        co_return;
    // A row that was read is merged as an update, which can also take it out of a list it no
    // longer belongs to. No row means that the proof is gone, so it is removed by id from both
    // lists.
    if (row)
        self->mergeRepayment(u"UPDATE"_s, *row, {});
    else
        self->mergeRepayment(u"DELETE"_s, {}, proofId);
}

void ShopController::_notifyPaymentResult(const PaymentProofModel &proof, bool confirmed)
{
    const NotificationMessage message =
        confirmed ? notification_catalogue::paymentConfirmed(proof.customerId(), proof.isOrder())
                  : notification_catalogue::paymentRejected(proof.customerId(), proof.isOrder());
    // Started without waiting, so the decision's task can finish before the notification is
    // delivered.
    kit::spawn(NotificationController::send(message), "payment decision notification");
}

int ShopController::awaitingRepaymentCount() const
{
    int count = 0;
    // Proofs for orders share the pending list but are not repayments. With three pending proofs
    // of which one is for an order, the count is 2.
    for (const PaymentProofModel &proof : pendingPayments())
        count += proof.isOrder() ? 0 : 1;
    return count;
}

QCoro::Task<std::optional<PaymentProofModel>> ShopController::orderProof(QString orderId)
{
    co_return co_await FinanceRepository().orderProof(orderId);
}

// Debts with the memberships' balances, the shops' debt requests, and the customer's payment
// proofs.
#include "presentation/controllers/customer/customer_debts.h"
#include "presentation/controllers/customer/membership_book.h"

#include "presentation/controllers/customer/customer_memberships.h"
#include "presentation/controllers/customer/customer_orders.h"

#include "data/repositories/accounts_repository.h"
#include "data/repositories/credit_books_repository.h"

#include "data/backend/supabase_service.h"
#include "data/models/ledger_balance.h"
#include "data/refusal.h"
#include "data/services/storage_service.h"

#include "kit/guard.h"

#include <QHash>

// Holds three lists for the customer (debt entries, the shops' pending debt requests, payment
// proofs) and sends the customer's answers and receipts to the backend. Each loader reads through
// a repository, stores the whole list at once, then reopens a realtime channel whose callback is
// that same loader, so later changes arrive by the same path. loadAllDebts reaches furthest: it
// sums the entries per shop and passes the sums to the memberships controller, so the balances
// shown there are those of the last debt read. Writes are followed by a reload instead of patching
// a list in place.
CustomerDebts::CustomerDebts(CustomerContext &context, QObject *parent)
    : CustomerArea(context, parent), m_booksRepo(context.clientOrNull()),
      m_accountsRepo(context.clientOrNull())
{}

QCoro::Task<> CustomerDebts::loadAllDebts()
{
    // The controller can be destroyed while a read is waiting, so after each co_await the guard is
    // tested before a member is touched again.
    const kit::Guard self(this);
    const QString uid = _customerId();
    QList<DebtModel> entries = co_await m_booksRepo()->myDebts(uid);
    if (!self)
        co_return;
    // Summed before `entries` is moved away below. The first entry of a shop creates its balance,
    // and further ones add to it: entries of 30 and 20 for one shop reach its membership as 50. A
    // shop without entries gets no key here.
    QHash<QString, LedgerBalance> balances;
    for (const DebtModel &entry : std::as_const(entries))
        balances[entry.shopId()].add(entry.amount());
    debts = std::move(entries);

    // `debts` is already published at this point. If this read throws, the new entries stand
    // beside the former balances, and the channel and both request lists are left as they were.
    co_await m_context.memberships->loadMemberships(uid, std::move(balances));
    if (!self)
        co_return;

    // The callback runs this whole method again, so a change in the ledger also refreshes the
    // memberships' balances and the request lists.
    reopenChannel(m_debtsChannel, CreditBooksRepository::myDebtsFeed(uid), [this] { return loadAllDebts(); });
    co_await loadDebtRequests();
    if (!self)
        co_return;
    co_await m_context.memberships->loadCreditRequests();
}

// A failed read throws before anything is assigned, so the former list and its channel stay in
// place.
QCoro::Task<> CustomerDebts::loadDebtRequests()
{
    const kit::Guard self(this);
    const QString uid = _customerId();
    QList<DebtRequestModel> requests = co_await m_booksRepo()->myPendingDebtRequests(uid);
    if (!self)
        co_return;
    debtRequests = std::move(requests);
    reopenChannel(m_debtRequestsChannel, CreditBooksRepository::myDebtRequestsFeed(uid),
                  [this] { return loadDebtRequests(); });
}

QCoro::Task<> CustomerDebts::respondDebtRequest(DebtRequestModel request, bool approve)
{
    // Read before any wait: the notice still goes out when the area is gone by then.
    const QPointer<supabase::Client> sender = clientOrNull();
    const kit::Guard self(this);
    // A throw here leaves the method before the shop is notified. The shop id comes from the
    // backend's answer when it gives one, else from the request passed in.
    const std::optional<QString> answered = co_await m_booksRepo()->respondDebtRequest(request.id(), approve);
    const QString shopId = answered.value_or(request.shopId());
    const QString name = customerName();
    notifyShop(sender, approve ? notification_catalogue::debtApproved(shopId, name, request.amount())
                               : notification_catalogue::debtRejected(shopId, name, request.amount()));
    if (!self)
        co_return;
    // The answer stands once the procedure succeeded; the lists catch up on the next reload.
    co_await reloadQuietly(loadDebtRequests(), "reloading the debt requests after an answer");
    if (!self)
        co_return;
    co_await reloadQuietly(loadAllDebts(), "reloading the debts after an answer");
}

// Asks the backend instead of summing `debts`. Nothing of the controller is touched after the
// wait, so no guard is needed.
QCoro::Task<Decimal> CustomerDebts::getDebtBalance(QString shopId)
{
    CreditBooksRepository books(client());
    co_return co_await books.debtBalance(shopId, _customerId());
}

QCoro::Task<bool> CustomerDebts::mayLeave(QString shopId)
{
    co_return MembershipBook::mayLeave(co_await getDebtBalance(std::move(shopId)));
}

// The orders controller looks for a pending proof in `myPayments` right after awaiting this, so
// the list has to be stored before the method returns.
QCoro::Task<> CustomerDebts::loadMyPayments()
{
    const kit::Guard self(this);
    const QString uid = _customerId();
    QList<PaymentProofModel> proofs = co_await m_booksRepo()->myPayments(uid);
    if (!self)
        co_return;
    myPayments = std::move(proofs);
    reopenChannel(m_paymentsChannel, CreditBooksRepository::myPaymentsFeed(uid),
                  [this] { return loadMyPayments(); });
}

namespace {

// Uploads a receipt over `client`: the customer's own controller's, as every write of theirs.
QCoro::Task<QString> uploadReceipt(supabase::Client &client, QString customerId, QString file)
{
    // Both objects live in this coroutine's frame and so last until the upload ends. The client is
    // only referenced and must outlast it.
    SupabaseService backend(&client);
    StorageService storage(backend);
    co_return co_await storage.uploadPaymentReceipt(customerId, file);
}

} // namespace

// The upload comes first because the stored proof carries the image's URL. Failures of the upload,
// the insert and the payments reload all reach the caller. The last of these comes after the proof
// was stored, so a retry needs the same `requestKey` to be answered with the first proof.
QCoro::Task<> CustomerDebts::submitPaymentProof(QString bank, QString bankPhone,
                                                std::optional<QString> orderId, QString file, QString shopId,
                                                Decimal amount, PaymentKind type, QUuid requestKey)
{
    // Read before any wait: the notice still goes out when the area is gone by then.
    const QPointer<supabase::Client> sender = clientOrNull();
    const kit::Guard self(this);
    const QString uid = _customerId();
    // A receipt uploaded before a failed insert stays in storage.
    const QString imageUrl = co_await uploadReceipt(client(), uid, file);
    if (!self)
        co_return;
    co_await m_booksRepo()->submitPaymentProof(
        {shopId, orderId, type, bank, bankPhone, imageUrl, amount, requestKey});
    const QString name = customerName();
    // Only the Order kind names the order in its notice, with an empty id when none was given;
    // other kinds get the general payment notice.
    notifyShop(sender, type == PaymentKind::Order
                           ? notification_catalogue::newTransferOrder(shopId, orderId.value_or(QString()),
                                                                      name, amount)
                           : notification_catalogue::paymentProof(shopId, name, amount));
    if (!self)
        co_return;
    co_await loadMyPayments();
    if (!self || !orderId)
        co_return;
    // The order leaves "waiting for its receipt" with it.
    co_await reloadQuietly(m_context.orders->loadMyOrders(), "reloading the orders after a receipt");
}

QCoro::Task<> CustomerDebts::updatePendingPayment(QString bank, QString bankPhone,
                                                  std::optional<QString> file, QString proofId,
                                                  Decimal amount)
{
    const kit::Guard self(this);
    const QString uid = _customerId();
    // Stays unset when no new file was picked, which lets the repository tell an unchanged receipt
    // from a replaced one.
    std::optional<QString> imageUrl;
    if (file) {
        imageUrl = co_await uploadReceipt(client(), uid, *file);
        if (!self)
            co_return;
    }
    co_await m_booksRepo()->updatePendingProof(uid, proofId, bank, bankPhone, amount, imageUrl);
    if (!self)
        co_return;
    co_await loadMyPayments();
}

QCoro::Task<> CustomerDebts::cancelPaymentProof(QString proofId)
{
    const kit::Guard self(this);
    CreditBooksRepository books(client());
    // If the cancellation throws, `myPayments` is not reloaded and keeps the proof.
    co_await books.cancelPendingProof(_customerId(), proofId);
    if (!self)
        co_return;
    co_await loadMyPayments();
}

QCoro::Task<QMap<QString, QString>> CustomerDebts::shopBankNumbers(QString shopId)
{
    co_return co_await m_accountsRepo()->bankNumbers(shopId);
}

// The lists read a page at a time as their screen scrolls: the conversations and the repayment
// proofs. A live change is merged into the rows held instead of reading them all again.
#include "presentation/controllers/shop/shop_controller.h"

#include "data/repositories/chat_repository.h"
#include "data/repositories/finance_repository.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/spawn.h"

#include <QScopeGuard>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QDateTime conversationsSince()
{
    return kit::Clock::current().now().addSecs(-86400);
}

// The pages' order: newest first by time, then by id.
template<typename Row> bool comesBeforeInPages(const Row &a, const Row &b)
{
    if (a.createdAt() != b.createdAt())
        return a.createdAt() > b.createdAt();
    return a.id() > b.id();
}

// Places `row` among `rows` in the pages' order. A row that was not held is left out when it
// falls past the last row held while pages remain: that page brings it. One that was held stays
// (it may have been the last row, which the next page starts after).
template<typename Row> void placeInPages(QList<Row> &rows, Row row, bool morePages, bool wasHeld)
{
    if (!wasHeld && morePages && !rows.isEmpty() && comesBeforeInPages(rows.last(), row))
        return;
    const auto at = std::find_if(rows.begin(), rows.end(),
                                 [&row](const Row &held) { return comesBeforeInPages(row, held); });
    rows.insert(at, std::move(row));
}

template<typename Row> qsizetype pageIndexOfId(const QList<Row> &rows, const QString &id)
{
    const auto it = std::find_if(rows.begin(), rows.end(), [&id](const Row &row) { return row.id() == id; });
    return it == rows.end() ? -1 : qsizetype(it - rows.begin());
}

} // namespace

QCoro::Task<> ShopController::loadConversations()
{
    const QString shopId = _shopId();
    const quint64 ticket = latest(List::Chats).start();
    const kit::Guard self(this);
    RowPage<MessageModel> page =
        co_await ChatRepository::current().shopConversations(shopId, conversationsSince(), std::nullopt);
    if (!self || !self->latest(List::Chats).isLatest(ticket))
        co_return;
    self->m_conversationsNext = page.next;
    self->conversations = std::move(page.rows);
}

QCoro::Task<> ShopController::loadMoreConversations()
{
    if (!m_conversationsNext || m_loadingMoreConversations)
        co_return;
    const QString shopId = _shopId();
    const PageCursor after = *m_conversationsNext;
    const quint64 ticket = latest(List::Chats).latest();
    m_loadingMoreConversations = true;
    const kit::Guard self(this);
    const auto done = qScopeGuard([self] {
        if (self)
            self->m_loadingMoreConversations = false;
    });
    RowPage<MessageModel> page =
        co_await ChatRepository::current().shopConversations(shopId, conversationsSince(), after);
    // A first page read meanwhile replaced the list this page would extend.
    if (!self || !self->latest(List::Chats).isLatest(ticket))
        co_return;
    // Free before the rows land: the list they grow may ask for the next page at once.
    self->m_loadingMoreConversations = false;
    self->m_conversationsNext = page.next;
    self->conversations.update([&page](QList<MessageModel> &rows) {
        for (MessageModel &message : page.rows) {
            const bool held = std::any_of(rows.begin(), rows.end(), [&message](const MessageModel &row) {
                return row.customerId() == message.customerId();
            });
            if (!held)
                rows.append(std::move(message));
        }
    });
}

void ShopController::mergeConversation(const ChatChange &change)
{
    if (change.kind == ChatChange::Kind::Delete) {
        // The customer's conversation may fall back to an older message: only a read knows which.
        if (pageIndexOfId(conversations(), change.id) >= 0)
            kit::spawn(loadConversations(), "conversations after a deleted message");
        return;
    }
    const MessageModel &message = change.message;
    const bool morePages = m_conversationsNext.has_value();
    conversations.update([&](QList<MessageModel> &rows) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&message](const MessageModel &row) {
            return row.customerId() == message.customerId();
        });
        const qsizetype at = it == rows.end() ? -1 : qsizetype(it - rows.begin());
        if (change.kind == ChatChange::Kind::Update) {
            // A stamp on the message shown; one on an older message changes nothing on screen.
            if (at >= 0 && rows.at(at).id() == message.id())
                rows[at] = message;
            return;
        }
        if (at >= 0) {
            if (comesBeforeInPages(rows.at(at), message))
                return;
            rows.removeAt(at);
        }
        if (message.createdAt() >= conversationsSince())
            placeInPages(rows, message, morePages, at >= 0);
    });
}

QCoro::Task<> ShopController::loadRepayments(std::optional<ProofStatus> status)
{
    const QString shopId = _shopId();
    const quint64 ticket = latest(List::Repayments).start();
    m_repaymentsStatus = status;
    const kit::Guard self(this);
    RowPage<PaymentProofModel> page =
        co_await FinanceRepository().repaymentProofs(shopId, status, std::nullopt);
    if (!self || !self->latest(List::Repayments).isLatest(ticket))
        co_return;
    self->m_repaymentsNext = page.next;
    self->repayments = std::move(page.rows);
}

QCoro::Task<> ShopController::loadMoreRepayments()
{
    if (!m_repaymentsNext || m_loadingMoreRepayments)
        co_return;
    const QString shopId = _shopId();
    const PageCursor after = *m_repaymentsNext;
    const std::optional<ProofStatus> status = m_repaymentsStatus;
    const quint64 ticket = latest(List::Repayments).latest();
    m_loadingMoreRepayments = true;
    const kit::Guard self(this);
    const auto done = qScopeGuard([self] {
        if (self)
            self->m_loadingMoreRepayments = false;
    });
    RowPage<PaymentProofModel> page = co_await FinanceRepository().repaymentProofs(shopId, status, after);
    if (!self || !self->latest(List::Repayments).isLatest(ticket))
        co_return;
    // Free before the rows land: the list they grow may ask for the next page at once.
    self->m_loadingMoreRepayments = false;
    self->m_repaymentsNext = page.next;
    self->repayments.update([&page](QList<PaymentProofModel> &rows) {
        for (PaymentProofModel &proof : page.rows) {
            if (pageIndexOfId(rows, proof.id()) < 0)
                rows.append(std::move(proof));
        }
    });
}

void ShopController::mergeRepayment(const QString &event, const QJsonObject &row, const QString &oldId)
{
    if (event == "DELETE"_L1) {
        for (kit::Rx<QList<PaymentProofModel>> *list : {&pendingPayments, &repayments}) {
            list->update([&oldId](QList<PaymentProofModel> &rows) {
                const qsizetype at = pageIndexOfId(rows, oldId);
                if (at >= 0)
                    rows.removeAt(at);
            });
        }
        return;
    }
    PaymentProofModel::Fields fields;
    try {
        fields = PaymentProofModel::fromMap(row).fields();
    } catch (const std::exception &) {
        return; // a row this version cannot read is left out, as a page read would fail on it
    }
    // The live row carries no customer: keep the one shown, else take the client's.
    for (const ShopCustomerModel &client : clients()) {
        if (client.customerId() == fields.customerId) {
            fields.customerName = client.name();
            fields.customerPhotoUrl = client.photoUrl();
        }
    }
    // Replaces the row held, places a new one, or drops it from a list it no longer belongs to.
    const auto merge = [&fields](kit::Rx<QList<PaymentProofModel>> &list, bool morePages, auto belongs) {
        list.update([&](QList<PaymentProofModel> &rows) {
            PaymentProofModel::Fields merged = fields;
            const qsizetype at = pageIndexOfId(rows, fields.id);
            if (at >= 0) {
                merged.customerName = rows.at(at).customerName();
                merged.customerPhotoUrl = rows.at(at).customerPhotoUrl();
                rows.removeAt(at);
            }
            PaymentProofModel proof(merged);
            if (belongs(proof))
                placeInPages(rows, std::move(proof), morePages, at >= 0);
        });
    };
    merge(pendingPayments, false,
          [](const PaymentProofModel &proof) { return proof.proofStatus() == ProofStatus::Pending; });
    const std::optional<ProofStatus> status = m_repaymentsStatus;
    merge(repayments, m_repaymentsNext.has_value(), [&status](const PaymentProofModel &proof) {
        return !proof.isOrder() && (!status || proof.proofStatus() == *status);
    });
}

// Conversations with the shops (the last 24 hours), their unread count and messages, and the
// customer's whole history with one shop.
#include "presentation/controllers/customer/customer_chat.h"

#include "data/repositories/chat_repository.h"
#include "data/repositories/credit_books_repository.h"

#include "kit/clock.h"
#include "kit/guard.h"

#include "supabase/client.h"

#include <QJsonObject>
#include <QSet>

namespace {

QDateTime since24h()
{
    return kit::Clock::current().now().addSecs(-86400);
}

} // namespace

CustomerChat::CustomerChat(CustomerContext &context, QObject *parent)
    : CustomerArea(context, parent), m_chatRepo(context.clientOrNull())
{}

void CustomerChat::subscribe()
{
    const QString uid = _customerId();
    reopenChannel(m_messagesChannel, ChatRepository::customerInboxLive(uid),
                  [this] { return loadConversations(); });
}

QCoro::Task<> CustomerChat::loadConversations()
{
    const kit::Guard self(this);
    const QString uid = _customerId();
    const QList<MessageModel> messages = co_await m_chatRepo()->customerMessages(uid, since24h());
    if (!self)
        co_return;
    QList<MessageModel> newest;
    QSet<QString> seen;
    int unread = 0;
    for (const MessageModel &message : messages) {
        if (message.senderId() != uid && !message.readAt())
            ++unread;
        if (seen.contains(message.shopId()))
            continue;
        seen.insert(message.shopId());
        newest.append(message);
    }
    conversations = std::move(newest);
    unreadCount = unread;
}

QCoro::Task<QList<MessageModel>> CustomerChat::getChatMessages(QString shopId)
{
    co_return co_await m_chatRepo()->conversation(shopId, _customerId(), since24h());
}

QCoro::Task<> CustomerChat::markChatRead(QString shopId)
{
    const kit::Guard self(this);
    const QString uid = _customerId();
    co_await m_chatRepo()->markRead(shopId, uid, uid, kit::Clock::current().now());
    if (!self)
        co_return;
    co_await loadConversations();
}

QCoro::Task<> CustomerChat::sendMessage(QString shopId, std::optional<QString> content,
                                        std::optional<QString> imageUrl)
{
    // Read before any wait: the notice still goes out when the area is gone by then.
    const QPointer<supabase::Client> sender = clientOrNull();
    const QString uid = _customerId();
    co_await m_chatRepo()->send(shopId, uid, uid, content, imageUrl);
    // The channel brings the new row back; no reload here.
    notifyShop(sender, notification_catalogue::customerMessage(
                           shopId, customerName(), content.value_or(QString()), imageUrl.has_value()));
}

QCoro::Task<CustomerShopLog> CustomerChat::getShopLog(QString shopId)
{
    const kit::Guard self(this);
    CustomerShopLog log;
    QString uid;
    try {
        uid = _customerId();
    } catch (const std::exception &e) {
        qCDebug(lcCustomer, "no shop log without a signed-in customer: %s", e.what());
        co_return log;
    }
    // Each read stands alone: one that fails leaves only its own list empty.
    CreditBooksRepository book(client());
    const auto part = [&](const char *name, const std::exception &e) {
        qCDebug(lcCustomer, "the shop log's %s could not be read: %s", name, e.what());
    };
    if (!self)
        co_return log;
    try {
        log.debts = co_await book.customerDebts(shopId, uid);
    } catch (const std::exception &e) {
        part("debts", e);
    }
    if (!self)
        co_return log;
    try {
        log.payments = co_await book.customerPayments(shopId, uid);
    } catch (const std::exception &e) {
        part("payment_proofs", e);
    }
    if (!self)
        co_return log;
    try {
        log.orders = co_await book.customerOrders(shopId, uid);
    } catch (const std::exception &e) {
        part("orders", e);
    }
    if (!self)
        co_return log;
    try {
        log.logs = co_await book.customerLogs(shopId, uid);
    } catch (const std::exception &e) {
        log.logs.clear();
        part("customer_logs", e);
    }
    co_return log;
}

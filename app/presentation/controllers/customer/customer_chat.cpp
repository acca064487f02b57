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
    const QString uid = _customerId();
    // Nothing of this area is touched after a wait. A part that cannot be read fails the whole
    // log: a history without it would read as whole.
    CreditBooksRepository book(client());
    CustomerShopLog log;
    log.debts = co_await book.customerDebts(shopId, uid);
    log.payments = co_await book.customerPayments(shopId, uid);
    log.orders = co_await book.customerOrders(shopId, uid);
    log.logs = co_await book.customerLogs(shopId, uid);
    co_return log;
}

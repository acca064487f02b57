// Conversations with the shops (the last 24 hours), their unread count and messages, and the
// customer's whole history with one shop.
#include "presentation/controllers/customer/customer_controller.h"

#include "data/models/order_item_model.h"
#include "data/repositories/chat_repository.h"

#include "kit/clock.h"

#include "supabase/client.h"
#include "supabase/postgrest.h"

#include <QJsonArray>
#include <QSet>

namespace {

// Rows without a creation date come last instead of heading the list.
const supabase::OrderOptions newestFirst{.ascending = false, .nullsFirst = false};

// 86400 seconds are 24 hours. The limit is worked out at each call, so the window moves along with
// the clock.
QDateTime since24h()
{
    return kit::Clock::current().now().addSecs(-86400);
}

} // namespace

// Any insert, update or delete on this customer's messages reloads the conversations, so the list
// and the unread count follow without being patched row by row.
void CustomerController::_subscribeMessages()
{
    const QString uid = _customerId();
    reopenChannel(m_messagesChannel, ChatRepository::customerInboxTopic(uid), ChatRepository::table(),
                  QStringLiteral("*"), ChatRepository::customerColumn(), uid,
                  [](CustomerController *c) { return c->loadConversations(); });
}

// One pass over the messages gives both the conversation list and the unread count. The first
// message met for a shop stands for its conversation, so this relies on the repository returning
// the newest first.
QCoro::Task<> CustomerController::loadConversations()
{
    QPointer<CustomerController> self(this);
    const QString uid = _customerId();
    const QList<MessageModel> messages = co_await ChatRepository(client()).customerMessages(uid, since24h());
    if (!self)
        co_return;
    QList<MessageModel> newest;
    QSet<QString> seen;
    int unread = 0;
    for (const MessageModel &message : messages) {
        // Counted before the duplicate test, so older messages of a shop count too: three unread
        // from one shop and one from another give two conversations and an unread count of 4. The
        // customer's own messages never count.
        if (message.senderId() != uid && !message.readAt())
            ++unread;
        if (seen.contains(message.shopId()))
            continue;
        seen.insert(message.shopId());
        newest.append(message);
    }
    // Both values are set only after the read succeeded; if it throws, the earlier ones stay.
    conversations = std::move(newest);
    unreadCount = unread;
}

QCoro::Task<QList<MessageModel>> CustomerController::getChatMessages(QString shopId)
{
    co_return co_await ChatRepository(client()).conversation(shopId, _customerId(), since24h());
}

QCoro::Task<> CustomerController::markChatRead(QString shopId)
{
    QPointer<CustomerController> self(this);
    const QString uid = _customerId();
    co_await ChatRepository(client()).markRead(shopId, uid, uid, kit::Clock::current().now());
    if (!self)
        co_return;
    // Runs after the mark has been stored, so the recount sees the messages as read.
    co_await loadConversations();
}

// The shop is notified only once the message is stored, as a failed send throws first. An image
// without text is announced with empty content and the image flag set.
QCoro::Task<> CustomerController::sendMessage(QString shopId, std::optional<QString> content,
                                              std::optional<QString> imageUrl)
{
    const QString uid = _customerId();
    co_await ChatRepository(client()).send(shopId, uid, uid, content, imageUrl);
    // The channel brings the new row back; no reload here.
    notifyShop(notification_catalogue::customerMessage(shopId, customerName(), content.value_or(QString()),
                                                       imageUrl.has_value()));
}

// Collects four tables one after another into a single log. Read failures are logged and not
// thrown, so the caller may get a log that is partly or wholly empty.
QCoro::Task<CustomerShopLog> CustomerController::getShopLog(QString shopId)
{
    QPointer<CustomerController> self(this);
    CustomerShopLog log;
    QString uid;
    try {
        // Without a signed-in customer this throws; here that means an empty log instead of an
        // error.
        uid = _customerId();
    } catch (const std::exception &e) {
        qCDebug(lcCustomer, "no shop log without a signed-in customer: %s", e.what());
        co_return log;
    }
    // Captures by reference, which holds because uid and shopId live in this coroutine's frame
    // until the last read is done.
    const auto read = [&](const QString &table, const QString &columns) {
        return client()
            .from(table)
            .select(columns)
            .eq(QStringLiteral("customer_id"), uid)
            .eq(QStringLiteral("shop_id"), shopId)
            .order(QStringLiteral("created_at"), newestFirst)
            .execute();
    };
    // Each read stands alone: one that fails leaves only its own list empty.
    const QStringList tables{QStringLiteral("debts"), QStringLiteral("payment_proofs"),
                             QStringLiteral("orders"), QStringLiteral("customer_logs")};
    for (const QString &table : tables) {
        // Tested before every read, since the read goes through the controller. If it is gone,
        // what was gathered so far is returned.
        if (!self)
            co_return log;
        // The try sits inside the loop, so a failure moves on to the next table.
        try {
            const bool orders = table == QLatin1String("orders");
            // Orders bring their items embedded, limited to the columns the item model names.
            const QString columns = orders
                                        ? QStringLiteral("*, order_items(%1)").arg(OrderItemModel::columns())
                                        : QStringLiteral("*");
            const supabase::PostgrestResponse response = co_await read(table, columns);
            // Rows keep the order of the query, newest first. Those of customer_logs are kept as
            // raw JSON, with no model.
            for (const QJsonValue &value : response.data.toArray()) {
                const QJsonObject row = value.toObject();
                if (table == QLatin1String("debts"))
                    log.debts.append(DebtModel::fromMap(row));
                else if (table == QLatin1String("payment_proofs"))
                    log.payments.append(PaymentProofModel::fromMap(row));
                else if (orders)
                    log.orders.append(OrderModel::fromMap(row));
                else
                    log.logs.append(row);
            }
        } catch (const std::exception &e) {
            // A row that could not be read drops its whole part, not just the rows after it.
            if (table == QLatin1String("debts"))
                log.debts.clear();
            else if (table == QLatin1String("payment_proofs"))
                log.payments.clear();
            else if (table == QLatin1String("orders"))
                log.orders.clear();
            else
                log.logs.clear();
            qCDebug(lcCustomer, "the shop log's %s could not be read: %s", qPrintable(table), e.what());
        }
    }
    co_return log;
}

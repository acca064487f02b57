// Conversations with the shops (the last 24 hours), their unread count and messages, and the
// customer's whole history with one shop.
#include "presentation/controllers/customer/customer_controller.h"

#include "data/models/order_item_model.h"

#include "kit/clock.h"

#include "supabase/client.h"
#include "supabase/postgrest.h"

#include <QJsonArray>
#include <QSet>

namespace {

const supabase::OrderOptions newestFirst{.ascending = false, .nullsFirst = false};

// A local time as ISO-8601 with its UTC offset: zone-less text would be read as UTC by the
// backend, moving the window on a device that is not on UTC.
QString isoLocal(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

} // namespace

QString CustomerController::_since24h() const
{
    return isoLocal(kit::Clock::current().now().addSecs(-86400));
}

void CustomerController::_subscribeMessages()
{
    const QString uid = _customerId();
    reopenChannel(m_messagesChannel, QStringLiteral("customer-msgs-") + uid, QStringLiteral("messages"),
                  QStringLiteral("*"), QStringLiteral("customer_id"), uid,
                  [](CustomerController *c) { return c->loadConversations(); });
}

QCoro::Task<> CustomerController::loadConversations()
{
    QPointer<CustomerController> self(this);
    const QString uid = _customerId();
    const supabase::PostgrestResponse response =
        co_await client()
            .from(QStringLiteral("messages"))
            .select(QStringLiteral("*, shops!shop_id(shop_name, photo_url)"))
            .eq(QStringLiteral("customer_id"), uid)
            .gte(QStringLiteral("created_at"), _since24h())
            .order(QStringLiteral("created_at"), newestFirst)
            .execute();
    if (!self)
        co_return;
    QList<MessageModel> newest;
    QSet<QString> seen;
    int unread = 0;
    for (const QJsonValue &value : response.data.toArray()) {
        MessageModel message = MessageModel::fromMap(value.toObject());
        if (message.senderId() != uid && !message.readAt())
            ++unread;
        if (seen.contains(message.shopId()))
            continue;
        seen.insert(message.shopId());
        newest.append(std::move(message));
    }
    conversations = std::move(newest);
    unreadCount = unread;
}

QCoro::Task<QList<MessageModel>> CustomerController::getChatMessages(QString shopId)
{
    const supabase::PostgrestResponse response = co_await client()
                                                     .from(QStringLiteral("messages"))
                                                     .select(QStringLiteral("*"))
                                                     .eq(QStringLiteral("shop_id"), shopId)
                                                     .eq(QStringLiteral("customer_id"), _customerId())
                                                     .gte(QStringLiteral("created_at"), _since24h())
                                                     .order(QStringLiteral("created_at"), newestFirst)
                                                     .execute();
    QList<MessageModel> messages;
    for (const QJsonValue &row : response.data.toArray())
        messages.append(MessageModel::fromMap(row.toObject()));
    co_return messages;
}

QCoro::Task<> CustomerController::markChatRead(QString shopId)
{
    QPointer<CustomerController> self(this);
    const QString uid = _customerId();
    co_await client()
        .from(QStringLiteral("messages"))
        .update({{QStringLiteral("read_at"), isoLocal(kit::Clock::current().now())}})
        .eq(QStringLiteral("shop_id"), shopId)
        .eq(QStringLiteral("customer_id"), uid)
        .neq(QStringLiteral("sender_id"), uid)
        .is(QStringLiteral("read_at"), QVariant())
        .execute();
    if (!self)
        co_return;
    co_await loadConversations();
}

QCoro::Task<> CustomerController::sendMessage(QString shopId, std::optional<QString> content,
                                              std::optional<QString> imageUrl)
{
    const QString uid = _customerId();
    // Both keys always go, null when not given.
    co_await client()
        .from(QStringLiteral("messages"))
        .insert(QJsonObject{
            {QStringLiteral("shop_id"), shopId},
            {QStringLiteral("customer_id"), uid},
            {QStringLiteral("sender_id"), uid},
            {QStringLiteral("content"), content ? QJsonValue(*content) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("image_url"), imageUrl ? QJsonValue(*imageUrl) : QJsonValue(QJsonValue::Null)},
        })
        .execute();
    // The channel brings the new row back; no reload here.
    notifyShop(notification_catalogue::customerMessage(shopId, customerName(), content.value_or(QString()),
                                                       imageUrl.has_value()));
}

QCoro::Task<CustomerShopLog> CustomerController::getShopLog(QString shopId)
{
    QPointer<CustomerController> self(this);
    CustomerShopLog log;
    QString uid;
    try {
        uid = _customerId();
    } catch (const std::exception &e) {
        qCDebug(lcCustomer, "no shop log without a signed-in customer: %s", e.what());
        co_return log;
    }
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
        if (!self)
            co_return log;
        try {
            const bool orders = table == QLatin1String("orders");
            const QString columns = orders
                                        ? QStringLiteral("*, order_items(%1)").arg(OrderItemModel::columns())
                                        : QStringLiteral("*");
            const supabase::PostgrestResponse response = co_await read(table, columns);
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

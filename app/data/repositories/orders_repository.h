#pragma once
// The orders area: the "orders" table, the procedures that place, decide, edit and deliver orders,
// the counter's sales, and the reads as OrderModel with their lines.
#include "data/models/order_line.h"
#include "data/models/order_model.h"
#include "data/models/order_status.h"
#include "data/models/row_page.h"
#include "data/models/sale_payment.h"
#include "data/repositories/backend_values.h"
#include "data/repositories/live_table.h"

#include "core/utils/decimal.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace supabase {
class Client;
struct PostgresChangePayload;
} // namespace supabase

// What a live change of the shop's orders says of one order.
struct OrderChange
{
    QString id;
    bool deleted = false;
    // The row's archive flag (the removed row's, for a removal).
    bool archived = false;
};

class OrdersRepository
{
public:
    // Whose orders a read is of: the side decides the caller's column, the embeds and the mapping.
    enum class Side { Shop, Customer };

    explicit OrdersRepository(supabase::Client &client);

    // Where a page of history ends: the last row's creation time as the server wrote it (to the
    // microsecond) and its id. The next page starts strictly after it.
    // The same cursor as every paged list's.
    using PageCursor = ::PageCursor;
    struct OrdersPage
    {
        QList<OrderModel> orders;
        // None when the page came back short: nothing older remains.
        std::optional<PageCursor> next;
    };

    // Current orders (not archived, every status, newest created first) or, with `history`, the
    // finished ones, most recently updated first. The lines' product photos are left out when
    // their embed is refused (except from the customer's current orders, whose read then fails).
    QCoro::Task<QList<OrderModel>> list(Side side, QString callerId, bool history) const;
    // The shop's live orders: not archived, and still in progress or created since `dayStart`;
    // newest created first (ties by id). Lines lose their photos when that embed is refused.
    QCoro::Task<QList<OrderModel>> shopLive(QString shopId, QDateTime dayStart) const;
    // One page of those, after `after` when given.
    QCoro::Task<OrdersPage> shopLivePage(QString shopId, QDateTime dayStart, std::optional<PageCursor> after,
                                         int limit) const;
    // One page of the shop's finished orders created within [from, to] (an absent bound is open),
    // newest created first, ties by id descending, after `after` when given.
    QCoro::Task<OrdersPage> shopHistoryPage(QString shopId, std::optional<QDateTime> from,
                                            std::optional<QDateTime> to, std::optional<PageCursor> after,
                                            int limit) const;
    // The total of the shop's completed orders created within [from, to], summed by the database.
    QCoro::Task<Decimal> shopCompletedTotal(std::optional<QDateTime> from, std::optional<QDateTime> to) const;
    // How many of the shop's orders (not archived, or finished) were created in each span
    // [from, to), in the spans' order.
    QCoro::Task<QList<int>> shopOrderCounts(QList<std::pair<QDateTime, QDateTime>> spans) const;
    // The shop's preparing orders with the end of their countdown, soonest first, at most `limit`.
    QCoro::Task<QList<std::pair<QString, QDateTime>>> shopPreparingDue(QString shopId, int limit) const;
    // The shop's order whose reference (the id's first eight hex digits, upper case) is `reference`;
    // none when there is none or the text is no reference.
    QCoro::Task<std::optional<OrderModel>> shopFindByReference(QString shopId, QString reference) const;
    // The shop's orders among `ids` (those not found are left out), read together.
    QCoro::Task<QList<OrderModel>> shopFindMany(QString shopId, QStringList ids) const;
    // The caller's own order; none when it is not found or `orderId` is no order id.
    QCoro::Task<std::optional<OrderModel>> find(Side side, QString callerId, QString orderId) const;
    // The id of the caller's newest order in `status`; none when it has none.
    QCoro::Task<std::optional<QString>> newestId(Side side, QString callerId, QString status) const;
    // When each of the caller's orders created within [from, to] was placed, as the server wrote
    // it (not moved to local time); a row without a readable time is left out. The bounds are sent
    // as local times without a zone.
    QCoro::Task<QList<QDateTime>> creationTimes(Side side, QString callerId, QDateTime from,
                                                QDateTime to) const;

    // Shop decisions. Each answers the order's customer, none when it has none. An order waiting
    // for its receipt is not the shop's to decide (Refusal::Unauthorized).
    QCoro::Task<std::optional<QString>> accept(QString orderId, int prepMinutes) const;
    QCoro::Task<std::optional<QString>> reject(QString orderId, QString reason) const;
    QCoro::Task<std::optional<QString>> shopReturn(QString orderId, QString reason) const;
    // Moves the shop's order from preparing to ready. None when nothing moved (the order had left
    // "preparing"), else the order's customer id ("" without one).
    QCoro::Task<std::optional<QString>> markReady(QString shopId, QString orderId) const;
    QCoro::Task<> offlineReturn(QString orderId) const;

    // Sales at the counter; no customer for the walk-in buyer. Answers the recorded sale's id.
    QCoro::Task<QString> posSale(QString shopId, std::optional<QString> customerId, QList<OrderLine> items,
                                 SalePayment paymentKind, Decimal debtAmount, QUuid requestKey) const;
    QCoro::Task<> offlineSale(QString offlineCustomerId, QList<OrderLine> items, SalePayment paymentKind,
                              Decimal debtAmount, QUuid requestKey) const;

    // Customer operations. An empty note is sent as none. Answers the placed order's id; an answer
    // that is no id is a type error. An order is paid in cash or on credit, never in part.
    QCoro::Task<QString> place(QString shopId, QList<OrderLine> items, QString note, SalePayment paymentKind,
                               QUuid requestKey) const;
    // Whether the customer's order is still pending (false when it is not found).
    QCoro::Task<bool> isPending(QString customerId, QString orderId) const;
    // Sets the credit part of the customer's pending order to `amount`.
    QCoro::Task<> recordPurchaseDebt(QString orderId, Decimal amount) const;
    // A line sent at a price the order holds keeps it for at most the quantity held at it; the
    // rest is priced as a new order (the backend may write it as a second line of the product).
    // An edit or a credit part that raises the order's cash part takes the order back from its
    // shop until a receipt covers the new cash part (read the order back for its amounts).
    QCoro::Task<> edit(QString orderId, QList<OrderLine> items, QString note) const;
    // Only a pending order moves: one the shop has already taken up stays as it is.
    QCoro::Task<> cancelPending(QString customerId, QString orderId) const;
    // Answers the order's shop, none when the procedure names none.
    QCoro::Task<std::optional<QString>> confirmDelivery(QString orderId) const;

    // The live changes of the shop's orders, and the updates of the customer's.
    static LiveTable shopLive(const QString &shopId);
    static LiveTable customerLive(const QString &customerId);
    // A change delivered on shopLive; none when the row has no id.
    static std::optional<OrderChange> decodeShopChange(const supabase::PostgresChangePayload &change);

private:
    supabase::Client *m_client;
};

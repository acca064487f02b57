#pragma once

#include "core/utils/date_range.h"
#include "core/utils/decimal.h"
#include "data/models/order_model.h"
#include "data/repositories/orders_repository.h"
#include "presentation/controllers/common/owned_repository.h"
#include "presentation/controllers/shop/area_channels.h"

#include "kit/latest_load.h"
#include "kit/rx.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class ShopController;
namespace kit {
class ClockTimer;
}
namespace supabase {
class Client;
}

// The shop's orders: the live ones, the history read a page at a time for one period, the
// decisions on them and the sweep that makes overdue preparing orders ready.
class ShopOrders : public QObject
{
    Q_OBJECT
public:
    explicit ShopOrders(ShopController &shop);

    // The live orders: not archived, and in progress or created today; newest created first.
    // Live changes are merged row by row. Read a page at a time: a shop with thousands in
    // progress holds the pages its screen has shown.
    kit::Rx<QList<OrderModel>> orders;
    // While a full read of the live orders is on its way.
    kit::Rx<bool> loadingOrders{false};
    // The pages of finished orders read so far for historyRange(), newest created first (ties by
    // id); not part of refresh(). Live changes are merged into it when they fall in what is read.
    kit::Rx<QList<OrderModel>> orderHistory;
    // Every page of the range has been read.
    kit::Rx<bool> historyComplete{false};
    // The range's completed total as the database sums it; none until read.
    kit::Rx<std::optional<Decimal>> historyTotal;

    // Sweep period of overdue preparing orders.
    static constexpr int autoReadyPeriodMs = 15000;
    static constexpr int historyPageSize = 50;
    static constexpr int livePageSize = 200;

    // The live orders from their first page, as many rows as are held (at least a page).
    QCoro::Task<> loadOrders();
    // The next page of live orders; nothing when every page is held or a page is on its way.
    // Throws when the page cannot be read; the list stays as it is.
    QCoro::Task<> loadMoreOrders();
    // Every live order is held.
    bool ordersComplete() const { return !m_liveNext.has_value(); }
    // The live orders read again, when a screen holds them.
    QCoro::Task<> reloadHeld();
    // The history's first page for historyRange() and its total, read again. Throws when either
    // cannot be read (the history shown stays), unless a newer read replaced this one.
    QCoro::Task<> loadOrderHistory();
    // The next page; nothing when every page is read or a page is on its way. Throws when it cannot
    // be read (the pages read stay), unless a newer read replaced the history.
    QCoro::Task<> loadMoreOrderHistory();
    // A new period (none: every date) for the history, read from its first page.
    QCoro::Task<> setHistoryRange(std::optional<DateRange> range);
    std::optional<DateRange> historyRange() const { return m_historyRange; }
    // How many of the shop's orders were created in each chart bucket, counted by the database.
    QCoro::Task<QList<int>> orderCounts(QList<ChartRange> ranges);

    // The order from the current orders, else the history, else read from the backend among the
    // signed-in shop's own orders; none when not found. Throws when it cannot be read.
    QCoro::Task<std::optional<OrderModel>> findOrderById(QString orderId);
    // The order whose reference (CodeGen::refFromId) is `reference`: held, else read from the
    // backend; none when not found. Throws when it cannot be read.
    QCoro::Task<std::optional<OrderModel>> findOrderByReference(QString reference);
    QCoro::Task<> acceptOrder(QString orderId, int prepMinutes);
    QCoro::Task<> rejectOrder(QString orderId, QString reason);
    QCoro::Task<> returnOrder(QString orderId, QString reason);
    QCoro::Task<> updateOrderStatus(QString orderId);
    // Never fails; one update at a time per order.
    QCoro::Task<> autoReadyOrder(QString orderId);
    QCoro::Task<> returnOfflineOrder(QString orderId);

    // Starts the sweep of overdue preparing orders.
    void startSweep();
    // One order changed: that row is read and merged, the lists are not read again.
    void openChannels(supabase::Client &client, const QString &shopId);
    // Stops the sweep and closes the channel.
    void close();
    int channelCount(bool joinedOnly = false) const { return m_channels.count(joinedOnly); }

private:
    void autoReadySweep();
    void notifyCustomerOfStatus(const QString &customerId, const QString &orderId, const QString &status,
                                int prepMinutes = 0);
    // A live change of one order: the row is read again and merged where it belongs; the rows of
    // a burst of changes are read together.
    void orderChanged(const QString &orderId, bool deleted, bool archived);

    // Answers whether the row belongs, or belonged, to the history's period.
    bool mergeOrder(const QString &orderId, const std::optional<OrderModel> &order, bool archived);
    // Reads the changed rows waiting in m_changedRows, a burst at a time.
    QCoro::Task<> readChangedOrders();
    // Rereads the history's total; throws when it cannot be read, unless a newer read replaced it.
    QCoro::Task<> loadHistoryTotal();
    // The same after a live change, which says nothing of a failure.
    QCoro::Task<> refreshHistoryTotal();
    // The history page of the range held that starts at `after` (none: the first).
    QCoro::Task<OrdersRepository::OrdersPage>
    readHistoryPage(std::optional<OrdersRepository::PageCursor> after) const;

    ShopController &m_shop;
    // Built once over the controller's client.
    OwnedRepository<OrdersRepository> m_ordersRepo;
    kit::LatestLoad m_ordersLoad;
    // Where the next page of live orders starts; none when every one is held.
    std::optional<OrdersRepository::PageCursor> m_liveNext;
    bool m_liveMoreLoading = false;
    kit::LatestLoad m_historyLoad;
    std::optional<DateRange> m_historyRange;
    // Where the next history page starts; none before the first page or after the last.
    std::optional<OrdersRepository::PageCursor> m_historyCursor;
    bool m_historyRead = false;
    bool m_historyPageLoading = false;
    // Changed order id -> archived, waiting to be read.
    QHash<QString, bool> m_changedRows;
    bool m_readingChangedRows = false;
    QSet<QString> m_autoReadyInFlight;
    // While the orders are not held, the sweep asks the backend for the countdowns that end first
    // only when one may have ended: after a change of an order, or once the soonest one is due.
    static constexpr int dueBatch = 50;
    QCoro::Task<> sweepFromBackend();
    bool m_dueUnknown = true;
    bool m_sweepingFromBackend = false;
    std::optional<QDateTime> m_nextDue;
    // One orders reload for any number of refused automatic readies (a sweep may refuse many).
    std::function<void()> m_reloadAfterRefusedReady;
    std::function<void()> m_reload;
    QPointer<kit::ClockTimer> m_autoReadyTimer;
    AreaChannels m_channels;
};

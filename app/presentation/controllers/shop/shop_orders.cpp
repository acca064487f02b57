// The live orders, the history of finished orders read a page at a time for one period, and the
// live changes of single orders merged into what is held instead of reading every list again.
#include "presentation/controllers/shop/shop_orders.h"

#include "data/repositories/live_channel.h"
#include "data/repositories/orders_repository.h"
#include "presentation/controllers/common/role_controller_support.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/controllers/shop/shop_name.h"

#include "core/utils/chart_buckets.h"
#include "core/utils/code_gen.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/spawn.h"

#include "supabase/client.h"

#include <QCoroTimer>

#include <algorithm>

namespace {

// Newest created first, ties by id descending: the order of both lists and of the pages.
bool historyComesBefore(const OrderModel &a, const OrderModel &b)
{
    if (a.createdAt() != b.createdAt())
        return a.createdAt() > b.createdAt();
    return a.id() > b.id();
}

// Puts the order at its place in a sorted list, replacing the row of the same id; with no order,
// removes that row. Answers whether the list changed.
bool placeOrderRow(QList<OrderModel> &list, const QString &id, const std::optional<OrderModel> &order)
{
    const qsizetype before = list.size();
    list.removeIf([&id](const OrderModel &o) { return o.id() == id; });
    if (!order)
        return list.size() != before;
    const auto at = std::find_if(list.begin(), list.end(),
                                 [&order](const OrderModel &o) { return historyComesBefore(*order, o); });
    list.insert(at, *order);
    return true;
}

} // namespace

ShopOrders::ShopOrders(ShopController &shop)
    : QObject(&shop), m_shop(shop), m_ordersRepo(shop.backendOrNull())
{
    const kit::Guard self(this);
    m_reloadAfterRefusedReady = roles::coalescedReload(
        [self]() -> QCoro::Task<> { return self ? self->reloadHeld() : roles::nothing(); },
        QStringLiteral("orders reload after a refused ready"));
    m_reload = roles::coalescedReload(
        [self]() -> QCoro::Task<> { return self ? self->reloadHeld() : roles::nothing(); },
        QStringLiteral("live orders reload"));
}

QCoro::Task<> ShopOrders::reloadHeld()
{
    return m_shop.wants(ShopList::Orders) ? loadOrders() : roles::nothing();
}

QCoro::Task<> ShopOrders::loadOrders()
{
    const quint64 ticket = m_ordersLoad.start();
    const kit::Guard self(this);
    const QDateTime dayStart(kit::Clock::current().now().toLocalTime().date(), QTime(0, 0));
    // Read again, the rows shown stay shown: as many as are held.
    const int limit = std::max(livePageSize, int(orders().size()));
    loadingOrders = true;
    OrdersRepository::OrdersPage page;
    try {
        page = co_await m_ordersRepo()->shopLivePage(m_shop.shopId(), dayStart, std::nullopt, limit);
    } catch (...) {
        if (self && self->m_ordersLoad.isLatest(ticket))
            self->loadingOrders = false;
        throw;
    }
    if (self && self->m_ordersLoad.isLatest(ticket)) {
        self->m_shop.markRead(ShopList::Orders);
        self->m_liveNext = page.next;
        self->orders = std::move(page.orders);
        self->loadingOrders = false;
    }
}

QCoro::Task<> ShopOrders::loadMoreOrders()
{
    if (!m_liveNext || m_liveMoreLoading || !m_shop.hasRead(ShopList::Orders))
        co_return;
    const quint64 ticket = m_ordersLoad.latest();
    const OrdersRepository::PageCursor after = *m_liveNext;
    const kit::Guard self(this);
    const QDateTime dayStart(kit::Clock::current().now().toLocalTime().date(), QTime(0, 0));
    m_liveMoreLoading = true;
    OrdersRepository::OrdersPage page;
    try {
        page = co_await m_ordersRepo()->shopLivePage(m_shop.shopId(), dayStart, after, livePageSize);
    } catch (...) {
        // The list stays as it is; a page of a read replaced since is nobody's to say.
        if (!self)
            throw;
        self->m_liveMoreLoading = false;
        if (self->m_ordersLoad.isLatest(ticket))
            throw;
        co_return;
    }
    if (!self)
        co_return;
    self->m_liveMoreLoading = false;
    if (!self->m_ordersLoad.isLatest(ticket))
        co_return;
    self->m_liveNext = page.next;
    // A row merged live may already be held: the page's copy replaces it.
    self->orders.update([&page](QList<OrderModel> &list) {
        for (const OrderModel &order : page.orders)
            list.removeIf([&order](const OrderModel &o) { return o.id() == order.id(); });
        list.append(page.orders);
    });
}

void ShopOrders::openChannels(supabase::Client &client, const QString &shopId)
{
    const kit::Guard self(this);
    const LiveTable feed = OrdersRepository::shopLive(shopId);
    m_channels.open(client,
                    {{feed.topic, [&client, feed, self] {
                          return openDecodedChannel<OrderChange>(
                              client, feed, &OrdersRepository::decodeShopChange,
                              [self](const std::optional<OrderChange> &change) {
                                  if (!self)
                                      return;
                                  if (!change) {
                                      self->orderChanged(QString(), false, false);
                                      if (self->m_shop.wants(ShopList::Orders))
                                          self->m_reload();
                                      return;
                                  }
                                  self->orderChanged(change->id, change->deleted, change->archived);
                              });
                      }}});
}

QCoro::Task<OrdersRepository::OrdersPage>
ShopOrders::readHistoryPage(std::optional<OrdersRepository::PageCursor> after) const
{
    const std::optional<DateRange> range = m_historyRange;
    co_return co_await m_ordersRepo()->shopHistoryPage(
        m_shop.shopId(), range ? std::optional(range->start) : std::nullopt,
        range ? std::optional(range->end) : std::nullopt, after, historyPageSize);
}

QCoro::Task<> ShopOrders::loadOrderHistory()
{
    const quint64 generation = m_historyLoad.start();
    const kit::Guard self(this);
    m_historyPageLoading = true;
    try {
        OrdersRepository::OrdersPage page = co_await readHistoryPage(std::nullopt);
        if (!self || !self->m_historyLoad.isLatest(generation))
            co_return;
        self->m_historyPageLoading = false;
        self->m_historyRead = true;
        self->m_historyCursor = page.next;
        self->historyComplete = !page.next.has_value();
        self->orderHistory = std::move(page.orders);
    } catch (...) {
        // What was shown stays. A read a newer one replaced is nobody's to say.
        if (self && !self->m_historyLoad.isLatest(generation))
            co_return;
        if (self)
            self->m_historyPageLoading = false;
        throw;
    }
    co_await self->loadHistoryTotal();
}

QCoro::Task<> ShopOrders::loadMoreOrderHistory()
{
    if (m_historyPageLoading || !m_historyCursor)
        co_return;
    const quint64 generation = m_historyLoad.latest();
    const kit::Guard self(this);
    m_historyPageLoading = true;
    try {
        OrdersRepository::OrdersPage page = co_await readHistoryPage(m_historyCursor);
        if (!self || !self->m_historyLoad.isLatest(generation))
            co_return;
        self->m_historyPageLoading = false;
        self->m_historyCursor = page.next;
        self->historyComplete = !page.next.has_value();
        // A row merged live may already be held: the page's copy replaces it.
        self->orderHistory.update([&page](QList<OrderModel> &list) {
            for (const OrderModel &order : page.orders)
                list.removeIf([&order](const OrderModel &o) { return o.id() == order.id(); });
            list.append(page.orders);
        });
    } catch (...) {
        // The pages read stay. A page of a read replaced since is nobody's to say.
        if (self && !self->m_historyLoad.isLatest(generation))
            co_return;
        if (self)
            self->m_historyPageLoading = false;
        throw;
    }
}

QCoro::Task<> ShopOrders::setHistoryRange(std::optional<DateRange> range)
{
    if (range != m_historyRange)
        historyTotal = std::optional<Decimal>();
    m_historyRange = range;
    return loadOrderHistory();
}

QCoro::Task<std::optional<OrderModel>> ShopOrders::findOrderByReference(QString reference)
{
    for (const QList<OrderModel> *list : {&orders(), &orderHistory()}) {
        for (const OrderModel &order : *list) {
            if (CodeGen::refFromId(order.id()) == reference)
                co_return order;
        }
    }
    co_return co_await m_ordersRepo()->shopFindByReference(m_shop.shopId(), reference);
}

QCoro::Task<> ShopOrders::loadHistoryTotal()
{
    const quint64 generation = m_historyLoad.latest();
    const kit::Guard self(this);
    try {
        const std::optional<DateRange> range = m_historyRange;
        const Decimal total =
            co_await m_ordersRepo()->shopCompletedTotal(range ? std::optional(range->start) : std::nullopt,
                                                        range ? std::optional(range->end) : std::nullopt);
        if (self && self->m_historyLoad.isLatest(generation))
            self->historyTotal = std::optional(total);
    } catch (...) {
        // The total shown stays. One of a read replaced since is nobody's to say.
        if (self && self->m_historyLoad.isLatest(generation))
            throw;
    }
}

QCoro::Task<> ShopOrders::refreshHistoryTotal()
{
    try {
        co_await loadHistoryTotal();
    } catch (...) {
        // After a live change: the total shown stays until the next change or reading of the history.
    }
}

QCoro::Task<QList<int>> ShopOrders::orderCounts(QList<ChartRange> ranges)
{
    co_return co_await m_ordersRepo()->shopOrderCounts(chartSpans(ranges));
}

void ShopOrders::orderChanged(const QString &orderId, bool deleted, bool archived)
{
    m_shop.countersChanged();
    m_shop.ordersVersion.update([](int &version) { ++version; });
    m_dueUnknown = true;
    if (orderId.isEmpty())
        return;
    // Nothing held to merge into: the lists are read whole when a screen asks for them.
    if (!m_shop.wants(ShopList::Orders) && !m_historyRead)
        return;
    // A change during the first read may be older than its answer, or newer: read again after it.
    if (m_shop.wants(ShopList::Orders) && !m_shop.hasRead(ShopList::Orders))
        m_reload();
    if (deleted) {
        m_changedRows.remove(orderId);
        if (mergeOrder(orderId, std::nullopt, archived))
            kit::spawn(refreshHistoryTotal(), "history total after a deletion");
        return;
    }
    m_changedRows.insert(orderId, archived);
    if (!m_readingChangedRows)
        kit::spawn(readChangedOrders(), "live order changes");
}

QCoro::Task<> ShopOrders::readChangedOrders()
{
    const kit::Guard self(this);
    m_readingChangedRows = true;
    // One turn of the event loop: the rest of a burst arrives and is read with the first row.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    bool historyTouched = false;
    while (self && !self->m_changedRows.isEmpty()) {
        // A row changed again while it was read is read once more on the next round.
        QHash<QString, bool> batch;
        for (auto it = self->m_changedRows.begin(); it != self->m_changedRows.end() && batch.size() < 100;) {
            batch.insert(it.key(), it.value());
            it = self->m_changedRows.erase(it);
        }
        QList<OrderModel> found;
        try {
            found = co_await m_ordersRepo()->shopFindMany(m_shop.shopId(), batch.keys());
        } catch (...) {
            // Lost changes come back with the next full reload.
            continue;
        }
        if (!self)
            co_return;
        for (auto it = batch.cbegin(); it != batch.cend(); ++it) {
            if (self->m_changedRows.contains(it.key()))
                continue;
            const auto at = std::find_if(found.cbegin(), found.cend(),
                                         [&it](const OrderModel &o) { return o.id() == it.key(); });
            const std::optional<OrderModel> order =
                at == found.cend() ? std::nullopt : std::optional<OrderModel>(*at);
            historyTouched = self->mergeOrder(it.key(), order, it.value()) || historyTouched;
        }
    }
    if (!self)
        co_return;
    self->m_readingChangedRows = false;
    if (historyTouched)
        co_await self->refreshHistoryTotal();
}

bool ShopOrders::mergeOrder(const QString &orderId, const std::optional<OrderModel> &order, bool archived)
{
    const QDateTime dayStart(kit::Clock::current().now().toLocalTime().date(), QTime(0, 0));
    const bool finished = order && order->isHistory();
    const bool live = order && !archived && (!finished || order->createdAt() >= dayStart);
    if (m_shop.wants(ShopList::Orders)) {
        QList<OrderModel> current = orders();
        // Older than the last row held while pages remain: it comes with its page.
        const bool beyond =
            live && m_liveNext && !current.isEmpty() && historyComesBefore(current.last(), *order);
        if (placeOrderRow(current, orderId, live && !beyond ? order : std::nullopt))
            orders = std::move(current);
    }

    if (!m_historyRead)
        return false;
    // A finished row belongs to the history held when it is in the period and not older than the
    // last row read (older rows come with their page).
    QList<OrderModel> history = orderHistory();
    bool held = finished && dateInRange(order->createdAt(), m_historyRange);
    if (held && m_historyCursor && !history.isEmpty())
        held = !historyComesBefore(history.last(), *order);
    const bool wasHeld = std::any_of(history.cbegin(), history.cend(),
                                     [&orderId](const OrderModel &o) { return o.id() == orderId; });
    if (placeOrderRow(history, orderId, held ? order : std::nullopt))
        orderHistory = std::move(history);
    return held || wasHeld || (finished && dateInRange(order->createdAt(), m_historyRange));
}

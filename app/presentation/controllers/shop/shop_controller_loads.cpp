// The shop's lists. Each load keeps its field as it was on any failure and stores its result only
// when no newer load of the same list started meanwhile.
#include "presentation/controllers/shop/shop_controller.h"

#include "data/repositories/chat_repository.h"
#include "data/repositories/credit_books_repository.h"
#include "data/repositories/finance_repository.h"
#include "data/repositories/memberships_repository.h"
#include "data/repositories/offline_books_repository.h"
#include "data/repositories/orders_repository.h"
#include "data/repositories/stock_repository.h"

#include "kit/clock.h"
#include "kit/spawn.h"

#include <QCoroTimer>
#include <QSet>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

QCoro::Task<> ShopController::loadOrders()
{
    const quint64 ticket = takeTicket(List::Orders);
    QPointer<ShopController> self(this);
    const QDateTime dayStart(kit::Clock::current().now().toLocalTime().date(), QTime(0, 0));
    QList<OrderModel> list = co_await OrdersRepository().shopLive(_shopId(), dayStart);
    if (self && self->isNewest(List::Orders, ticket))
        self->orders = std::move(list);
}

QCoro::Task<> ShopController::loadProducts()
{
    const QString shopId = _shopId();
    const quint64 ticket = takeTicket(List::Products);
    QPointer<ShopController> self(this);
    loadingProducts = true;
    try {
        QList<ProductModel> list = co_await StockRepository().shopProducts(shopId);
        if (!self)
            co_return;
        if (self->isNewest(List::Products, ticket))
            self->products = std::move(list);
        self->loadingProducts = false;
    } catch (...) {
        if (self)
            self->loadingProducts = false;
        throw;
    }
}

void ShopController::_productChanged(const QString &productId, bool deleted)
{
    if (productId.isEmpty())
        return;
    if (deleted) {
        m_changedProducts.remove(productId);
        products.update([&productId](QList<ProductModel> &rows) {
            rows.removeIf([&productId](const ProductModel &row) { return row.id() == productId; });
        });
        return;
    }
    m_changedProducts.insert(productId);
    if (!m_readingChangedProducts)
        kit::spawn(_readChanged(&ShopController::m_changedProducts, &ShopController::m_readingChangedProducts,
                                &ShopController::_refreshProducts),
                   "live product changes");
}

QCoro::Task<> ShopController::_readChanged(QSet<QString> ShopController::*pending,
                                           bool ShopController::*reading,
                                           QCoro::Task<> (ShopController::*refresh)(QStringList))
{
    QPointer<ShopController> self(this);
    this->*reading = true;
    // One turn of the event loop: the rest of a burst (the lines and debt of one sale) comes with
    // the first.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    while (self && !(self->*pending).isEmpty()) {
        // A row changed again while it was read is read once more on the next round.
        QStringList batch;
        for (auto it = (self->*pending).begin(); it != (self->*pending).end() && batch.size() < 100;) {
            batch.append(*it);
            it = (self->*pending).erase(it);
        }
        try {
            co_await (self->*refresh)(batch);
        } catch (...) {
            // Lost changes come back with the next full read.
        }
    }
    if (self)
        self.data()->*reading = false;
}

void ShopController::_mergeProducts(const QStringList &ids, const QList<ProductModel> &found)
{
    products.update([&](QList<ProductModel> &rows) {
        for (const QString &id : ids) {
            // Changed again while it was read: the next read brings it.
            if (m_changedProducts.contains(id))
                continue;
            const auto read = std::find_if(found.cbegin(), found.cend(),
                                           [&id](const ProductModel &p) { return p.id() == id; });
            const auto held =
                std::find_if(rows.begin(), rows.end(), [&id](const ProductModel &p) { return p.id() == id; });
            if (read == found.cend()) {
                // Gone from the shop's products (deleted, or no longer the shop's).
                if (held != rows.end())
                    rows.erase(held);
            } else if (held != rows.end()) {
                *held = *read;
            } else {
                // A new product takes its place among the newest created first.
                const auto at = std::find_if(rows.begin(), rows.end(), [&read](const ProductModel &p) {
                    return p.createdAt() < read->createdAt();
                });
                rows.insert(at, *read);
            }
        }
    });
}

QCoro::Task<> ShopController::_refreshProducts(QStringList ids)
{
    ids.removeDuplicates();
    ids.removeAll(QString());
    if (ids.isEmpty())
        co_return;
    QPointer<ShopController> self(this);
    const QList<ProductModel> found = co_await StockRepository().shopProductsByIds(_shopId(), ids);
    if (self)
        self->_mergeProducts(ids, found);
}

QCoro::Task<> ShopController::_refreshClients(QStringList customerIds)
{
    customerIds.removeDuplicates();
    customerIds.removeAll(QString());
    if (customerIds.isEmpty())
        co_return;
    QPointer<ShopController> self(this);
    const quint64 ticket = m_tickets.value(int(List::Clients));
    const QList<ShopCustomerModel> found =
        co_await MembershipsRepository().shopClientsAmong(_shopId(), customerIds);
    // A full read started meanwhile brings these rows too.
    if (!self || !self->isNewest(List::Clients, ticket))
        co_return;
    self->clients.update([&](QList<ShopCustomerModel> &rows) {
        for (const QString &id : std::as_const(customerIds)) {
            const auto read = std::find_if(found.cbegin(), found.cend(), [&id](const ShopCustomerModel &c) {
                return c.customerId() == id;
            });
            const auto held = std::find_if(
                rows.begin(), rows.end(), [&id](const ShopCustomerModel &c) { return c.customerId() == id; });
            // Joining and leaving come with the memberships' own feed; a book only changes figures.
            if (read != found.cend() && held != rows.end())
                *held = *read;
        }
    });
}

QCoro::Task<> ShopController::loadClients()
{
    const QString shopId = _shopId();
    const quint64 ticket = takeTicket(List::Clients);
    QPointer<ShopController> self(this);
    const qsizetype previousCount = clients().size();
    loadingClients = true;
    try {
        QList<ShopCustomerModel> list = co_await MembershipsRepository().shopClients(shopId);
        if (!self)
            co_return;
        if (self->isNewest(List::Clients, ticket)) {
            const bool grew = previousCount > 0 && list.size() > previousCount;
            self->clients = std::move(list);
            if (grew)
                self->newClientFlag = true;
        }
        self->loadingClients = false;
    } catch (...) {
        if (self)
            self->loadingClients = false;
        throw;
    }
}

QCoro::Task<> ShopController::loadOfflineCustomers()
{
    const QString shopId = _shopId();
    const quint64 ticket = takeTicket(List::Offline);
    QPointer<ShopController> self(this);
    QList<OfflineCustomerModel> list = co_await OfflineBooksRepository().customers(shopId);
    if (self && self->isNewest(List::Offline, ticket))
        self->offlineCustomers = std::move(list);
}

QCoro::Task<> ShopController::loadPendingPayments()
{
    const QString shopId = _shopId();
    const quint64 ticket = takeTicket(List::Pending);
    QPointer<ShopController> self(this);
    QList<PaymentProofModel> list = co_await FinanceRepository().pendingProofs(shopId);
    if (self && self->isNewest(List::Pending, ticket))
        self->pendingPayments = std::move(list);
}

QCoro::Task<> ShopController::loadCreditRequests()
{
    const QString shopId = _shopId();
    const quint64 ticket = takeTicket(List::Credit);
    QPointer<ShopController> self(this);
    QList<QVariantMap> list = co_await CreditBooksRepository().shopPendingCreditRequests(shopId);
    if (self && self->isNewest(List::Credit, ticket))
        self->creditRequests = std::move(list);
}

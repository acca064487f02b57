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
#include "kit/guard.h"
#include "kit/spawn.h"

#include <QCoroTimer>
#include <QSet>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

// Keeps the controller's lists current in two ways: full loads that replace a list, and small
// reads that merge only the changed rows into it. A full load takes a ticket before suspending and
// stores its answer only while that ticket is the latest. Changed ids gather in a set per list,
// which _readChanged empties in batches through the matching refresh method. For clients and
// offline customers a RowReads object also settles, per row, whether a full read, a small read or
// a removal has the last word.
QCoro::Task<> ShopController::loadOrders()
{
    const quint64 ticket = latest(List::Orders).start();
    const kit::Guard self(this);
    const QDateTime dayStart(kit::Clock::current().now().toLocalTime().date(), QTime(0, 0));
    QList<OrderModel> list = co_await OrdersRepository().shopLive(_shopId(), dayStart);
    if (self && self->latest(List::Orders).isLatest(ticket))
        self->orders = std::move(list);
}

QCoro::Task<> ShopController::loadProducts()
{
    const QString shopId = _shopId();
    const quint64 ticket = latest(List::Products).start();
    const kit::Guard self(this);
    loadingProducts = true;
    try {
        QList<ProductModel> list = co_await StockRepository().shopProducts(shopId);
        if (!self)
            co_return;
        // If load 5 starts while load 4 is still waiting, the answer to 4 is thrown away,
        // whichever arrives first.
        if (self->latest(List::Products).isLatest(ticket))
            self->products = std::move(list);
        self->loadingProducts = false;
    } catch (...) {
        if (self)
            self->loadingProducts = false;
        throw;
    }
}

// A deletion needs no read: the row goes at once, and so does any queued read of it. Other changes
// only queue the id, and a reader already running picks it up on its next round.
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

// The member pointers let one loop serve products, clients and offline customers: the set of
// waiting ids, the flag that a reader is running, and the method that reads a batch. The flag is
// set before the first suspension, so a second change does not start a second reader.
QCoro::Task<> ShopController::_readChanged(QSet<QString> ShopController::*pending,
                                           bool ShopController::*reading,
                                           QCoro::Task<> (ShopController::*refresh)(QStringList))
{
    const kit::Guard self(this);
    this->*reading = true;
    // One turn of the event loop: the rest of a burst (the lines and debt of one sale) comes with
    // the first.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    while (self && !(self->*pending).isEmpty()) {
        // A row changed again while it was read is read once more on the next round.
        QStringList batch;
        // Ids leave the set before they are read, so one reported again during the read is
        // inserted anew and not lost. At most 100 go at a time: 250 waiting ids make rounds of
        // 100, 100 and 50.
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
    // Nothing suspends between finding the set empty and clearing the flag, so a change arriving
    // afterwards starts a new reader.
    if (self)
        self.data()->*reading = false;
}

// Goes by the ids asked for, not by the rows found, because an id without a row is itself an
// answer: the product has to leave the list.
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
                    // Finds the first older row, or the end. With rows created on the 9th, 7th and
                    // 3rd, a product of the 8th lands between the 9th and the 7th.
                    return p.createdAt() < read->createdAt();
                });
                rows.insert(at, *read);
            }
        }
    });
}

// Duplicates and empty ids are removed first; if nothing remains, no query is sent.
QCoro::Task<> ShopController::_refreshProducts(QStringList ids)
{
    ids.removeDuplicates();
    ids.removeAll(QString());
    if (ids.isEmpty())
        co_return;
    const kit::Guard self(this);
    const QList<ProductModel> found = co_await StockRepository().shopProductsByIds(_shopId(), ids);
    if (self)
        self->_mergeProducts(ids, found);
}

namespace {

// Makes `rows` hold, for each of `ids` that `reads` still lets the read `mark` store, what a full
// read would: the row found in place (moved where `newer` puts it if its order key changed), or
// nothing. Answers whether a row not held before was added.
template<typename Row, typename IdOf, typename Newer>
bool mergeRead(QList<Row> &rows, const QStringList &ids, const QList<Row> &found, RowReads &reads,
               quint64 mark, IdOf idOf, Newer newer)
{
    bool added = false;
    for (const QString &id : ids) {
        if (!reads.claim(id, mark))
            continue; // a newer read or a removal has the last word
        const auto read =
            std::find_if(found.cbegin(), found.cend(), [&](const Row &r) { return idOf(r) == id; });
        const auto held = std::find_if(rows.begin(), rows.end(), [&](const Row &r) { return idOf(r) == id; });
        // Remembered now because erasing the row below makes `held` unusable, and the result still
        // depends on it.
        const bool wasHeld = held != rows.end();
        // Neither row is newer than the other, so the order key is the same and the row can be
        // replaced where it stands.
        if (wasHeld && read != found.cend() && !newer(*read, *held) && !newer(*held, *read)) {
            *held = *read;
            continue;
        }
        if (wasHeld)
            rows.erase(held);
        if (read == found.cend())
            continue;
        // After the rows as new as it: where the full read's order puts it.
        rows.insert(std::find_if(rows.begin(), rows.end(), [&](const Row &r) { return newer(*read, r); }),
                    *read);
        // A row that was only moved does not count as added.
        added = added || !wasHeld;
    }
    return added;
}

} // namespace

QCoro::Task<> ShopController::_refreshClients(QStringList customerIds)
{
    customerIds.removeDuplicates();
    customerIds.removeAll(QString());
    if (customerIds.isEmpty())
        co_return;
    const QString shopId = _shopId();
    const kit::Guard self(this);
    // Only looks at the current ticket and takes none of its own: a small read must not make a
    // full load under way discard its answer, but must notice one that starts later.
    const quint64 ticket = latest(List::Clients).latest();
    const quint64 mark = m_clientReads.start(customerIds);
    QList<ShopCustomerModel> found;
    try {
        found = co_await MembershipsRepository().shopClientsAmong(shopId, customerIds);
    } catch (...) {
        // Withdraws this read's mark on the ids, since it brings no answer to store.
        if (self)
            self->m_clientReads.drop(customerIds, mark);
        throw;
    }
    if (!self)
        co_return;
    // A full read started meanwhile brings these rows too.
    if (!self->latest(List::Clients).isLatest(ticket)) {
        self->m_clientReads.drop(customerIds, mark);
        co_return;
    }
    bool grew = false;
    self->clients.update([&](QList<ShopCustomerModel> &rows) {
        const bool wasEmpty = rows.isEmpty();
        // mergeRead stands first in the condition, so the rows are merged even into an empty list;
        // only the growth is ignored then, as in a first full load.
        grew = mergeRead(
                   rows, customerIds, found, self->m_clientReads, mark,
                   [](const ShopCustomerModel &c) { return c.customerId(); },
                   [](const ShopCustomerModel &a, const ShopCustomerModel &b) {
                       return a.joinedAt() > b.joinedAt();
                   }) &&
               !wasEmpty;
    });
    // As after a full read that found more clients.
    if (grew)
        self->newClientFlag = true;
}

// Also starts a reader when the call adds nothing but earlier ids are still waiting.
void ShopController::_queueClients(const QStringList &customerIds)
{
    for (const QString &id : customerIds) {
        if (!id.isEmpty())
            m_changedClients.insert(id);
    }
    if (!m_changedClients.isEmpty() && !m_readingChangedClients)
        kit::spawn(_readChanged(&ShopController::m_changedClients, &ShopController::m_readingChangedClients,
                                &ShopController::_refreshClients),
                   "client changes");
}

// Taking the row out is not enough: the queued read is cancelled, and the removal is noted so that
// a read already under way cannot bring the client back through mergeRead.
void ShopController::_dropClient(const QString &customerId)
{
    m_changedClients.remove(customerId);
    m_clientReads.removed(customerId);
    clients.update([&](QList<ShopCustomerModel> &rows) {
        rows.removeIf([&](const ShopCustomerModel &c) { return c.customerId() == customerId; });
    });
}

QCoro::Task<> ShopController::loadClients()
{
    const QString shopId = _shopId();
    const quint64 ticket = latest(List::Clients).start();
    const kit::Guard self(this);
    // Counted before suspending, to compare with the answer. Going from 12 clients to 13 raises
    // newClientFlag; going from 0 to 12 is a first load and does not.
    const qsizetype previousCount = clients().size();
    loadingClients = true;
    m_clientReads.fullReadStarted();
    // Clients changed while it was on its way are read again after it: its answer may be older.
    const auto ended = [self] {
        if (self)
            self->_queueClients(self->m_clientReads.fullReadEnded());
    };
    try {
        QList<ShopCustomerModel> list = co_await MembershipsRepository().shopClients(shopId);
        if (!self)
            co_return;
        if (self->latest(List::Clients).isLatest(ticket)) {
            const bool grew = previousCount > 0 && list.size() > previousCount;
            self->clients = std::move(list);
            if (grew)
                self->newClientFlag = true;
        }
        self->loadingClients = false;
        // Comes after the list is stored, so the rows queued here are merged into the new list. It
        // also runs for an outdated answer and after a failure, so each full read started is also
        // reported as ended while the controller exists.
        ended();
    } catch (...) {
        if (self)
            self->loadingClients = false;
        ended();
        throw;
    }
}

// Follows loadClients in its order of steps, but has no loading flag and does not report growth.
QCoro::Task<> ShopController::loadOfflineCustomers()
{
    const QString shopId = _shopId();
    const quint64 ticket = latest(List::Offline).start();
    const kit::Guard self(this);
    m_offlineReads.fullReadStarted();
    const auto ended = [self] {
        if (self)
            self->_queueOfflineCustomers(self->m_offlineReads.fullReadEnded());
    };
    QList<OfflineCustomerModel> list;
    try {
        list = co_await OfflineBooksRepository().customers(shopId);
    } catch (...) {
        ended();
        throw;
    }
    if (self && self->latest(List::Offline).isLatest(ticket))
        self->offlineCustomers = std::move(list);
    // Runs even when the answer was outdated and not stored, because the rows that changed
    // meanwhile still have to be read.
    ended();
}

// The same steps as _refreshClients, with rows matched by their own id and ordered by creation
// date, newest first. Whether a row was added is of no interest here.
QCoro::Task<> ShopController::_refreshOfflineCustomers(QStringList ids)
{
    ids.removeDuplicates();
    ids.removeAll(QString());
    if (ids.isEmpty())
        co_return;
    const QString shopId = _shopId();
    const kit::Guard self(this);
    const quint64 ticket = latest(List::Offline).latest();
    const quint64 mark = m_offlineReads.start(ids);
    QList<OfflineCustomerModel> found;
    try {
        found = co_await OfflineBooksRepository().customersAmong(shopId, ids);
    } catch (...) {
        if (self)
            self->m_offlineReads.drop(ids, mark);
        throw;
    }
    if (!self)
        co_return;
    // A full load has started since and will bring these rows, so this answer is dropped together
    // with its mark.
    if (!self->latest(List::Offline).isLatest(ticket)) {
        self->m_offlineReads.drop(ids, mark);
        co_return;
    }
    self->offlineCustomers.update([&](QList<OfflineCustomerModel> &rows) {
        mergeRead(
            rows, ids, found, self->m_offlineReads, mark,
            [](const OfflineCustomerModel &c) { return c.id(); },
            [](const OfflineCustomerModel &a, const OfflineCustomerModel &b) {
                return a.createdAt() > b.createdAt();
            });
    });
}

void ShopController::_queueOfflineCustomers(const QStringList &ids)
{
    for (const QString &id : ids) {
        if (!id.isEmpty())
            m_changedOffline.insert(id);
    }
    if (!m_changedOffline.isEmpty() && !m_readingChangedOffline)
        kit::spawn(_readChanged(&ShopController::m_changedOffline, &ShopController::m_readingChangedOffline,
                                &ShopController::_refreshOfflineCustomers),
                   "offline customer changes");
}

// Cancels the queued read and notes the removal before the row goes, for the same reason as
// _dropClient.
void ShopController::_dropOfflineCustomer(const QString &id)
{
    m_changedOffline.remove(id);
    m_offlineReads.removed(id);
    offlineCustomers.update([&](QList<OfflineCustomerModel> &rows) {
        rows.removeIf([&](const OfflineCustomerModel &c) { return c.id() == id; });
    });
}

// An exception from the read skips the assignment and reaches the caller, so the old list stays.
QCoro::Task<> ShopController::loadPendingPayments()
{
    const QString shopId = _shopId();
    const quint64 ticket = latest(List::Pending).start();
    const kit::Guard self(this);
    QList<PaymentProofModel> list = co_await FinanceRepository().pendingProofs(shopId);
    if (self && self->latest(List::Pending).isLatest(ticket))
        self->pendingPayments = std::move(list);
}

// Fills the list that pendingCreditRequestId and pendingCloseRequest search; until it has run,
// approving a request fails with "no_request".
QCoro::Task<> ShopController::loadCreditRequests()
{
    const QString shopId = _shopId();
    const quint64 ticket = latest(List::Credit).start();
    const kit::Guard self(this);
    QList<QVariantMap> list = co_await CreditBooksRepository().shopPendingCreditRequests(shopId);
    if (self && self->latest(List::Credit).isLatest(ticket))
        self->creditRequests = std::move(list);
}

// The shop's customers held live: the app clients with their balances, the offline customers and
// the credit requests. Each load keeps its field as it was on any failure and stores its result
// only when no newer load of the same list started meanwhile.
#include "presentation/controllers/shop/shop_clients.h"

#include "data/repositories/credit_books_repository.h"
#include "data/repositories/live_channel.h"
#include "data/repositories/memberships_repository.h"
#include "data/repositories/offline_books_repository.h"
#include "presentation/controllers/common/await_all.h"
#include "presentation/controllers/common/role_controller_support.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/controllers/shop/shop_name.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/spawn.h"

// The four callbacks are built once and shared by all later changes. Two of them run
// `reloadHeld()`: one for debt changes, one for membership changes that do not say whose they are.
// Each checks its guard when it runs, since a reload may come due after this object is gone.
ShopClients::ShopClients(ShopController &shop)
    : QObject(&shop), m_shop(shop), m_booksRepo(shop.backendOrNull()), m_offlineRepo(shop.backendOrNull()),
      m_membershipsRepo(shop.backendOrNull())
{
    const kit::Guard self(this);
    m_reloadClients = roles::coalescedReload(
        [self]() -> QCoro::Task<> { return self ? self->reloadHeld() : roles::nothing(); },
        QStringLiteral("clients reload after a debt change"));
    m_reloadLiveClients = roles::coalescedReload(
        [self]() -> QCoro::Task<> { return self ? self->reloadHeld() : roles::nothing(); },
        QStringLiteral("live clients reload"));
    m_reloadOffline = roles::coalescedReload(
        [self]() -> QCoro::Task<> { return self ? self->loadOfflineCustomers() : roles::nothing(); },
        QStringLiteral("live offline customers reload"));
    m_reloadCredit = roles::coalescedReload(
        [self]() -> QCoro::Task<> { return self ? self->loadCreditRequests() : roles::nothing(); },
        QStringLiteral("live credit requests reload"));
}

QString ShopClients::shopName() const
{
    return shopNameOf(m_shop.shop());
}

// Opens four feeds. Credit requests are reloaded whole at each change; the other three decode the
// change and touch one customer where they can. The openers hold `client` by reference, so it must
// live as long as they may be called.
void ShopClients::openChannels(supabase::Client &client, const QString &shopId)
{
    const kit::Guard self(this);
    const LiveTable requests = CreditBooksRepository::shopCreditRequestsFeed(shopId);
    const LiveTable members = MembershipsRepository::shopClientsFeed(shopId);
    const LiveTable offline = OfflineBooksRepository::shopCustomersFeed(shopId);
    const LiveTable debts = CreditBooksRepository::shopDebtsFeed(shopId);
    m_channels.open(client,
                    {
                        {requests.topic,
                         [&client, requests, self] {
                             return openLiveChannel(client, requests, [self] {
                                 if (self)
                                     self->m_reloadCredit();
                             });
                         }},
                        // One membership changed: that client is read, or leaves; the whole list only when
                        // the change does not say whose it is.
                        {members.topic,
                         [&client, members, self] {
                             return openDecodedChannel<MembershipChange>(
                                 client, members, &MembershipsRepository::decodeShopClientChange,
                                 [self](const std::optional<MembershipChange> &change) {
                                     if (!self)
                                         return;
                                     if (change) {
                                         self->membershipChanged(change->customerId, change->active);
                                     } else {
                                         // This branch does not pass through
                                         // `membershipChanged()`, so it has to report the counters
                                         // itself.
                                         self->m_shop.countersChanged();
                                         self->m_reloadLiveClients();
                                     }
                                 });
                         }},
                        {offline.topic,
                         [&client, offline, self] {
                             return openDecodedChannel<OfflineCustomerChange>(
                                 client, offline, &OfflineBooksRepository::decodeCustomerChange,
                                 [self](const std::optional<OfflineCustomerChange> &change) {
                                     if (!self)
                                         return;
                                     if (change)
                                         self->offlineCustomerChanged(change->id, change->deleted);
                                     else
                                         self->m_reloadOffline();
                                 });
                         }},
                        // Balances live in the debt entries, not in the memberships: follow them too.
                        // A credit book changed: that client's figures are read again, not every client's.
                        {debts.topic,
                         [&client, debts, self] {
                             return openDecodedChannel<DebtChange>(
                                 client, debts, &CreditBooksRepository::decodeDebtChange,
                                 [self](const std::optional<DebtChange> &change) {
                                     // A change that could not be decoded is passed on as an empty
                                     // id, which `debtEntriesChanged()` takes as "may be anyone"
                                     // and answers with a reload of the list.
                                     if (self)
                                         self->debtEntriesChanged(change ? change->customerId : QString());
                                 });
                         }},
                    });
}

// Whether the list is wanted is asked when the reload runs, not when it was requested, so a list
// no longer wanted by then costs no read.
QCoro::Task<> ShopClients::reloadHeld()
{
    return m_shop.wants(ShopList::Clients) ? loadClients() : roles::nothing();
}

// An empty `customerId` means the customer is unknown. The counters and the version move even when
// the client list is not wanted, since neither depends on it. The version rises at once, without
// waiting for the queued read of the balance.
void ShopClients::debtEntriesChanged(const QString &customerId)
{
    // Who owes and who is settled is counted by the backend.
    m_shop.countersChanged();
    if (m_shop.wants(ShopList::Clients)) {
        if (customerId.isEmpty())
            m_reloadClients();
        else
            queueClients({customerId});
    }
    debtEntriesVersion.update([](int &version) { ++version; });
}

// The counters are reported before the early return, as they change whether or not the list is
// wanted. An active membership may be a new client or a changed one; the queued read handles both,
// because `mergeRead()` adds a row that was not held.
void ShopClients::membershipChanged(const QString &customerId, bool active)
{
    m_shop.countersChanged();
    if (!m_shop.wants(ShopList::Clients))
        return;
    if (active)
        queueClients({customerId});
    else
        dropClient(customerId);
}

// Unlike the clients, offline customers are read again without asking whether their list is
// wanted.
void ShopClients::offlineCustomerChanged(const QString &id, bool deleted)
{
    if (deleted)
        dropOfflineCustomer(id);
    else
        queueOfflineCustomers({id});
}

// Here the caller waits for the figures: the version rises after the refresh has ended, so whoever
// follows it finds the rows just read. `debtEntriesChanged()` raises it without that wait.
QCoro::Task<> ShopClients::reloadBalances(QStringList customerIds)
{
    const kit::Guard self(this);
    co_await roles::awaitAllSettled(roles::taskList(refreshClients(customerIds)));
    if (self)
        self->debtEntriesVersion.update([](int &version) { ++version; });
}

// Reads the named clients and merges them into the list. Two checks guard the result: the ticket
// drops it when a newer full read has started, and the mark drops single rows that a newer read or
// a removal has overtaken. A client asked for but not found loses its row.
QCoro::Task<> ShopClients::refreshClients(QStringList customerIds)
{
    if (!m_shop.wants(ShopList::Clients))
        co_return;
    // A list such as "a", "", "a" shrinks to "a"; with nothing left there is no request.
    customerIds.removeDuplicates();
    customerIds.removeAll(QString());
    if (customerIds.isEmpty())
        co_return;
    const QString shopId = m_shop.shopId();
    const kit::Guard self(this);
    const quint64 ticket = m_clientsLoad.latest();
    // Marks must be set before the wait. If two reads of one client start with marks 4 and 5 and
    // the answer of 4 comes last, its claim fails and the newer row stays.
    const quint64 mark = m_clientReads.start(customerIds);
    QList<ShopCustomerModel> found;
    try {
        found = co_await m_membershipsRepo()->shopClientsAmong(shopId, customerIds);
    } catch (...) {
        // The marks of a read that stores nothing are taken back before the failure goes on to the
        // caller.
        if (self)
            self->m_clientReads.drop(customerIds, mark);
        throw;
    }
    if (!self)
        co_return;
    // A full read started meanwhile brings these rows too.
    if (!self->m_clientsLoad.isLatest(ticket)) {
        self->m_clientReads.drop(customerIds, mark);
        co_return;
    }
    bool grew = false;
    self->clients.update([&](QList<ShopCustomerModel> &rows) {
        const bool wasEmpty = rows.isEmpty();
        // `mergeRead()` stands left of the `&&` on purpose: on the right, an empty list would skip
        // the merge itself and stay empty. Filling an empty list does not count as a new client,
        // so only the flag depends on `wasEmpty`.
        grew = mergeRead(
                   rows, customerIds, found, self->m_clientReads, mark,
                   [](const ShopCustomerModel &c) { return c.customerId(); },
                   [](const ShopCustomerModel &a, const ShopCustomerModel &b) {
                       // Newest joined first, which must match the order of the full read. Rows
                       // with equal times are replaced in place; a changed time moves the row.
                       return a.joinedAt() > b.joinedAt();
                   }) &&
               !wasEmpty;
    });
    // As after a full read that found more clients.
    if (grew)
        self->newClientFlag = true;
}

// Spawned and not awaited, because the live callbacks and `loadClients()` hand over ids without
// waiting for the rows.
void ShopClients::queueClients(const QStringList &customerIds)
{
    if (m_changedClients.add(customerIds))
        kit::spawn(
            readChangedRows(this, &m_changedClients, [this](QStringList ids) { return refreshClients(ids); }),
            "client changes");
}

// All three steps are needed. The id leaves the queue so that no new read starts for it, a read
// under way loses its mark, and then the row goes. With a read under way at mark 5, the removal
// sets mark 6, so the late answer cannot bring the client back.
void ShopClients::dropClient(const QString &customerId)
{
    m_changedClients.ids.remove(customerId);
    m_clientReads.removed(customerId);
    clients.update([&](QList<ShopCustomerModel> &rows) {
        rows.removeIf([&](const ShopCustomerModel &c) { return c.customerId() == customerId; });
    });
}

QCoro::Task<QList<int>> ShopClients::joinedCounts(QList<ChartRange> ranges)
{
    m_shop.shopId();
    co_return co_await m_membershipsRepo()->shopJoinedCounts(chartSpans(ranges));
}

// Looks in the rows held first. Once the full list has been read, a client missing there is taken
// as no client, without a request; before that, a single read decides. A client found that way is
// returned but not added to `clients`.
QCoro::Task<std::optional<ShopCustomerModel>> ShopClients::findClient(QString customerId)
{
    for (const ShopCustomerModel &client : clients()) {
        if (client.customerId() == customerId)
            co_return client;
    }
    if (m_shop.hasRead(ShopList::Clients))
        co_return std::nullopt;
    const QList<ShopCustomerModel> found =
        co_await m_membershipsRepo()->shopClientsAmong(m_shop.shopId(), {customerId});
    if (found.isEmpty())
        co_return std::nullopt;
    co_return found.first();
}

// Replaces the whole list. Starting a new ticket also outdates any `refreshClients()` under way,
// whose rows this read will bring.
QCoro::Task<> ShopClients::loadClients()
{
    const QString shopId = m_shop.shopId();
    const quint64 ticket = m_clientsLoad.start();
    const kit::Guard self(this);
    // Counted before the wait, to be compared with the answer: going from 3 to 4 clients raises
    // the flag, going from 0 to 4 is a first fill and does not.
    const qsizetype previousCount = clients().size();
    loadingClients = true;
    // Each start needs its end, on success and on failure, or the count stays above 0 and the
    // changed rows are not handed back. With two full reads under way, the first end brings the
    // count to 1 and answers nothing; the second brings it to 0 and answers the rows.
    m_clientReads.fullReadStarted();
    // Clients changed while it was on its way are read again after it: its answer may be older.
    const auto ended = [self] {
        if (self)
            self->queueClients(self->m_clientReads.fullReadEnded());
    };
    try {
        QList<ShopCustomerModel> list = co_await m_membershipsRepo()->shopClients(shopId);
        if (!self)
            co_return;
        if (self->m_clientsLoad.isLatest(ticket)) {
            const bool grew = previousCount > 0 && list.size() > previousCount;
            // Marked only when the answer is stored, and ahead of the rows: `findClient()` trusts
            // a missing row once the list counts as read.
            self->m_shop.markRead(ShopList::Clients);
            self->clients = std::move(list);
            if (grew)
                self->newClientFlag = true;
        }
        self->loadingClients = false;
        // Called after the list is stored, so that the rows read again are merged into the new
        // list and not overwritten by it.
        ended();
    } catch (...) {
        if (self)
            self->loadingClients = false;
        ended();
        throw;
    }
}

// Updates the last-seen stamps alone, without reading the clients again. It goes through the rows
// held, so an answer for someone without a row is ignored.
QCoro::Task<> ShopClients::refreshPresence(bool recentOnly)
{
    const QString shopId = m_shop.shopId();
    const kit::Guard self(this);
    const QHash<QString, std::optional<QDateTime>> seen =
        // Twice the online window: room for a device clock a little ahead of the stamps.
        recentOnly ? co_await m_membershipsRepo()->shopClientsSeenSince(
                         kit::Clock::current().now().addSecs(-2 * ShopCustomerModel::onlineWindowSecs))
                   : co_await m_membershipsRepo()->shopClientsLastSeen(shopId);
    if (!self)
        co_return;
    // Copied after the wait, so changes made to the list meanwhile are kept. The copy is put back
    // in one go, and only if a stamp moved, which spares watchers a notice per row.
    QList<ShopCustomerModel> rows = clients();
    bool changed = false;
    for (ShopCustomerModel &row : rows) {
        // Only newer: a full read that landed first may hold a later stamp than this answer.
        const auto stamp = seen.constFind(row.customerId());
        // With 10:05 held, an answer of 10:03 or 10:05 is skipped and one of 10:06 is taken. A row
        // without a stamp takes any; an empty answer does not erase a stamp.
        if (stamp == seen.cend() || !*stamp || (row.lastSeen() && **stamp <= *row.lastSeen()))
            continue;
        // The model is rebuilt from its own fields with one replaced, so the balance and the rest
        // stay as they were.
        ShopCustomerModel::Fields fields = row.fields();
        fields.lastSeen = *stamp;
        row = ShopCustomerModel(std::move(fields));
        changed = true;
    }
    if (changed)
        clients = std::move(rows);
}

// Works as `loadClients()` does, without the loading and new-client flags.
QCoro::Task<> ShopClients::loadOfflineCustomers()
{
    const QString shopId = m_shop.shopId();
    const quint64 ticket = m_offlineLoad.start();
    const kit::Guard self(this);
    m_offlineReads.fullReadStarted();
    const auto ended = [self] {
        if (self)
            self->queueOfflineCustomers(self->m_offlineReads.fullReadEnded());
    };
    QList<OfflineCustomerModel> list;
    try {
        list = co_await m_offlineRepo()->customers(shopId);
    } catch (...) {
        ended();
        throw;
    }
    // An outdated answer is not stored, yet the read must still be counted as ended below.
    if (self && self->m_offlineLoad.isLatest(ticket))
        self->offlineCustomers = std::move(list);
    ended();
}

// The counterpart of `refreshClients()` for offline customers, with the same ticket and marks.
QCoro::Task<> ShopClients::refreshOfflineCustomers(QStringList ids)
{
    ids.removeDuplicates();
    ids.removeAll(QString());
    if (ids.isEmpty())
        co_return;
    const QString shopId = m_shop.shopId();
    const kit::Guard self(this);
    const quint64 ticket = m_offlineLoad.latest();
    const quint64 mark = m_offlineReads.start(ids);
    QList<OfflineCustomerModel> found;
    try {
        found = co_await m_offlineRepo()->customersAmong(shopId, ids);
    } catch (...) {
        if (self)
            self->m_offlineReads.drop(ids, mark);
        throw;
    }
    if (!self)
        co_return;
    // The newer full read started after this one, so its answer covers these rows.
    if (!self->m_offlineLoad.isLatest(ticket)) {
        self->m_offlineReads.drop(ids, mark);
        co_return;
    }
    self->offlineCustomers.update([&](QList<OfflineCustomerModel> &rows) {
        // The answer is not used, as there is no flag for a new offline customer. An id asked for
        // but missing from `found` loses its row.
        mergeRead(
            rows, ids, found, self->m_offlineReads, mark,
            [](const OfflineCustomerModel &c) { return c.id(); },
            [](const OfflineCustomerModel &a, const OfflineCustomerModel &b) {
                return a.createdAt() > b.createdAt();
            });
    });
}

void ShopClients::queueOfflineCustomers(const QStringList &ids)
{
    if (m_changedOffline.add(ids))
        kit::spawn(readChangedRows(this, &m_changedOffline,
                                   [this](QStringList ids) { return refreshOfflineCustomers(ids); }),
                   "offline customer changes");
}

// Same order as in `dropClient()`: queue, marks, row, so that neither a waiting nor a running read
// restores it.
void ShopClients::dropOfflineCustomer(const QString &id)
{
    m_changedOffline.ids.remove(id);
    m_offlineReads.removed(id);
    offlineCustomers.update([&](QList<OfflineCustomerModel> &rows) {
        rows.removeIf([&](const OfflineCustomerModel &c) { return c.id() == id; });
    });
}

// This list has no reads of single rows, so a ticket is enough: if the first of two loads answers
// last, its result is dropped. A failure throws before the store and leaves the requests as they
// were.
QCoro::Task<> ShopClients::loadCreditRequests()
{
    const QString shopId = m_shop.shopId();
    const quint64 ticket = m_creditLoad.start();
    const kit::Guard self(this);
    QList<CreditRequestModel> list = co_await m_booksRepo()->shopPendingCreditRequests(shopId);
    if (self && self->m_creditLoad.isLatest(ticket))
        self->creditRequests = std::move(list);
}

/*
 * Runs one shop's session: it builds the areas for orders, stock, clients, finance, chat and
 * proofs, loads their data and keeps it current. The first refresh starts the loads together and
 * opens the live channels once they have succeeded. Loads started through tracked leave a mark
 * when they fail, which reloadFailed uses to run those again and then open the channels. After a
 * wait the code checks a guard before touching the controller, which may have gone meanwhile.
 */
#include "presentation/controllers/shop/shop_controller.h"

#include "data/repositories/accounts_repository.h"
#include "data/repositories/backend_values.h"
#include "data/repositories/finance_repository.h"
#include "data/repositories/live_channel.h"

#include "core/services/nav_badge_service.h"
#include "presentation/controllers/common/await_all.h"
#include "presentation/controllers/common/role_controller_support.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_name.h"

#include "kit/clock.h"
#include "kit/guard.h"

#include "supabase/client.h"
#include "supabase/errors.h"

#include <stdexcept>

// The initialisers from products on read through the area pointers, so the areas must be set
// first; C++ follows the order of declaration in the class, not the order written here. Each area
// receives the controller while it is still being built, so its constructor must not rely on
// members that are set later.
ShopController::ShopController(supabase::Client *backend, QString shopId, const NavBadgeService *badges,
                               QObject *parent)
    : kit::Controller(parent), m_backend(backend), m_shopId(std::move(shopId)), m_badges(badges),
      m_ordersRepo(backend), m_financeRepo(backend), m_accountsRepo(backend), m_orders(new ShopOrders(*this)),
      m_stock(new ShopStock(*this)), m_clients(new ShopClients(*this)), m_finance(new ShopFinance(*this)),
      m_chat(new ShopChat(*this)), m_proofs(new ShopProofs(*this)), products(m_stock->products),
      orders(m_orders->orders), orderHistory(m_orders->orderHistory),
      historyComplete(m_orders->historyComplete), historyTotal(m_orders->historyTotal),
      clients(m_clients->clients), offlineCustomers(m_clients->offlineCustomers),
      newClientFlag(m_clients->newClientFlag), pendingPayments(m_proofs->pendingPayments),
      conversations(m_chat->conversations), repayments(m_proofs->repayments),
      creditRequests(m_clients->creditRequests), debtEntriesVersion(m_clients->debtEntriesVersion),
      loadingProducts(m_stock->loadingProducts), loadingClients(m_clients->loadingClients),
      loadingOrders(m_orders->loadingOrders)
{
    const kit::Guard self(this);
    m_reloadShop = roles::coalescedReload(
        [self]() -> QCoro::Task<> { return self ? self->loadShop() : roles::nothing(); },
        QStringLiteral("live shop reload"));
    m_reloadCounters = roles::coalescedReload(
        [self]() -> QCoro::Task<> { return self ? self->loadCounters() : roles::nothing(); },
        QStringLiteral("shop counters reload"));
}

ShopController::~ShopController() = default;

supabase::Client *ShopController::backendOrNull() const
{
    return m_backend;
}

// Doubles as the session check: some callers drop the result and want just the exception, which
// stops them before anything is sent. Coroutines copy the id before their first wait, so one
// operation keeps one id throughout.
QString ShopController::shopId() const
{
    if (!Session::speaksFor(&backend(), m_shopId))
        throw supabase::AuthException(QStringLiteral("Auth session missing!"), 401,
                                      QStringLiteral("session_missing"));
    return m_shopId;
}

// Asks the same question as shopId without throwing, for paths that should quietly do nothing once
// the session has ended.
bool ShopController::speaksForShop() const
{
    return Session::speaksFor(m_backend, m_shopId);
}

supabase::Client &ShopController::backend() const
{
    if (!m_backend)
        throw std::logic_error("the shop controller was made before the backend client");
    return *m_backend;
}

void ShopController::onInit()
{
    // Started while the client no longer speaks for its user (signed out, or another user):
    // there is nothing to load, and the session's end closes it.
    if (!speaksForShop())
        return;
    roles::spawnLoad(m_backend, m_shopId, refresh(), "first shop refresh");
    m_orders->startSweep();
    // A tab seen since the counters were read shows nothing new (the bar compares the seen times),
    // and the next reading, after the next change, counts from then: seeing a tab reads nothing.
}

void ShopController::onClose()
{
    m_shopChannels.close("closing a shop channel");
    m_orders->close();
    m_stock->closeChannels();
    m_clients->closeChannels();
    m_chat->closeChannels();
    m_proofs->closeChannels();
}

QCoro::Task<> ShopController::refresh()
{
    const kit::Guard self(this);
    std::vector<QCoro::Task<>> loads = roles::taskList(
        tracked(&ShopController::loadShop), tracked(&ShopController::loadCounters),
        tracked(&ShopController::loadConversations), tracked(&ShopController::loadCreditRequests),
        tracked(&ShopController::loadBankNumbers), tracked(&ShopController::loadOfflineCustomers));
    // Lists that no screen has asked for are left out here; want loads them at their first use.
    for (const ShopList list : {ShopList::Products, ShopList::Orders, ShopList::Clients, ShopList::Proofs}) {
        if (wants(list))
            loads.push_back(tracked(loadOf(list)));
    }
    co_await roles::awaitAll(std::move(loads));
    if (self)
        self->setupRealtime();
}

// The returned member pointer is also the key under which tracked remembers a failure. Proofs
// breaks out to the final return, so the function returns a load on every path.
ShopController::Load ShopController::loadOf(ShopList list)
{
    switch (list) {
    case ShopList::Products:
        return &ShopController::loadProducts;
    case ShopList::Orders:
        return &ShopController::loadOrders;
    case ShopList::Clients:
        return &ShopController::loadClients;
    case ShopList::Proofs:
        break;
    }
    return &ShopController::loadPendingPayments;
}

// The bit is set before the load starts, so a second call meanwhile starts no second load. It
// stays set when the load fails, and the retry then belongs to reloadFailed. Without a session the
// bit is not set, so a later call can still load the list.
void ShopController::want(ShopList list)
{
    if (wants(list) || !speaksForShop())
        return;
    m_wanted |= bit(list);
    roles::spawnLoad(m_backend, m_shopId, tracked(loadOf(list)), "a list a screen shows");
}

// Unlike want, this waits for the load and passes its failure to the caller. Setting the bit makes
// later refreshes include the list.
QCoro::Task<> ShopController::readHeld(ShopList list)
{
    if (hasRead(list))
        co_return;
    m_wanted |= bit(list);
    co_await tracked(loadOf(list));
}

void ShopController::countersChanged()
{
    if (m_reloadCounters && speaksForShop())
        m_reloadCounters();
}

QCoro::Task<> ShopController::loadCounters()
{
    shopId();
    // Readings can overlap: if a second starts before the first has answered, the first one's
    // ticket is no longer the latest and its answer is dropped, even when it arrives last.
    const quint64 ticket = m_countersLoad.start();
    const kit::Guard self(this);
    const NavBadgeService *badges = m_badges;
    const QDateTime ordersSeen = badges ? badges->_seenAt(NavBadgeService::shopOrdersKey) : QDateTime();
    const QDateTime debtsSeen = badges ? badges->_seenAt(NavBadgeService::shopDebtsKey) : QDateTime();
    const QDate today = kit::Clock::current().now().toLocalTime().date();
    ShopCounters read = co_await m_financeRepo()->liveCounters(today, ordersSeen, debtsSeen);
    if (!self || !self->m_countersLoad.isLatest(ticket))
        co_return;
    // The counts are relative to the seen times sent with the request. If the orders tab was seen
    // at 10:00 before and at 10:05 now, and the counts come back equal, the values match but their
    // meaning has moved, so refresh is called below. The times are stored before the counters
    // change, so they already belong to the new counts.
    const bool seenMoved = self->m_countersOrdersSeen != ordersSeen || self->m_countersDebtsSeen != debtsSeen;
    self->m_countersOrdersSeen = ordersSeen;
    self->m_countersDebtsSeen = debtsSeen;
    // More clients than at the last reading: someone joined (as when a full read of the clients
    // finds more).
    if (self->counters() && read.clients > self->counters()->clients)
        self->newClientFlag = true;
    if (self->counters() != std::optional(read))
        self->counters = std::optional(std::move(read));
    else if (seenMoved)
        self->counters.refresh();
}

// Rethrows after noting the failure, so whoever awaits the load still learns of it. A load is
// noted once however often it fails, and its next success clears the note.
QCoro::Task<> ShopController::tracked(Load load)
{
    const kit::Guard self(this);
    try {
        co_await (this->*load)();
    } catch (...) {
        if (self && !self->m_failedLoads.contains(load))
            self->m_failedLoads.append(load);
        throw;
    }
    if (self)
        self->m_failedLoads.removeAll(load);
}

void ShopController::reloadFailed()
{
    if (m_failedLoads.isEmpty() || m_reloadingFailed || !speaksForShop())
        return;
    roles::spawnLoad(m_backend, m_shopId, reloadFailedLoads(), "reloading what failed to load");
}

QCoro::Task<> ShopController::reloadFailedLoads()
{
    const kit::Guard self(this);
    // A QCoro task runs at once up to its first suspension, so this is set before reloadFailed
    // returns and a second call finds it. Both the failing and the normal path clear it, or no
    // later retry could start.
    m_reloadingFailed = true;
    std::vector<QCoro::Task<>> loads;
    for (const Load load : std::as_const(m_failedLoads))
        loads.push_back(tracked(load));
    try {
        co_await roles::awaitAll(std::move(loads));
    } catch (...) {
        if (self)
            self->m_reloadingFailed = false;
        throw;
    }
    if (!self)
        co_return;
    self->m_reloadingFailed = false;
    // Every load has now succeeded: the channels the failed refresh left closed open.
    if (self->m_failedLoads.isEmpty())
        self->setupRealtime();
}

void ShopController::setupRealtime()
{
    if (!speaksForShop())
        return;
    supabase::Client &client = *m_backend;
    const LiveTable shopRow = AccountsRepository::shopRowFeed(m_shopId);
    const kit::Guard self(this);
    // A change of the shop's row triggers the coalesced reload instead of being applied from the
    // event. The opener holds the client by reference, so it must not run once the client is gone.
    m_shopChannels.open(client, {{shopRow.topic, [&client, shopRow, self] {
                                      return openLiveChannel(client, shopRow, [self] {
                                          if (self)
                                              self->m_reloadShop();
                                      });
                                  }}});
    m_orders->openChannels(client, m_shopId);
    m_stock->openChannels(client, m_shopId);
    m_clients->openChannels(client, m_shopId);
    m_chat->openChannels(client, m_shopId);
    m_proofs->openChannels(client, m_shopId);
}

// Sums the same sets that setupRealtime opens; an area that gains channels there belongs here and
// in onClose too.
int ShopController::channelCount(bool joinedOnly) const
{
    return m_shopChannels.count(joinedOnly) + m_orders->channelCount(joinedOnly) +
           m_stock->channelCount(joinedOnly) + m_clients->channelCount(joinedOnly) +
           m_chat->channelCount(joinedOnly) + m_proofs->channelCount(joinedOnly);
}

QCoro::Task<> ShopController::loadShop()
{
    const QString shopId = this->shopId();
    const kit::Guard self(this);
    ShopModel model = co_await m_accountsRepo()->shop(shopId);
    if (self)
        self->shop = std::optional<ShopModel>(std::move(model));
}

QCoro::Task<> ShopController::toggleShopStatus()
{
    if (!shop())
        co_return;
    const QString shopId = this->shopId();
    const bool open = !shop()->isOpen();
    const kit::Guard self(this);
    // The local copy changes after the write succeeded, so a refusal leaves the screen as it was.
    // The new state is put on the model held by then, which keeps other fields a reload brought in
    // during the wait.
    co_await m_accountsRepo()->setShopOpen(shopId, open);
    if (self && self->shop())
        self->shop = std::optional<ShopModel>(self->shop()->copyWith(open));
}

// Calls loadShop directly, not through tracked, so a failed read back is thrown to the caller and
// not left to reloadFailed.
QCoro::Task<> ShopController::updateShopInfo(QString shopName, std::optional<QString> photoUrl)
{
    const QString shopId = this->shopId();
    const kit::Guard self(this);
    co_await m_accountsRepo()->updateShopInfo(shopId, shopName, photoUrl);
    if (self)
        co_await self->loadShop();
}

QCoro::Task<> ShopController::loadBankNumbers()
{
    const QString shopId = this->shopId();
    const kit::Guard self(this);
    QMap<QString, QString> numbers = co_await m_accountsRepo()->bankNumbers(shopId);
    if (self)
        self->bankNumbers = std::move(numbers);
}

// ShopClients::updateCreditSettings compares this text with a QDate in ISO form; if the two forms
// differed, saving an unchanged expiry would log a change.
QString ShopController::rpcDate(const QDateTime &time)
{
    return backend_values::date(time);
}

QString ShopController::isoLocal(const QDateTime &time)
{
    return backend_values::isoLocal(time);
}

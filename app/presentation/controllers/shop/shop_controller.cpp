#include "presentation/controllers/shop/shop_controller.h"

#include "data/repositories/accounts_repository.h"
#include "data/repositories/backend_values.h"
#include "data/repositories/chat_repository.h"
#include "data/repositories/credit_books_repository.h"
#include "data/repositories/finance_repository.h"
#include "data/repositories/live_channel.h"
#include "data/repositories/memberships_repository.h"
#include "data/repositories/offline_books_repository.h"
#include "data/repositories/orders_repository.h"
#include "data/repositories/stock_repository.h"

#include "core/services/auth_service.h"
#include "core/services/supabase_service.h"
#include "presentation/controllers/common/await_all.h"
#include "presentation/controllers/common/role_controller_support.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/spawn.h"

#include "supabase/client.h"
#include "supabase/errors.h"
#include "supabase/realtime.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

using namespace Qt::StringLiterals;

ShopController::ShopController(QObject *parent) : kit::Controller(parent)
{
    const kit::Guard self(this);
    m_reloadAfterRefusedReady = roles::coalescedReload(
        [self]() -> QCoro::Task<> { return self ? self->loadOrders() : roles::nothing(); },
        QStringLiteral("orders reload after a refused ready"));
    m_reloadClients = roles::coalescedReload(
        [self]() -> QCoro::Task<> { return self ? self->loadClients() : roles::nothing(); },
        QStringLiteral("clients reload after a debt change"));
}

ShopController::~ShopController() = default;

ShopController *ShopController::to()
{
    return kit::Registry::instance().findOrPut<ShopController>([] { return new ShopController; }, true);
}

QString ShopController::_shopId()
{
    const std::optional<QString> userId = AuthService::instance().currentUserId();
    if (!userId)
        throw supabase::AuthException(u"Auth session missing!"_s, 401, u"session_missing"_s);
    return *userId;
}

QString ShopController::shopName() const
{
    return shop() ? shop()->shopName() : QString();
}

void ShopController::onInit()
{
    // Made while signing out (a screen built after the session ended): there is nothing to load,
    // and the sign-out removes it.
    if (!AuthService::instance().currentUserId())
        return;
    roles::spawnLoad(refresh(), "first shop refresh");
    m_autoReadyTimer = kit::Clock::current().createTimer(this);
    connect(m_autoReadyTimer, &kit::ClockTimer::timeout, this, &ShopController::_autoReadySweep);
    m_autoReadyTimer->start(std::chrono::milliseconds(autoReadyPeriodMs));
}

void ShopController::onClose()
{
    if (m_autoReadyTimer) {
        m_autoReadyTimer->stop();
        m_autoReadyTimer->deleteLater();
    }
    roles::closeChannels(std::exchange(m_channels, {}), "closing a shop channel");
}

QCoro::Task<> ShopController::refresh()
{
    const kit::Guard self(this);
    co_await roles::awaitAll(roles::taskList(
        tracked(&ShopController::loadShop), tracked(&ShopController::loadProducts),
        tracked(&ShopController::loadOrders), tracked(&ShopController::loadClients),
        tracked(&ShopController::loadPendingPayments), tracked(&ShopController::loadConversations),
        tracked(&ShopController::loadCreditRequests), tracked(&ShopController::loadBankNumbers),
        tracked(&ShopController::loadOfflineCustomers)));
    if (self)
        self->_setupRealtime();
}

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
    if (m_failedLoads.isEmpty() || m_reloadingFailed || !AuthService::instance().currentUserId())
        return;
    roles::spawnLoad(reloadFailedLoads(), "reloading what failed to load");
}

QCoro::Task<> ShopController::reloadFailedLoads()
{
    const kit::Guard self(this);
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
        self->_setupRealtime();
}

void ShopController::own(supabase::RealtimeChannel *channel)
{
    m_channels.append(channel);
}

void ShopController::_setupRealtime()
{
    const std::optional<QString> shopId = AuthService::instance().currentUserId();
    if (!shopId || !SupabaseService::instance().hasClient())
        return;
    using RowChange = std::function<void(const supabase::PostgresChangePayload &)>;
    struct Binding
    {
        LiveTable feed;
        std::function<void()> reload;
        // Set where the list merges the changed row instead of reloading.
        RowChange merge = {};
    };
    const kit::Guard self(this);
    const auto spawnReload = [self](QCoro::Task<> (ShopController::*load)(), const char *what) {
        return roles::coalescedReload(
            [self, load]() -> QCoro::Task<> { return self ? (self.data()->*load)() : roles::nothing(); },
            QString::fromLatin1(what));
    };
    const QList<Binding> bindings{
        // One order changed: that row is read and merged, the lists are not read again.
        {OrdersRepository::shopLive(*shopId),
         {},
         [self](const supabase::PostgresChangePayload &change) {
             if (!self)
                 return;
             const bool deleted = change.eventType == "DELETE"_L1;
             const QJsonObject &row = deleted ? change.oldRecord : change.newRecord;
             self->_orderChanged(row.value(u"id"_s).toString(), deleted,
                                 row.value(u"is_archived"_s).toBool());
         }},
        // One product changed (a sale moves the stock of a few): those rows are read and merged.
        {StockRepository::shopLive(*shopId),
         {},
         [self](const supabase::PostgresChangePayload &change) {
             if (!self)
                 return;
             const bool deleted = change.eventType == "DELETE"_L1;
             self->_productChanged((deleted ? change.oldRecord : change.newRecord).value(u"id"_s).toString(),
                                   deleted);
         }},
        {AccountsRepository::shopRowFeed(*shopId),
         spawnReload(&ShopController::loadShop, "live shop reload")},
        {FinanceRepository::proofsLive(*shopId),
         {},
         [self](const supabase::PostgresChangePayload &payload) {
             if (self)
                 self->mergeRepayment(payload.eventType, payload.newRecord,
                                      payload.oldRecord.value(QStringLiteral("id")).toString());
         }},
        {ChatRepository::shopInboxLive(*shopId),
         {},
         [self, reload = spawnReload(&ShopController::loadConversations, "live conversations reload")](
             const supabase::PostgresChangePayload &payload) {
             if (!self)
                 return;
             if (const std::optional<ChatChange> change = ChatRepository::decode(payload))
                 self->mergeConversation(*change);
             else
                 reload();
         }},
        {CreditBooksRepository::shopCreditRequestsFeed(*shopId),
         spawnReload(&ShopController::loadCreditRequests, "live credit requests reload")},
        // One membership changed: that client is read, or leaves; the whole list only when the
        // change does not say whose it is.
        {MembershipsRepository::shopClientsFeed(*shopId),
         {},
         [self, reload = spawnReload(&ShopController::loadClients, "live clients reload")](
             const supabase::PostgresChangePayload &payload) {
             if (!self)
                 return;
             if (const std::optional<MembershipChange> change =
                     MembershipsRepository::decodeShopClientChange(payload))
                 self->_membershipChanged(change->customerId, change->active);
             else
                 reload();
         }},
        {OfflineBooksRepository::shopCustomersFeed(*shopId),
         {},
         [self, reload = spawnReload(&ShopController::loadOfflineCustomers, "live offline customers reload")](
             const supabase::PostgresChangePayload &payload) {
             if (!self)
                 return;
             if (const std::optional<OfflineCustomerChange> change =
                     OfflineBooksRepository::decodeCustomerChange(payload))
                 self->_offlineCustomerChanged(change->id, change->deleted);
             else
                 reload();
         }},
        // Balances live in the debt entries, not in the memberships: follow them too.
        // A credit book changed: that client's figures are read again, not every client's.
        {CreditBooksRepository::shopDebtsFeed(*shopId),
         {},
         [self](const supabase::PostgresChangePayload &change) {
             if (!self)
                 return;
             const QJsonObject &row = change.eventType == "DELETE"_L1 ? change.oldRecord : change.newRecord;
             self->_debtEntriesChanged(row.value(u"customer_id"_s).toString());
         }},
    };
    // Channels still joined stay: joining them again would lose the changes made meanwhile.
    bool allLive = m_channels.size() == bindings.size();
    for (qsizetype i = 0; allLive && i < bindings.size(); ++i)
        allLive = roles::isLive(m_channels.at(i), bindings.at(i).feed.topic);
    if (allLive)
        return;
    roles::closeChannels(std::exchange(m_channels, {}), "replacing a shop channel");

    supabase::Client &client = SupabaseService::instance().client();
    for (const Binding &binding : bindings)
        own(binding.merge ? openLiveRowChannel(client, binding.feed, binding.merge)
                          : openLiveChannel(client, binding.feed, binding.reload));
}

void ShopController::_debtEntriesChanged(const QString &customerId)
{
    if (customerId.isEmpty())
        m_reloadClients();
    else
        _queueClients({customerId});
    debtEntriesVersion.update([](int &version) { ++version; });
}

void ShopController::_membershipChanged(const QString &customerId, bool active)
{
    if (active)
        _queueClients({customerId});
    else
        _dropClient(customerId);
}

void ShopController::_offlineCustomerChanged(const QString &id, bool deleted)
{
    if (deleted)
        _dropOfflineCustomer(id);
    else
        _queueOfflineCustomers({id});
}

QCoro::Task<> ShopController::_reloadBalances(QStringList customerIds)
{
    const kit::Guard self(this);
    co_await roles::awaitAllSettled(roles::taskList(_refreshClients(customerIds)));
    if (self)
        self->debtEntriesVersion.update([](int &version) { ++version; });
}

int ShopController::channelCount() const
{
    int count = 0;
    for (const QPointer<supabase::RealtimeChannel> &channel : m_channels)
        count += channel ? 1 : 0;
    return count;
}

QCoro::Task<> ShopController::loadShop()
{
    const QString shopId = _shopId();
    const kit::Guard self(this);
    ShopModel model = co_await AccountsRepository().shop(shopId);
    if (self)
        self->shop = std::optional<ShopModel>(std::move(model));
}

QCoro::Task<> ShopController::toggleShopStatus()
{
    if (!shop())
        co_return;
    const QString shopId = _shopId();
    const bool open = !shop()->isOpen();
    const kit::Guard self(this);
    co_await AccountsRepository().setShopOpen(shopId, open);
    if (self && self->shop())
        self->shop = std::optional<ShopModel>(self->shop()->copyWith(open));
}

QCoro::Task<> ShopController::updateShopInfo(QString shopName, std::optional<QString> photoUrl)
{
    const QString shopId = _shopId();
    const kit::Guard self(this);
    co_await AccountsRepository().updateShopInfo(shopId, shopName, photoUrl);
    if (self)
        co_await self->loadShop();
}

QCoro::Task<> ShopController::loadBankNumbers()
{
    const QString shopId = _shopId();
    const kit::Guard self(this);
    QMap<QString, QString> numbers = co_await AccountsRepository().bankNumbers(shopId);
    if (self)
        self->bankNumbers = std::move(numbers);
}

QString ShopController::rpcDate(const QDateTime &time)
{
    return backend_values::date(time);
}

QString ShopController::isoLocal(const QDateTime &time)
{
    return backend_values::isoLocal(time);
}

#include "presentation/controllers/shop/shop_controller.h"

#include "core/services/auth_service.h"
#include "core/services/supabase_service.h"
#include "core/services/type_error.h"
#include "presentation/controllers/common/await_all.h"
#include "presentation/controllers/common/role_controller_support.h"

#include "kit/clock.h"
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
    const QPointer<ShopController> self(this);
    m_reloadAfterRefusedReady = roles::coalescedReload(
        [self]() -> QCoro::Task<> { return self ? self->loadOrders() : roles::nothing(); },
        QStringLiteral("orders reload after a refused ready"));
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

quint64 ShopController::takeTicket(List list)
{
    return ++m_tickets[int(list)];
}

bool ShopController::isNewest(List list, quint64 ticket) const
{
    return m_tickets.value(int(list)) == ticket;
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
    QPointer<ShopController> self(this);
    co_await roles::awaitAll(roles::taskList(
        loadShop(), loadProducts(), loadOrders(), loadClients(), loadPendingPayments(), loadAllPayments(),
        loadConversations(), loadCreditRequests(), loadBankNumbers(), loadOfflineCustomers()));
    if (self)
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
    struct Binding
    {
        QString prefix, table, event, column;
        std::function<void()> reload;
    };
    const QPointer<ShopController> self(this);
    const auto spawnReload = [self](QCoro::Task<> (ShopController::*load)(), const char *what) {
        return roles::coalescedReload(
            [self, load]() -> QCoro::Task<> { return self ? (self.data()->*load)() : roles::nothing(); },
            QString::fromLatin1(what));
    };
    const QList<Binding> bindings{
        {u"shop-orders-"_s, u"orders"_s, u"*"_s, u"shop_id"_s,
         spawnReload(&ShopController::loadOrders, "live orders reload")},
        {u"shop-products-"_s, u"products"_s, u"*"_s, u"shop_id"_s,
         spawnReload(&ShopController::loadProducts, "live products reload")},
        {u"shop-data-"_s, u"shops"_s, u"UPDATE"_s, u"id"_s,
         spawnReload(&ShopController::loadShop, "live shop reload")},
        {u"shop-payments-"_s, u"payment_proofs"_s, u"*"_s, u"shop_id"_s,
         [pending = spawnReload(&ShopController::loadPendingPayments, "live pending proofs reload"),
          all = spawnReload(&ShopController::loadAllPayments, "live proofs reload")] {
             pending();
             all();
         }},
        {u"shop-msgs-"_s, u"messages"_s, u"*"_s, u"shop_id"_s,
         spawnReload(&ShopController::loadConversations, "live conversations reload")},
        {u"shop-credit-"_s, u"credit_requests"_s, u"*"_s, u"shop_id"_s,
         spawnReload(&ShopController::loadCreditRequests, "live credit requests reload")},
        {u"shop-clients-"_s, u"shop_customers"_s, u"*"_s, u"shop_id"_s,
         spawnReload(&ShopController::loadClients, "live clients reload")},
        {u"shop-offline-"_s, u"offline_customers"_s, u"*"_s, u"shop_id"_s,
         spawnReload(&ShopController::loadOfflineCustomers, "live offline customers reload")},
    };
    // Channels still joined stay: joining them again would lose the changes made meanwhile.
    bool allLive = m_channels.size() == bindings.size();
    for (qsizetype i = 0; allLive && i < bindings.size(); ++i)
        allLive = roles::isLive(m_channels.at(i), bindings.at(i).prefix + *shopId);
    if (allLive)
        return;
    roles::closeChannels(std::exchange(m_channels, {}), "replacing a shop channel");

    supabase::Client &client = SupabaseService::instance().client();
    for (const Binding &binding : bindings) {
        supabase::RealtimeChannel *channel = client.channel(binding.prefix + *shopId);
        const std::function<void()> reload = binding.reload;
        channel->onPostgresChanges(binding.event, u"public"_s, binding.table,
                                   binding.column + u"=eq."_s + *shopId,
                                   [reload](const supabase::PostgresChangePayload &) { reload(); });
        channel->subscribe();
        own(channel);
    }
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
    QPointer<ShopController> self(this);
    const supabase::PostgrestResponse response = co_await SupabaseService::instance()
                                                     .client()
                                                     .from(u"shops"_s)
                                                     .select(u"*, users(name, phone)"_s)
                                                     .eq(u"id"_s, shopId)
                                                     .single()
                                                     .execute();
    ShopModel model = ShopModel::fromMap(response.data.toObject());
    if (self)
        self->shop = std::optional<ShopModel>(std::move(model));
}

QCoro::Task<> ShopController::toggleShopStatus()
{
    if (!shop())
        co_return;
    const QString shopId = _shopId();
    const bool open = !shop()->isOpen();
    QPointer<ShopController> self(this);
    co_await SupabaseService::instance()
        .client()
        .from(u"shops"_s)
        .update(QJsonObject{{u"is_open"_s, open}})
        .eq(u"id"_s, shopId)
        .execute();
    if (self && self->shop())
        self->shop = std::optional<ShopModel>(self->shop()->copyWith(open));
}

QCoro::Task<> ShopController::updateShopInfo(QString shopName, std::optional<QString> photoUrl)
{
    const QString shopId = _shopId();
    QJsonObject values{{u"shop_name"_s, shopName}};
    if (photoUrl)
        values.insert(u"photo_url"_s, *photoUrl);
    QPointer<ShopController> self(this);
    co_await SupabaseService::instance()
        .client()
        .from(u"shops"_s)
        .update(values)
        .eq(u"id"_s, shopId)
        .execute();
    if (self)
        co_await self->loadShop();
}

QCoro::Task<> ShopController::loadBankNumbers()
{
    const QString shopId = _shopId();
    QPointer<ShopController> self(this);
    const supabase::PostgrestResponse response = co_await SupabaseService::instance()
                                                     .client()
                                                     .from(u"shop_bank_accounts"_s)
                                                     .select(u"bank, number"_s)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .execute();
    QMap<QString, QString> numbers;
    for (const QJsonValue &value : response.data.toArray()) {
        const QJsonObject row = value.toObject();
        const QJsonValue bank = row.value(u"bank"_s);
        const QJsonValue number = row.value(u"number"_s);
        if (!bank.isString() || !number.isString())
            throw TypeError(u"a bank account row is not text"_s);
        numbers.insert(bank.toString(), number.toString());
    }
    if (self)
        self->bankNumbers = numbers;
}

QString ShopController::rpcDate(const QDateTime &time)
{
    const QDate date = time.date();
    return u"%1-%2-%3"_s.arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString ShopController::isoLocal(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    // Qt::ISODateWithMs writes the offset only for zoned times; fixing the offset makes it explicit.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

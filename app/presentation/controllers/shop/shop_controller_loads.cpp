// The shop's lists. Each load keeps its field as it was on any failure and stores its result only
// when no newer load of the same list started meanwhile.
#include "presentation/controllers/shop/shop_controller.h"

#include "data/models/ledger_balance.h"
#include "data/models/order_item_model.h"
#include "data/repositories/chat_repository.h"

#include "core/services/auth_service.h"
#include "core/services/supabase_service.h"
#include "data/repositories/finance_repository.h"
#include "data/repositories/orders_repository.h"
#include "data/repositories/stock_repository.h"

#include "kit/clock.h"

#include "supabase/client.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

supabase::OrderOptions newestFirst()
{
    supabase::OrderOptions options;
    options.ascending = false;
    options.nullsFirst = false;
    return options;
}

supabase::QueryBuilder table(const QString &name)
{
    return SupabaseService::instance().client().from(name);
}

// Copies the named keys of the embedded "users" object into the row (null without it).
void flattenUser(QJsonObject &row, const QList<std::pair<QString, QString>> &keys)
{
    const QJsonValue embedded = row.value(u"users"_s);
    const QJsonObject user = embedded.toObject();
    for (const auto &[from, to] : keys)
        row.insert(to, embedded.isObject() && user.contains(from) ? user.value(from) : QJsonValue());
}

} // namespace

QCoro::Task<> ShopController::loadOrders()
{
    const quint64 ticket = takeTicket(List::Orders);
    QPointer<ShopController> self(this);
    QList<OrderModel> list = co_await OrdersRepository().list(OrdersRepository::Side::Shop, _shopId(), false);
    if (self && self->isNewest(List::Orders, ticket))
        self->orders = std::move(list);
}

QCoro::Task<> ShopController::loadOrderHistory()
{
    const quint64 ticket = takeTicket(List::History);
    QPointer<ShopController> self(this);
    try {
        QList<OrderModel> list =
            co_await OrdersRepository().list(OrdersRepository::Side::Shop, _shopId(), true);
        if (self && self->isNewest(List::History, ticket))
            self->orderHistory = std::move(list);
    } catch (...) {
        // The history is a background view; the previous list stays.
    }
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

QCoro::Task<> ShopController::loadClients()
{
    const QString shopId = _shopId();
    const quint64 ticket = takeTicket(List::Clients);
    QPointer<ShopController> self(this);
    const qsizetype previousCount = clients().size();
    loadingClients = true;
    try {
        // Three requests whatever the number of clients, started together.
        QCoro::Task<supabase::PostgrestResponse> members =
            table(u"shop_customers"_s)
                .select(u"*, users!customer_id(name, phone, photo_url, last_seen)"_s)
                .eq(u"shop_id"_s, shopId)
                .eq(u"is_active"_s, true)
                .order(u"joined_at"_s, newestFirst())
                .execute();
        QCoro::Task<supabase::PostgrestResponse> orderRows =
            table(u"orders"_s).select(u"customer_id"_s).eq(u"shop_id"_s, shopId).execute();
        QCoro::Task<supabase::PostgrestResponse> debtRows =
            table(u"debts"_s).select(u"customer_id,amount"_s).eq(u"shop_id"_s, shopId).execute();
        const QJsonArray memberRows = (co_await members).data.toArray();
        const QJsonArray orderArray = (co_await orderRows).data.toArray();
        const QJsonArray debtArray = (co_await debtRows).data.toArray();

        QHash<QString, int> orderCounts;
        for (const QJsonValue &row : orderArray)
            ++orderCounts[row.toObject().value(u"customer_id"_s).toString()];
        QHash<QString, LedgerBalance> debts;
        for (const QJsonValue &value : debtArray) {
            const QJsonObject row = value.toObject();
            debts[row.value(u"customer_id"_s).toString()].add(row.value(u"amount"_s).toDouble());
        }

        QList<ShopCustomerModel> list;
        for (const QJsonValue &value : memberRows) {
            QJsonObject row = value.toObject();
            flattenUser(row, {{u"name"_s, u"name"_s},
                              {u"phone"_s, u"phone"_s},
                              {u"photo_url"_s, u"photo_url"_s},
                              {u"last_seen"_s, u"last_seen"_s}});
            const QString customerId = row.value(u"customer_id"_s).toString();
            const auto figures = debts.constFind(customerId);
            row.insert(u"order_count"_s, orderCounts.value(customerId));
            row.insert(u"debt_balance"_s, figures == debts.cend() ? 0.0 : figures->balance());
            row.insert(u"settled_amount"_s, figures == debts.cend() ? 0.0 : figures->repaid());
            row.insert(u"has_debt_history"_s, figures != debts.cend());
            list.append(ShopCustomerModel::fromMap(row));
        }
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
    const supabase::PostgrestResponse customers = co_await table(u"offline_customers"_s)
                                                      .select(u"*"_s)
                                                      .eq(u"shop_id"_s, shopId)
                                                      .order(u"created_at"_s, newestFirst())
                                                      .execute();
    const supabase::PostgrestResponse ledger = co_await table(u"offline_debts"_s)
                                                   .select(u"offline_customer_id, amount"_s)
                                                   .eq(u"shop_id"_s, shopId)
                                                   .execute();
    QHash<QString, LedgerBalance> figures;
    for (const QJsonValue &value : ledger.data.toArray()) {
        const QJsonObject row = value.toObject();
        figures[row.value(u"offline_customer_id"_s).toString()].add(row.value(u"amount"_s).toDouble());
    }
    QList<OfflineCustomerModel> list;
    for (const QJsonValue &value : customers.data.toArray()) {
        const OfflineCustomerModel customer = OfflineCustomerModel::fromMap(value.toObject());
        const auto found = figures.constFind(customer.id());
        if (found == figures.cend())
            list.append(customer.copyWith(0.0, false, 0.0));
        else
            list.append(customer.copyWith(found->balance(), true, found->repaid()));
    }
    if (self && self->isNewest(List::Offline, ticket))
        self->offlineCustomers = std::move(list);
}

QCoro::Task<> ShopController::loadPendingPayments()
{
    const QString shopId = _shopId();
    const quint64 ticket = takeTicket(List::Pending);
    QPointer<ShopController> self(this);
    QList<PaymentProofModel> list = co_await FinanceRepository().proofs(shopId, true);
    if (self && self->isNewest(List::Pending, ticket))
        self->pendingPayments = std::move(list);
}

QCoro::Task<> ShopController::loadAllPayments()
{
    const QString shopId = _shopId();
    const quint64 ticket = takeTicket(List::AllPayments);
    QPointer<ShopController> self(this);
    QList<PaymentProofModel> list = co_await FinanceRepository().proofs(shopId, false);
    if (self && self->isNewest(List::AllPayments, ticket))
        self->allPayments = std::move(list);
}

QCoro::Task<> ShopController::loadConversations()
{
    const QString shopId = _shopId();
    const quint64 ticket = takeTicket(List::Chats);
    QPointer<ShopController> self(this);
    const QList<MessageModel> messages = co_await ChatRepository::current().shopMessages(
        shopId, kit::Clock::current().now().addSecs(-86400));
    QList<MessageModel> list;
    QSet<QString> seen;
    for (MessageModel message : messages) {
        if (seen.contains(message.customerId()))
            continue;
        seen.insert(message.customerId());
        list.append(std::move(message));
    }
    if (self && self->isNewest(List::Chats, ticket))
        self->conversations = std::move(list);
}

QCoro::Task<> ShopController::loadCreditRequests()
{
    const QString shopId = _shopId();
    const quint64 ticket = takeTicket(List::Credit);
    QPointer<ShopController> self(this);
    const supabase::PostgrestResponse response = co_await table(u"credit_requests"_s)
                                                     .select(u"*, users!customer_id(name, photo_url)"_s)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .eq(u"status"_s, u"pending"_s)
                                                     .order(u"created_at"_s, newestFirst())
                                                     .execute();
    QList<QVariantMap> list;
    for (const QJsonValue &row : response.data.toArray())
        list.append(row.toObject().toVariantMap());
    if (self && self->isNewest(List::Credit, ticket))
        self->creditRequests = std::move(list);
}

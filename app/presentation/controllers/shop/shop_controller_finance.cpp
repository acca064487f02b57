// The shop's period figures and the live counts over the loaded lists. A period's time-stamped rows
// run from `from` inclusive to 00:00 local of the day after `to`'s date, exclusive, so a row stamped
// at midnight falls in one day only; both bounds carry the UTC offset.
#include "presentation/controllers/shop/shop_controller.h"

#include "core/services/auth_service.h"
#include "core/services/supabase_service.h"
#include "core/services/type_error.h"

#include "kit/clock.h"

#include "supabase/client.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

supabase::QueryBuilder table(const QString &name)
{
    return SupabaseService::instance().client().from(name);
}

// The number at `key`; null counts 0 where `nullIsZero`, anything else that is not a number fails.
double number(const QJsonObject &row, const QString &key, bool nullIsZero)
{
    const QJsonValue value = row.value(key);
    if (value.isDouble())
        return value.toDouble();
    if (nullIsZero && (value.isNull() || value.isUndefined()))
        return 0;
    throw TypeError(key + u" is not a number"_s);
}

// Time-stamped rows of the shop within the period.
supabase::QueryBuilder stampedRows(const QString &name, const QString &columns, const QString &shopId,
                                   const std::optional<QDateTime> &from, const std::optional<QDateTime> &to)
{
    supabase::QueryBuilder query = table(name).select(columns).eq(u"shop_id"_s, shopId);
    if (from)
        query.gte(u"created_at"_s, ShopController::isoLocal(*from));
    if (to) {
        const QDateTime end(to->toLocalTime().date().addDays(1), QTime(0, 0));
        query.lt(u"created_at"_s, ShopController::isoLocal(end));
    }
    return query;
}

// Rows of the shop carrying a date within the period, both dates inclusive; cancelled rows never.
supabase::QueryBuilder datedRows(const QString &name, const QString &columns, const QString &dateColumn,
                                 const QString &shopId, const std::optional<QDateTime> &from,
                                 const std::optional<QDateTime> &to)
{
    supabase::QueryBuilder query =
        table(name).select(columns).eq(u"shop_id"_s, shopId).eq(u"is_deleted"_s, false);
    if (from)
        query.gte(dateColumn, ShopController::_dateOnly(*from));
    if (to)
        query.lte(dateColumn, ShopController::_dateOnly(*to));
    return query;
}

// Adds the table's entries to (added, settled) as it goes, so a failure keeps what came before it.
QCoro::Task<> addMovement(QString name, QString shopId, std::optional<QDateTime> from,
                          std::optional<QDateTime> to, std::pair<double, double> *movement)
{
    try {
        const supabase::PostgrestResponse response =
            co_await stampedRows(name, u"amount"_s, shopId, from, to).execute();
        for (const QJsonValue &value : response.data.toArray()) {
            const double amount = number(value.toObject(), u"amount"_s, false);
            if (amount >= 0)
                movement->first += amount;
            else
                movement->second += -amount;
        }
    } catch (...) {
        // The figures show what could be read.
    }
}

} // namespace

QString ShopController::_dateOnly(const QDateTime &time)
{
    return rpcDate(time);
}

QCoro::Task<FinanceSummary> ShopController::computeFinance(std::optional<QDateTime> from,
                                                           std::optional<QDateTime> to)
{
    const QString shopId = _shopId();
    QPointer<ShopController> self(this);
    // Line profits are the shop's alone: its own view of its orders sums them per order.
    const supabase::PostgrestResponse response =
        co_await stampedRows(u"shop_order_profits"_s, u"total, credit_amount, profit"_s, shopId, from, to)
            .eq(u"status"_s, u"completed"_s)
            .execute();
    FinanceSummary summary;
    double credit = 0;
    for (const QJsonValue &value : response.data.toArray()) {
        const QJsonObject order = value.toObject();
        summary.revenue += number(order, u"total"_s, false);
        credit += number(order, u"credit_amount"_s, true);
        summary.grossProfit += number(order, u"profit"_s, true);
        ++summary.completedOrders;
    }
    if (!self)
        co_return summary;
    summary.expenses = co_await self->_sumExpenses(from, to);
    if (!self)
        co_return summary;
    summary.inventoryLoss = co_await self->_sumInventoryLosses(from, to);
    if (!self)
        co_return summary;
    const auto [added, settled] = co_await self->_debtMovement(from, to);
    summary.debtAdded = added;
    summary.debtSettled = settled;
    summary.netProfit = summary.grossProfit - summary.expenses - summary.inventoryLoss;
    summary.cashReceived = summary.revenue - credit + settled;
    co_return summary;
}

QCoro::Task<double> ShopController::_sumExpenses(std::optional<QDateTime> from, std::optional<QDateTime> to)
{
    try {
        const QString shopId = _shopId();
        const supabase::PostgrestResponse response =
            co_await datedRows(u"shop_expenses"_s, u"amount"_s, u"expense_date"_s, shopId, from, to)
                .execute();
        double sum = 0;
        for (const QJsonValue &value : response.data.toArray())
            sum += number(value.toObject(), u"amount"_s, false);
        co_return sum;
    } catch (...) {
        co_return 0.0;
    }
}

QCoro::Task<double> ShopController::_sumInventoryLosses(std::optional<QDateTime> from,
                                                        std::optional<QDateTime> to)
{
    try {
        const QString shopId = _shopId();
        const supabase::PostgrestResponse response =
            co_await datedRows(u"inventory_losses"_s, u"quantity, cost_price"_s, u"loss_date"_s, shopId, from,
                               to)
                .execute();
        double sum = 0;
        for (const QJsonValue &value : response.data.toArray()) {
            const QJsonObject row = value.toObject();
            sum += number(row, u"quantity"_s, false) * number(row, u"cost_price"_s, false);
        }
        co_return sum;
    } catch (...) {
        co_return 0.0;
    }
}

QCoro::Task<std::pair<double, double>> ShopController::_debtMovement(std::optional<QDateTime> from,
                                                                     std::optional<QDateTime> to)
{
    std::pair<double, double> movement{0, 0};
    const std::optional<QString> shopId = AuthService::instance().currentUserId();
    if (!shopId)
        co_return movement;
    co_await addMovement(u"debts"_s, *shopId, from, to, &movement);
    co_await addMovement(u"offline_debts"_s, *shopId, from, to, &movement);
    co_return movement;
}

double ShopController::totalOutstandingDebt() const
{
    double sum = 0;
    for (const ShopCustomerModel &client : clients())
        sum += std::max(client.debtBalance().value_or(0), 0.0);
    for (const OfflineCustomerModel &customer : offlineCustomers())
        sum += std::max(customer.balance(), 0.0);
    return sum;
}

int ShopController::customersInDebt() const
{
    int count = 0;
    for (const ShopCustomerModel &client : clients())
        count += client.debtBalance().value_or(0) > 0 ? 1 : 0;
    for (const OfflineCustomerModel &customer : offlineCustomers())
        count += customer.balance() > 0 ? 1 : 0;
    return count;
}

int ShopController::customersSettled() const
{
    int count = 0;
    for (const ShopCustomerModel &client : clients())
        count += client.debtBalance().value_or(0) <= 0 && client.hasDebtHistory() ? 1 : 0;
    for (const OfflineCustomerModel &customer : offlineCustomers())
        count += customer.balance() <= 0 && customer.hasDebtHistory() ? 1 : 0;
    return count;
}

int ShopController::totalCustomers() const
{
    return int(clients().size() + offlineCustomers().size());
}

double ShopController::stockValue() const
{
    double sum = 0;
    for (const ProductModel &product : products()) {
        if (product.stock() > 0)
            sum += product.stock() * product.capitalCost();
    }
    return sum;
}

QList<ProductModel> ShopController::expiringSoon() const
{
    const QDate today = kit::Clock::current().now().toLocalTime().date();
    const QDateTime first(today, QTime(0, 0));
    const QDateTime last(today.addDays(7), QTime(0, 0));
    QList<ProductModel> list;
    for (const ProductModel &product : products()) {
        const std::optional<QDateTime> &expiry = product.expiryDate();
        if (product.stock() > 0 && expiry && *expiry >= first && *expiry <= last)
            list.append(product);
    }
    std::stable_sort(list.begin(), list.end(), [](const ProductModel &a, const ProductModel &b) {
        return *a.expiryDate() < *b.expiryDate();
    });
    return list;
}

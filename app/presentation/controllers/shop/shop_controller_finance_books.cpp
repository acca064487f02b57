// Expenses and stock losses. Every write names the shop as well as the row, so a foreign id changes
// nothing; reads leave cancelled rows out and keep archived ones with their flag.
#include "presentation/controllers/shop/shop_controller.h"

#include "core/services/supabase_service.h"
#include "core/utils/request_key.h"
#include "presentation/controllers/common/await_all.h"

#include "kit/clock.h"

#include "supabase/client.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

supabase::QueryBuilder table(const QString &name)
{
    return SupabaseService::instance().client().from(name);
}

supabase::OrderOptions newestFirst()
{
    supabase::OrderOptions options;
    options.ascending = false;
    options.nullsFirst = false;
    return options;
}

QCoro::Task<> updateOwnRow(QString name, QString id, QString shopId, QJsonObject values)
{
    co_await table(name).update(values).eq(u"id"_s, id).eq(u"shop_id"_s, shopId).execute();
}

QString now()
{
    return ShopController::isoLocal(kit::Clock::current().now());
}

} // namespace

QCoro::Task<QList<ExpenseModel>> ShopController::loadExpenses()
{
    const QString shopId = _shopId();
    const supabase::PostgrestResponse response = co_await table(u"shop_expenses"_s)
                                                     .select(u"*"_s)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .eq(u"is_deleted"_s, false)
                                                     .order(u"expense_date"_s, newestFirst())
                                                     .execute();
    QList<ExpenseModel> list;
    for (const QJsonValue &row : response.data.toArray())
        list.append(ExpenseModel::fromMap(row.toObject()));
    co_return list;
}

QCoro::Task<> ShopController::addExpense(double amount, QString category, QDateTime date, QString description,
                                         QString name, std::optional<QString> receiptUrl, QUuid requestKey)
{
    const QString shopId = _shopId();
    QJsonObject args{
        {u"p_shop_id"_s, shopId},
        {u"p_name"_s, name},
        {u"p_amount"_s, amount},
        {u"p_expense_date"_s, _dateOnly(date)},
        {u"p_description"_s, description},
        // A null text is no category (an "other" expense without its own text).
        {u"p_category"_s, category.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(category)},
        {u"p_receipt_url"_s, receiptUrl ? QJsonValue(*receiptUrl) : QJsonValue(QJsonValue::Null)}};
    RequestKey::addTo(args, requestKey);
    co_await SupabaseService::instance().client().rpc(u"add_expense"_s, args);
}

QCoro::Task<> ShopController::updateExpense(QString id, QJsonObject columns)
{
    const QString shopId = _shopId();
    columns.insert(u"updated_at"_s, now());
    co_await updateOwnRow(u"shop_expenses"_s, id, shopId, columns);
}

QCoro::Task<> ShopController::archiveExpense(QString id, bool archived)
{
    const QString shopId = _shopId();
    co_await updateOwnRow(u"shop_expenses"_s, id, shopId,
                          {{u"is_archived"_s, archived}, {u"updated_at"_s, now()}});
}

QCoro::Task<> ShopController::undoExpense(QString id)
{
    const QString shopId = _shopId();
    co_await updateOwnRow(u"shop_expenses"_s, id, shopId,
                          {{u"is_deleted"_s, true}, {u"updated_at"_s, now()}});
}

QCoro::Task<QList<LossModel>> ShopController::loadLosses()
{
    const QString shopId = _shopId();
    const supabase::PostgrestResponse response = co_await table(u"inventory_losses"_s)
                                                     .select(u"*"_s)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .eq(u"is_deleted"_s, false)
                                                     .order(u"loss_date"_s, newestFirst())
                                                     .execute();
    QList<LossModel> list;
    for (const QJsonValue &row : response.data.toArray())
        list.append(LossModel::fromMap(row.toObject()));
    co_return list;
}

QCoro::Task<> ShopController::recordLoss(QString productId, QString reason, QDateTime lossDate,
                                         double quantity, QUuid requestKey)
{
    _shopId();
    QPointer<ShopController> self(this);
    QJsonObject args{{u"p_product_id"_s, productId},
                     {u"p_quantity"_s, quantity},
                     {u"p_reason"_s, reason},
                     {u"p_loss_date"_s, _dateOnly(lossDate)}};
    RequestKey::addTo(args, requestKey);
    co_await SupabaseService::instance().client().rpc(u"record_inventory_loss"_s, args);
    // Recorded is done: a failing reload must not invite a second loss.
    if (self)
        co_await roles::awaitAllSettled(roles::taskList(self->loadProducts()));
}

QCoro::Task<> ShopController::archiveLoss(QString id, bool archived)
{
    const QString shopId = _shopId();
    co_await updateOwnRow(u"inventory_losses"_s, id, shopId, {{u"is_archived"_s, archived}});
}

QCoro::Task<> ShopController::undoLoss(QString id)
{
    _shopId();
    QPointer<ShopController> self(this);
    co_await SupabaseService::instance().client().rpc(u"undo_inventory_loss"_s, {{u"p_id"_s, id}});
    if (self)
        co_await roles::awaitAllSettled(roles::taskList(self->loadProducts()));
}

// The raw debt ledgers of the shop, app clients' and offline customers', for period sums.
#include "presentation/controllers/shop/shop_controller.h"

#include "core/services/supabase_service.h"

#include "supabase/client.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<QList<QVariantMap>> ledgerRows(QString table, QString columns, QString shopId)
{
    const supabase::PostgrestResponse response = co_await SupabaseService::instance()
                                                     .client()
                                                     .from(table)
                                                     .select(columns)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .execute();
    QList<QVariantMap> rows;
    for (const QJsonValue &row : response.data.toArray())
        rows.append(row.toObject().toVariantMap());
    co_return rows;
}

} // namespace

QCoro::Task<QList<QVariantMap>> ShopController::fetchShopDebtLedger()
{
    co_return co_await ledgerRows(u"debts"_s, u"customer_id, amount, created_at"_s, _shopId());
}

QCoro::Task<QList<QVariantMap>> ShopController::fetchOfflineDebtLedger()
{
    co_return co_await ledgerRows(u"offline_debts"_s, u"offline_customer_id, amount, created_at"_s,
                                  _shopId());
}

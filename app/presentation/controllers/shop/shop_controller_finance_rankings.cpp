// The period's best customers and products, ranked by the backend; the order is kept.
#include "presentation/controllers/shop/shop_controller.h"

#include "core/services/supabase_service.h"
#include "core/services/type_error.h"

#include "supabase/client.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<QJsonArray> rankingRows(QString procedure, QJsonObject params)
{
    const QJsonValue result = co_await SupabaseService::instance().client().rpc(procedure, params);
    if (!result.isArray())
        throw TypeError(procedure + u" did not answer a list"_s);
    co_return result.toArray();
}

} // namespace

QCoro::Task<QList<TopCustomerStat>> ShopController::topCustomers(QDateTime from, QDateTime to,
                                                                 QString payment, QString kind, int limit)
{
    _shopId();
    const QJsonArray rows =
        co_await rankingRows(u"top_customers_by_purchases"_s, {{u"p_from"_s, rpcDate(from)},
                                                               {u"p_to"_s, rpcDate(to)},
                                                               {u"p_payment"_s, payment},
                                                               {u"p_kind"_s, kind},
                                                               {u"p_limit"_s, limit}});
    QList<TopCustomerStat> list;
    for (const QJsonValue &row : rows)
        list.append(TopCustomerStat::fromMap(row.toObject()));
    co_return list;
}

QCoro::Task<QList<TopProductStat>> ShopController::topProducts(QDateTime from, QDateTime to, QString payment,
                                                               int limit)
{
    _shopId();
    const QJsonArray rows = co_await rankingRows(u"top_products_by_sales"_s, {{u"p_from"_s, rpcDate(from)},
                                                                              {u"p_to"_s, rpcDate(to)},
                                                                              {u"p_payment"_s, payment},
                                                                              {u"p_limit"_s, limit}});
    QList<TopProductStat> list;
    for (const QJsonValue &row : rows)
        list.append(TopProductStat::fromMap(row.toObject()));
    co_return list;
}

/*
 * Builds route arguments from rows the signed-in user can reach, as coroutines that give a
 * QVariant. Most take the session through need(), query one row with firstRow() and turn it into
 * the model or argument struct the route expects. Others go through the session's controllers, and
 * some of those leave their result in the controller's state and return an empty variant. Nothing
 * found is reported by throwing, which reaches the caller when it awaits the task.
 */
#include "routes/route_samples.h"

#include "data/models/offline_customer_model.h"
#include "data/models/payment_request.h"
#include "data/models/product_model.h"
#include "data/models/shop_customer_model.h"
#include "data/models/user_model.h"
#include "data/repositories/orders_repository.h"
#include "data/repositories/row_helpers.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "routes/route_arguments.h"

#include "kit/registry.h"

#include "supabase/client.h"

#include <QJsonArray>
#include <QJsonObject>

#include <stdexcept>

namespace {

// Turns the optional session into a reference, so the code after it needs no null checks. Called
// first in each sample that uses a session, before any query.
Session &need(Session *session)
{
    if (!session)
        throw std::runtime_error("a sample argument needs a signed-in user");
    return *session;
}

// The first row of `table` matching `column` = `value`, or a failure naming the table.
QCoro::Task<QJsonObject> firstRow(Session &session, QString table, QString columns, QString column, QString value)
{
    // The strings are taken by value because the coroutine's frame has to own them while it is
    // suspended here. The session is only referenced and must outlive the task.
    const QJsonArray rows = co_await repo::firstMatching(&session.client(), table, columns, column, value);
    if (rows.isEmpty())
        throw std::runtime_error(
            QStringLiteral("no row of %1 for a sample argument").arg(table).toStdString());
    co_return rows.first().toObject();
}

// Copies the embedded `embed` row's keys into the row, each under its mapped name.
void flatten(QJsonObject &row, const QString &embed, const QList<QPair<QString, QString>> &keys)
{
    // A missing embed reads as an empty object. Its values are then undefined, and inserting an
    // undefined value into a QJsonObject removes that key from the row.
    const QJsonObject inner = row.value(embed).toObject();
    for (const auto &[from, to] : keys)
        row.insert(to, inner.value(from));
}

} // namespace

// A coroutine with nothing to wait for, so that a ready value has the same task type as the
// samples that query.
QCoro::Task<QVariant> RouteSamples::fixed(QVariant argument)
{
    co_return argument;
}

QCoro::Task<QVariant> RouteSamples::product(Session *signedIn)
{
    Session &session = need(signedIn);
    // The user's own id serves as the shop id in the shop-side filters.
    const QJsonObject row = co_await firstRow(session, QStringLiteral("shop_products"), QStringLiteral("*"),
                                              QStringLiteral("shop_id"), session.userId());
    co_return QVariant::fromValue(ProductModel::fromMap(row));
}

QCoro::Task<QVariant> RouteSamples::shopCustomer(Session *signedIn)
{
    Session &session = need(signedIn);
    QJsonObject row = co_await firstRow(session, QStringLiteral("shop_customers"),
                                        QStringLiteral("*, users!customer_id(name, phone, photo_url)"),
                                        QStringLiteral("shop_id"), session.userId());
    // The join nests the person's fields under "users", while the model is read from one flat row:
    // {"users": {"name": "A"}} gains a top-level "name" of "A". The nested object stays in the
    // row.
    flatten(row, QStringLiteral("users"),
            {{QStringLiteral("name"), QStringLiteral("name")},
             {QStringLiteral("phone"), QStringLiteral("phone")},
             {QStringLiteral("photo_url"), QStringLiteral("photo_url")}});
    co_return QVariant::fromValue(ShopCustomerModel::fromMap(row));
}

QCoro::Task<QVariant> RouteSamples::offlineCustomer(Session *signedIn)
{
    Session &session = need(signedIn);
    const QJsonObject row = co_await firstRow(session, QStringLiteral("offline_customers"), QStringLiteral("*"),
                                              QStringLiteral("shop_id"), session.userId());
    co_return QVariant::fromValue(OfflineCustomerModel::fromMap(row));
}

QCoro::Task<QVariant> RouteSamples::shopChat(Session *signedIn)
{
    Session &session = need(signedIn);
    QJsonObject row = co_await firstRow(session, QStringLiteral("shop_customers"),
                                        QStringLiteral("customer_id, users!customer_id(name)"),
                                        QStringLiteral("shop_id"), session.userId());
    // A missing or null name reads as an empty string and does not fail the sample.
    co_return QVariant::fromValue(
        ShopChatArgs{row.value(QStringLiteral("customer_id")).toString(),
                     row.value(QStringLiteral("users")).toObject().value(QStringLiteral("name")).toString()});
}

QCoro::Task<QVariant> RouteSamples::shopOrder(Session *signedIn)
{
    Session &session = need(signedIn);
    // Only the id is queried here; the controller then reads the order by it, so the sample is
    // built the way the controller builds its orders.
    const QJsonObject row = co_await firstRow(session, QStringLiteral("orders"), QStringLiteral("id"),
                                              QStringLiteral("shop_id"), session.userId());
    const std::optional<OrderModel> order =
        co_await session.shop()->findOrderById(row.value(QStringLiteral("id")).toString());
    if (!order)
        throw std::runtime_error("the sample order could not be read");
    co_return QVariant::fromValue(*order);
}

QCoro::Task<QVariant> RouteSamples::order(Session *signedIn)
{
    Session &session = need(signedIn);
    const AuthController *auth = kit::Registry::instance().find<AuthController>();
    // Without a controller or a current user this is false, and the customer side is taken.
    const bool shop = auth && auth->currentUser() && auth->currentUser()->isShop();
    // The shop's newest accepted order, or the customer's newest completed one.
    const std::optional<QString> id =
        co_await OrdersRepository(session.client())
            .newestId(shop ? OrdersRepository::Side::Shop : OrdersRepository::Side::Customer, session.userId(),
                      shop ? QStringLiteral("accepted") : QStringLiteral("completed"));
    if (!id)
        throw std::runtime_error("no order of the signed-in user for a sample argument");
    // The same flag that chose the side and status above chooses the controller, so the id is
    // looked up on the side it came from.
    const std::optional<OrderModel> order = shop ? co_await session.shop()->findOrderById(*id)
                                                 : co_await session.customer()->findOrderById(*id);
    if (!order)
        throw std::runtime_error("the sample order could not be read");
    co_return QVariant::fromValue(*order);
}

QCoro::Task<QVariant> RouteSamples::customerChat(Session *signedIn)
{
    Session &session = need(signedIn);
    QJsonObject row =
        co_await firstRow(session, QStringLiteral("shop_customers"), QStringLiteral("shop_id, shops(shop_name)"),
                          QStringLiteral("customer_id"), session.userId());
    co_return QVariant::fromValue(CustomerChatArgs{
        row.value(QStringLiteral("shop_id")).toString(),
        row.value(QStringLiteral("shops")).toObject().value(QStringLiteral("shop_name")).toString()});
}

QCoro::Task<QVariant> RouteSamples::joinPreview(Session *signedIn)
{
    Session &session = need(signedIn);
    // The seeded shop the demo customer has not joined.
    const QString code = QStringLiteral("KV-NORD-2929");
    const std::optional<ShopPreviewModel> preview = co_await session.customer()->getShopPreview(code);
    if (!preview)
        throw std::runtime_error("no shop has the seeded invitation code");
    // The last field is isQr: the sample stands for a code that was not scanned.
    co_return QVariant::fromValue(JoinPreviewArgs{code, *preview, false});
}

QCoro::Task<QVariant> RouteSamples::activeShop(Session *signedIn)
{
    Session &session = need(signedIn);
    CustomerController *customer = session.customer();
    // Awaited before myShops() is read, because the list tested and used below comes from the
    // controller's state.
    co_await customer->loadMyShops();
    if (customer->myShops().isEmpty())
        throw std::runtime_error("the customer has no shop to show");
    co_await customer->setActiveShop(customer->myShops().first());
    // The variant is empty because the result is the controller's active shop. cart() relies on
    // that effect too.
    co_return QVariant();
}

QCoro::Task<QVariant> RouteSamples::payment(Session *signedIn)
{
    Session &session = need(signedIn);
    const QJsonObject row = co_await firstRow(session, QStringLiteral("shop_customers"), QStringLiteral("shop_id"),
                                              QStringLiteral("customer_id"), session.userId());
    PaymentRequest request;
    request.shopId = row.value(QStringLiteral("shop_id")).toString();
    // Only the shop id comes from the backend. The amounts are fixed, with the remaining credit of
    // 3500 above the 1500 to pay.
    request.amount = 1500_dec;
    request.draft = true;
    request.creditAvailable = true;
    request.creditRemaining = 3500_dec;
    co_return request.toVariant();
}

QCoro::Task<QVariant> RouteSamples::cart(Session *signedIn)
{
    Session &session = need(signedIn);
    // Has to finish first: activeShop() is dereferenced just below without a check, and this call
    // throws when the customer has no shop.
    co_await activeShop(&session);
    CustomerController *customer = session.customer();
    co_await customer->loadCatalog(customer->activeShop()->id());
    // Lines left from earlier use would otherwise add to the two put in below.
    customer->clearCart();
    int lines = 0;
    for (const ProductModel &product : customer->catalog()) {
        // Two units of each product are added, so a stock of 1 is not enough. With available
        // products stocked 1, 5, 0 and 3, the second and fourth are taken.
        if (!product.isAvailable() || product.stock() < 2)
            continue;
        customer->addToCart(product, 2_dec);
        if (++lines == 2)
            break;
    }
    // The loop also ends when the catalogue runs out, so the count tells whether both lines were
    // found.
    if (lines < 2)
        throw std::runtime_error("the customer's first shop has fewer than two products to put in the cart");
    co_return QVariant();
}

#pragma once

#include <QCoroTask>
#include <QVariant>
#include <QVariantMap>

// Sample arguments of the routes for rendering them outside a real flow (the screen gallery):
// read from the backend as the signed-in user of the route's role. Each throws when nothing
// fits, so a gallery run names what its data lacks.
class RouteSamples
{
public:
    RouteSamples() = delete;

    // A fixed map, for routes whose argument needs no data.
    static QCoro::Task<QVariant> fixed(QVariantMap map);

    // Shop side.
    static QCoro::Task<QVariant> product();         // ProductModel of the shop
    static QCoro::Task<QVariant> shopCustomer();    // ShopCustomerModel, an active member
    static QCoro::Task<QVariant> offlineCustomer(); // OfflineCustomerModel
    static QCoro::Task<QVariant> shopChat();        // {"customer_id", "customer_name"}
    static QCoro::Task<QVariant> shopOrder();       // OrderModel of the shop

    // Customer side.
    static QCoro::Task<QVariant> customerChat(); // {"shop_id", "shop_name"}
    static QCoro::Task<QVariant> joinPreview();  // {"code", "preview", "isQr"}
    static QCoro::Task<QVariant> payment();      // {"type", "shopId", "amount"}
};

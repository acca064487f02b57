#pragma once

#include <QCoroTask>
#include <QVariant>

// Sample arguments of the routes for rendering them outside a real flow (the screen gallery):
// read from the backend as the signed-in user of the route's role. Each throws when nothing
// fits, so a gallery run names what its data lacks.
class RouteSamples
{
public:
    RouteSamples() = delete;

    // A fixed argument, for routes whose argument needs no data.
    static QCoro::Task<QVariant> fixed(QVariant argument);

    // Shop side.
    static QCoro::Task<QVariant> product();         // ProductModel of the shop
    static QCoro::Task<QVariant> shopCustomer();    // ShopCustomerModel, an active member
    static QCoro::Task<QVariant> offlineCustomer(); // OfflineCustomerModel
    static QCoro::Task<QVariant> shopChat();        // ShopChatArgs
    static QCoro::Task<QVariant> shopOrder();       // OrderModel of the shop
    // OrderModel for the signed-in role: the shop's newest accepted order, the customer's newest
    // completed one.
    static QCoro::Task<QVariant> order();

    // Customer side.
    static QCoro::Task<QVariant> customerChat(); // CustomerChatArgs
    static QCoro::Task<QVariant> joinPreview();  // JoinPreviewArgs
    // No argument: makes the customer's first shop the active one, which the catalogue shows.
    static QCoro::Task<QVariant> activeShop();
    // A cash draft of the first shop with a partial payment offered.
    static QCoro::Task<QVariant> payment(); // PaymentRequest
    // No argument: the first shop active with two of its products in the cart.
    static QCoro::Task<QVariant> cart();
};

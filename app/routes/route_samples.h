#pragma once

#include <QCoroTask>
#include <QVariant>

class Session;

// Sample arguments of the routes for rendering them outside a real flow (the screen gallery):
// read from the backend as `session`'s user, of the route's role (each throws without one). Each throws when nothing
// fits, so a gallery run names what its data lacks.
class RouteSamples
{
public:
    RouteSamples() = delete;

    // A fixed argument, for routes whose argument needs no data.
    static QCoro::Task<QVariant> fixed(QVariant argument);

    // Shop side.
    static QCoro::Task<QVariant> product(Session *session);         // ProductModel of the shop
    static QCoro::Task<QVariant> shopCustomer(Session *session);    // ShopCustomerModel, an active member
    static QCoro::Task<QVariant> offlineCustomer(Session *session); // OfflineCustomerModel
    static QCoro::Task<QVariant> shopChat(Session *session);        // ShopChatArgs
    static QCoro::Task<QVariant> shopOrder(Session *session);       // OrderModel of the shop
    // OrderModel for the signed-in role: the shop's newest accepted order, the customer's newest
    // completed one.
    static QCoro::Task<QVariant> order(Session *session);

    // Customer side.
    static QCoro::Task<QVariant> customerChat(Session *session); // CustomerChatArgs
    static QCoro::Task<QVariant> joinPreview(Session *session);  // JoinPreviewArgs
    // No argument: makes the customer's first shop the active one, which the catalogue shows.
    static QCoro::Task<QVariant> activeShop(Session *session);
    // A cash draft of the first shop with a partial payment offered.
    static QCoro::Task<QVariant> payment(Session *session); // PaymentRequest
    // No argument: the first shop active with two of its products in the cart.
    static QCoro::Task<QVariant> cart(Session *session);
};

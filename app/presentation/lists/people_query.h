#pragma once

#include "data/models/offline_customer_model.h"
#include "data/models/shop_customer_model.h"

#include <QList>
#include <QString>

// The search and order a list of the shop's people (app clients, offline customers) is shown
// with, the same for every screen that shows them: the clients tab and the point of sale's buyer
// sheets. Matching is the people search (PeopleSearch).
class PeopleQuery
{
public:
    enum class Order {
        // As the controller holds them.
        AsLoaded,
        // By name, compared by plain character codes; equal names keep their loaded order.
        ByName,
    };

    // As typed.
    QString text;
    Order order = Order::AsLoaded;

    // New lists; the given ones are left as they were.
    QList<ShopCustomerModel> clients(const QList<ShopCustomerModel> &all) const;
    QList<OfflineCustomerModel> offline(const QList<OfflineCustomerModel> &all) const;
};

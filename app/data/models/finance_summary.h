#pragma once

#include "core/utils/decimal.h"

// A period's money figures of the shop; every amount in UM.
struct FinanceSummary
{
    Decimal revenue;
    int completedOrders = 0;
    Decimal grossProfit;
    Decimal expenses;
    Decimal inventoryLoss;
    // grossProfit - expenses - inventoryLoss; may be negative.
    Decimal netProfit;
    Decimal debtAdded;
    Decimal debtSettled;
    // revenue - the orders' credit parts + debtSettled.
    Decimal cashReceived;

    // The revenue per completed order; 0 without one.
    Decimal averageBasket() const
    {
        return completedOrders > 0 ? revenue.dividedBy(completedOrders) : Decimal();
    }
};

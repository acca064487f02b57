#pragma once

// A period's money figures of the shop; every amount in UM.
struct FinanceSummary
{
    double revenue = 0;
    int completedOrders = 0;
    double grossProfit = 0;
    double expenses = 0;
    double inventoryLoss = 0;
    // grossProfit - expenses - inventoryLoss; may be negative.
    double netProfit = 0;
    double debtAdded = 0;
    double debtSettled = 0;
    // revenue - the orders' credit parts + debtSettled.
    double cashReceived = 0;
};

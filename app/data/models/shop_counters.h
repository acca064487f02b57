#pragma once

#include "core/utils/decimal.h"

#include <QJsonObject>

// What the shop's bottom bar and dashboard count, read from the backend rather than from the live
// lists (which are read only when a screen shows them).
struct ShopCounters
{
    // Active app clients, those whose credit book owes, those whose book is settled, and what
    // they owe in all (offline customers are not counted here).
    int clients = 0;
    int clientsInDebt = 0;
    int clientsSettled = 0;
    Decimal clientsOwed;
    // Repayment proofs waiting for a decision, and those sent since the debts tab was last seen.
    int repaymentsWaiting = 0;
    int newRepayments = 0;
    // Orders waiting for acceptance sent since the orders tab was last seen.
    int newOrders = 0;
    Decimal stockValue;
    int expiringSoon = 0;

    // The answer of "shop_live_counters"; a wrong shape is an error.
    static ShopCounters fromMap(const QJsonObject &answer);

    friend bool operator==(const ShopCounters &, const ShopCounters &) = default;
};

/*
 * Flattens the backend's nested counters answer into one struct; new_orders sits at the top level,
 * the rest in three parts.
 */
#include "data/models/shop_counters.h"

#include "data/models/json_reader.h"

ShopCounters ShopCounters::fromMap(const QJsonObject &answer)
{
    const JsonReader top(answer, "shop counters");
    // A part that is absent reads as an empty object, so its counts become 0.
    const auto part = [&top](const char *key) { return top.optObject(key).value_or(QJsonObject()); };
    const JsonReader clients(part("clients"), "shop counters: clients");
    const JsonReader proofs(part("proofs"), "shop counters: proofs");
    const JsonReader stock(part("stock"), "shop counters: stock");
    const auto count = [](const JsonReader &r, const char *key) { return r.optInteger(key).value_or(0); };
    ShopCounters c;
    c.clients = count(clients, "clients");
    c.clientsInDebt = count(clients, "in_debt");
    c.clientsSettled = count(clients, "settled");
    // Read without a fallback, unlike the counts around it; so is stock_value.
    c.clientsOwed = clients.number("owed");
    c.repaymentsWaiting = count(proofs, "repayments");
    c.newRepayments = count(proofs, "new_repayments");
    c.newOrders = count(top, "new_orders");
    c.stockValue = stock.number("stock_value");
    c.expiringSoon = count(stock, "expiring");
    return c;
}

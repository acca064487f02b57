#pragma once

#include "data/models/offline_customer_model.h"
#include "data/models/order_model.h"
#include "data/repositories/live_table.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace supabase {
class Client;
}

// The shop's books of customers without the app: the customers, their debt entries and logs.
class OfflineBooksRepository
{
public:
    // Over the process's client (a logic_error before start-up made it).
    OfflineBooksRepository();
    explicit OfflineBooksRepository(supabase::Client &client);

    // The shop's customers, newest first, each with its book's balance and repaid total (none and
    // no history without entries).
    QCoro::Task<QList<OfflineCustomerModel>> customers(QString shopId);
    // The customer's rows in the shop, newest first.
    QCoro::Task<QList<QVariantMap>> debts(QString shopId, QString offlineCustomerId);
    QCoro::Task<QList<QVariantMap>> logs(QString shopId, QString offlineCustomerId);
    // With their items. Reads the orders table directly until the orders repository offers it.
    QCoro::Task<QList<OrderModel>> orders(QString shopId, QString offlineCustomerId);

    // A new customer with an open book and no limit; the phone only when one was typed.
    QCoro::Task<> addCustomer(QString shopId, QString name, QString phone);
    // `changes`: the customer's columns and their new values.
    QCoro::Task<> updateCustomer(QString shopId, QString offlineCustomerId, QJsonObject changes);
    QCoro::Task<> deleteCustomer(QString shopId, QString offlineCustomerId);
    QCoro::Task<> addLedgerEntry(QString shopId, QString offlineCustomerId, QString description,
                                 double amount);
    QCoro::Task<> addLog(QString shopId, QString offlineCustomerId, QString type);
    // Moves the book onto the app customer's.
    QCoro::Task<> convertToApp(QString offlineCustomerId, QString customerId);

    static LiveTable shopCustomersFeed(const QString &shopId);

private:
    supabase::Client *m_client;
};

#pragma once

#include "data/models/book_event_model.h"
#include "data/models/offline_customer_model.h"
#include "data/models/offline_debt_model.h"
#include "data/models/order_model.h"
#include "data/models/row_changes.h"
#include "data/repositories/live_table.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace supabase {
class Client;
struct PostgresChangePayload;
} // namespace supabase

// What a live change of the shop's offline customers says of one of them.
struct OfflineCustomerChange
{
    QString id;
    bool deleted = false;
};

// The shop's books of customers without the app: the customers, their debt entries and logs.
class OfflineBooksRepository
{
public:
    explicit OfflineBooksRepository(supabase::Client &client);

    // The shop's customers, newest first, each with its book's balance and repaid total (none and
    // no history without entries).
    QCoro::Task<QList<OfflineCustomerModel>> customers(QString shopId);
    // The same for the customers `ids` only (those no longer the shop's are left out).
    QCoro::Task<QList<OfflineCustomerModel>> customersAmong(QString shopId, QStringList ids);
    // The customer's rows in the shop, newest first.
    QCoro::Task<QList<OfflineDebtModel>> debts(QString shopId, QString offlineCustomerId);
    QCoro::Task<QList<BookEventModel>> logs(QString shopId, QString offlineCustomerId);
    // With their items. Reads the orders table directly until the orders repository offers it.
    QCoro::Task<QList<OrderModel>> orders(QString shopId, QString offlineCustomerId);

    // A new customer with an open book and no limit; the phone only when one was typed. Answers
    // its id.
    QCoro::Task<QString> addCustomer(QString shopId, QString name, QString phone);
    // `changes`: the customer's columns and their new values.
    QCoro::Task<> updateCustomer(QString shopId, QString offlineCustomerId, OfflineBookChanges changes);
    QCoro::Task<> deleteCustomer(QString shopId, QString offlineCustomerId);
    QCoro::Task<> addLedgerEntry(QString shopId, QString offlineCustomerId, QString description,
                                 Decimal amount);
    QCoro::Task<> addLog(QString shopId, QString offlineCustomerId, QString type);
    // Moves the book onto the app customer's.
    QCoro::Task<> convertToApp(QString offlineCustomerId, QString customerId);

    static LiveTable shopCustomersFeed(const QString &shopId);
    // A change delivered on shopCustomersFeed; none when the row has no id.
    static std::optional<OfflineCustomerChange>
    decodeCustomerChange(const supabase::PostgresChangePayload &change);

private:
    QCoro::Task<QList<OfflineCustomerModel>> customersWithFigures(QString shopId,
                                                                  std::optional<QStringList> among);
    supabase::Client *m_client;
};

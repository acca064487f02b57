#pragma once

#include "core/utils/date_range.h"
#include "data/models/ledger_balance.h"
#include "data/models/offline_customer_model.h"
#include "data/models/payment_proof_model.h"
#include "data/models/shop_customer_model.h"
#include "presentation/controllers/shop/book_rules.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// One customer line of the debts screen: an app client or an offline customer, with its
// figures over all time or over a period.
struct DebtRow
{
    QString name;
    QString photoUrl;
    bool offline = false;
    Decimal balance;
    Decimal repaid;
    bool settled = false;
    bool creditEnabled = false;
    Decimal creditLimit;
    std::optional<QDateTime> creditExpiry;
    bool creditExpired = false;
    // Where a tap leads and with what.
    QString route;
    QVariant argument;

    bool inDebt() const { return BookRules::owes(balance); }
};

// A customer of the debts screen by its place in the lists it was read from, with its figures:
// what the totals and the filters need. A shop has thousands of customers and a screenful shows a
// few, so the whole row is only made for a card being built.
struct DebtEntry
{
    bool offline = false;
    // In the app clients, or in the offline customers.
    qsizetype index = 0;
    Decimal balance;
    Decimal repaid;
    bool settled = false;

    bool inDebt() const { return BookRules::owes(balance); }
};

// The rows and lists of the debts screen, from the controller's lists and the raw ledgers.
class DebtRows
{
public:
    DebtRows() = delete;

    // Every app client, then every offline customer, from their loaded figures.
    static QList<DebtEntry> allEntries(const QList<ShopCustomerModel> &clients,
                                       const QList<OfflineCustomerModel> &offline);
    // Customers with ledger rows in a period, from their sums (by customer id, by offline customer
    // id); sums of customers no longer listed are ignored.
    static QList<DebtEntry> periodEntries(const QList<ShopCustomerModel> &clients,
                                          const QList<OfflineCustomerModel> &offline,
                                          const QHash<QString, LedgerBalance> &clientSums,
                                          const QHash<QString, LedgerBalance> &offlineSums);
    static QList<DebtEntry> outstanding(const QList<DebtEntry> &entries);
    static QList<DebtEntry> settledRows(const QList<DebtEntry> &entries);
    // The whole row of an entry of the same lists.
    static DebtRow row(const DebtEntry &entry, const QList<ShopCustomerModel> &clients,
                       const QList<OfflineCustomerModel> &offline, const QDateTime &now);
    // Pending proofs that repay a debt (not "order") sent within the range.
    static QList<PaymentProofModel> repayments(const QList<PaymentProofModel> &pending,
                                               const std::optional<DateRange> &range);
    // The client's name for a proof; "" when no listed client matches or it has no name.
    static QString clientName(const QList<ShopCustomerModel> &clients, const QString &customerId);
};

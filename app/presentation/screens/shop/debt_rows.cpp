/*
 * Works out which customers owe and which have settled, and turns chosen ones into full rows for
 * the screen. allEntries or periodEntries makes light entries from the customer lists, outstanding
 * and settledRows filter them, and row builds the full line for one entry. An entry refers to its
 * customer by list index, so row must be given the very lists that the entries came from. Nothing
 * is stored here; the caller holds the lists.
 */
#include "presentation/screens/shop/debt_rows.h"

#include "core/navigation/route_names.h"
#include "data/models/json_reader.h"
#include "data/models/ledger_balance.h"

#include <QHash>

#include <cmath>

namespace {

// Fills in identity, credit and the tap target only; balance, repaid and settled keep their
// defaults until DebtRows::row copies them from the entry.
DebtRow clientRow(const ShopCustomerModel &client, const QDateTime &now)
{
    DebtRow row;
    row.name = client.name().value_or(QString());
    row.photoUrl = client.photoUrl().value_or(QString());
    row.creditEnabled = client.creditEnabled();
    row.creditLimit = client.creditLimit();
    row.creditExpiry = client.creditExpiry();
    row.creditExpired = client.creditExpired(now);
    row.route = Routes::shopClientsDetail;
    row.argument = QVariant::fromValue(client);
    return row;
}

DebtRow offlineRow(const OfflineCustomerModel &customer, const QDateTime &now)
{
    DebtRow row;
    row.name = customer.name();
    row.offline = true;
    row.creditEnabled = customer.creditEnabled();
    row.creditLimit = customer.creditLimit();
    row.creditExpiry = customer.creditExpiry();
    row.creditExpired = customer.creditExpired(now);
    row.route = Routes::shopClientsOfflineDetail;
    row.argument = QVariant::fromValue(customer);
    return row;
}

DebtEntry periodEntry(bool offline, qsizetype index, const LedgerBalance &sum)
{
    DebtEntry entry{offline, index, sum.balance(), sum.repaid()};
    // A balance of 0 with 500 repaid is settled, and so is one of -50 with 500 repaid; a balance
    // of 0 with nothing repaid is not.
    entry.settled = entry.balance <= 0 && entry.repaid > 0;
    return entry;
}

// Keeps the order and copies the entries unchanged, so their index still points into the customer
// lists, not into the result.
QList<DebtEntry> kept(const QList<DebtEntry> &entries, bool (*keep)(const DebtEntry &))
{
    QList<DebtEntry> result;
    for (const DebtEntry &entry : entries) {
        if (keep(entry))
            result.append(entry);
    }
    return result;
}

} // namespace

QList<DebtEntry> DebtRows::allEntries(const QList<ShopCustomerModel> &clients,
                                      const QList<OfflineCustomerModel> &offline)
{
    QList<DebtEntry> entries;
    entries.reserve(clients.size() + offline.size());
    for (qsizetype i = 0; i < clients.size(); ++i) {
        const ShopCustomerModel &client = clients.at(i);
        // Each list counts from 0: three clients and two offline customers give indexes 0, 1, 2
        // and then 0, 1, so an index means nothing without the offline flag. A client with no
        // balance counts as 0.
        DebtEntry entry{false, i, client.debtBalance().value_or(Decimal()), client.settledAmount()};
        // Here the customer's debt history decides, where a period entry goes by the amount
        // repaid.
        entry.settled = entry.balance <= 0 && client.hasDebtHistory();
        entries.append(entry);
    }
    for (qsizetype i = 0; i < offline.size(); ++i) {
        const OfflineCustomerModel &customer = offline.at(i);
        DebtEntry entry{true, i, customer.balance(), customer.settledAmount()};
        entry.settled = entry.balance <= 0 && customer.hasDebtHistory();
        entries.append(entry);
    }
    return entries;
}

QList<DebtEntry> DebtRows::periodEntries(const QList<ShopCustomerModel> &clients,
                                         const QList<OfflineCustomerModel> &offline,
                                         const QHash<QString, LedgerBalance> &clientSums,
                                         const QHash<QString, LedgerBalance> &offlineSums)
{
    QList<DebtEntry> entries;
    for (qsizetype i = 0; i < clients.size(); ++i) {
        const auto sum = clientSums.constFind(clients.at(i).customerId());
        // A customer with no sum in the period gets no entry at all, rather than one with zeros.
        if (sum != clientSums.constEnd())
            entries.append(periodEntry(false, i, *sum));
    }
    for (qsizetype i = 0; i < offline.size(); ++i) {
        const auto sum = offlineSums.constFind(offline.at(i).id());
        if (sum != offlineSums.constEnd())
            entries.append(periodEntry(true, i, *sum));
    }
    return entries;
}

QList<DebtEntry> DebtRows::outstanding(const QList<DebtEntry> &entries)
{
    return kept(entries, [](const DebtEntry &entry) { return entry.inDebt(); });
}

QList<DebtEntry> DebtRows::settledRows(const QList<DebtEntry> &entries)
{
    return kept(entries, [](const DebtEntry &entry) { return entry.settled; });
}

DebtRow DebtRows::row(const DebtEntry &entry, const QList<ShopCustomerModel> &clients,
                      const QList<OfflineCustomerModel> &offline, const QDateTime &now)
{
    // at() needs an index within the list; entries made from an older, longer list would break
    // that.
    DebtRow row =
        entry.offline ? offlineRow(offline.at(entry.index), now) : clientRow(clients.at(entry.index), now);
    row.balance = entry.balance;
    row.repaid = entry.repaid;
    row.settled = entry.settled;
    return row;
}

QList<PaymentProofModel> DebtRows::repayments(const QList<PaymentProofModel> &pending,
                                              const std::optional<DateRange> &range)
{
    QList<PaymentProofModel> kept;
    for (const PaymentProofModel &proof : pending) {
        if (!proof.isOrder() && dateInRange(proof.createdAt(), range))
            kept.append(proof);
    }
    return kept;
}

QString DebtRows::clientName(const QList<ShopCustomerModel> &clients, const QString &customerId)
{
    // The first match ends the search, even when that client has no name.
    for (const ShopCustomerModel &client : clients) {
        if (client.customerId() == customerId)
            return client.name().value_or(QString());
    }
    return {};
}

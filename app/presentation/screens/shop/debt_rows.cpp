#include "presentation/screens/shop/debt_rows.h"

#include "data/models/json_reader.h"
#include "data/models/ledger_balance.h"

#include <QHash>

#include <cmath>

namespace {

DebtRow clientRow(const ShopCustomerModel &client, const QDateTime &now)
{
    DebtRow row;
    row.name = client.name().value_or(QString());
    row.photoUrl = client.photoUrl().value_or(QString());
    row.creditEnabled = client.creditEnabled();
    row.creditLimit = client.creditLimit();
    row.creditExpiry = client.creditExpiry();
    row.creditExpired = client.creditExpired(now);
    row.route = QStringLiteral("/shop/clients/detail");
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
    row.route = QStringLiteral("/shop/clients/offline-detail");
    row.argument = QVariant::fromValue(customer);
    return row;
}

void applyPeriod(DebtRow &row, const LedgerBalance &sum)
{
    row.balance = sum.balance();
    row.repaid = sum.repaid();
    row.settled = row.balance <= 0 && row.repaid > 0;
}

} // namespace

QList<DebtRow> DebtRows::allRows(const QList<ShopCustomerModel> &clients,
                                 const QList<OfflineCustomerModel> &offline, const QDateTime &now)
{
    QList<DebtRow> rows;
    for (const ShopCustomerModel &client : clients) {
        DebtRow row = clientRow(client, now);
        row.balance = client.debtBalance().value_or(Decimal());
        row.repaid = client.settledAmount();
        row.settled = row.balance <= 0 && client.hasDebtHistory();
        rows.append(row);
    }
    for (const OfflineCustomerModel &customer : offline) {
        DebtRow row = offlineRow(customer, now);
        row.balance = customer.balance();
        row.repaid = customer.settledAmount();
        row.settled = row.balance <= 0 && customer.hasDebtHistory();
        rows.append(row);
    }
    return rows;
}

QList<DebtRow> DebtRows::periodRows(const QList<ShopCustomerModel> &clients,
                                    const QList<OfflineCustomerModel> &offline,
                                    const QHash<QString, LedgerBalance> &clientSums,
                                    const QHash<QString, LedgerBalance> &offlineSums, const QDateTime &now)
{
    QList<DebtRow> rows;
    for (const ShopCustomerModel &client : clients) {
        const auto sum = clientSums.constFind(client.customerId());
        if (sum == clientSums.constEnd())
            continue;
        DebtRow row = clientRow(client, now);
        applyPeriod(row, *sum);
        rows.append(row);
    }
    for (const OfflineCustomerModel &customer : offline) {
        const auto sum = offlineSums.constFind(customer.id());
        if (sum == offlineSums.constEnd())
            continue;
        DebtRow row = offlineRow(customer, now);
        applyPeriod(row, *sum);
        rows.append(row);
    }
    return rows;
}

QList<DebtRow> DebtRows::outstanding(const QList<DebtRow> &rows)
{
    QList<DebtRow> kept;
    for (const DebtRow &row : rows) {
        if (row.inDebt())
            kept.append(row);
    }
    return kept;
}

QList<DebtRow> DebtRows::settledRows(const QList<DebtRow> &rows)
{
    QList<DebtRow> kept;
    for (const DebtRow &row : rows) {
        if (row.settled)
            kept.append(row);
    }
    return kept;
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
    for (const ShopCustomerModel &client : clients) {
        if (client.customerId() == customerId)
            return client.name().value_or(QString());
    }
    return {};
}

#pragma once

#include "data/models/book_event_model.h"
#include "data/models/debt_model.h"
#include "data/models/order_model.h"
#include "data/models/payment_proof_model.h"
#include "presentation/widgets/common/activity_log_entry.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class AppLocalizations;

// The lines of a customer's dealings with the shop, shared by the app client's history and the
// offline customer's page: order titles and second lines, book events, and the app client's
// merged activity log.
class CustomerLog
{
public:
    CustomerLog() = delete;

    // "Commande #REF", prefixed by the cancelled or withdrawn status.
    static QString orderTitle(const OrderModel &order, const AppLocalizations &l10n);
    // Cancelled: reason and note joined by " · "; withdrawn: the reason; else payment · channel.
    static std::optional<QString> orderSubtitle(const OrderModel &order, const AppLocalizations &l10n);
    static bool isCancelledKind(const OrderModel &order);
    // The title of a "credit_enabled" or "credit_disabled" log row; empty for any other type.
    static QString bookEventTitle(const QString &type, const AppLocalizations &l10n);
    // The app client's history, newest first: book entries, order payments (a rejected proof
    // paid nothing, so it is left out), book and point-of-sale events, orders.
    static QList<ActivityLogEntry> clientEntries(const QList<DebtModel> &debts,
                                                 const QList<PaymentProofModel> &proofs,
                                                 const QList<BookEventModel> &logs,
                                                 const QList<OrderModel> &orders,
                                                 const AppLocalizations &l10n);
};

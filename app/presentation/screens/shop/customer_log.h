#pragma once

#include "core/utils/decimal.h"
#include "data/models/book_event_model.h"
#include "data/models/debt_model.h"
#include "data/models/offline_debt_model.h"
#include "data/models/order_model.h"
#include "data/models/payment_proof_model.h"
#include "presentation/widgets/common/activity_log_entry.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class AppLocalizations;

// One line of a customer's journal; an order's line carries the order so that it can be opened.
struct CustomerLogLine
{
    ActivityLogEntry entry;
    std::optional<OrderModel> order;
};

// What a shop and one customer dealt in, as read from the backend.
struct CustomerDealings
{
    // One entry of the book: a positive amount adds to the debt.
    struct BookEntry
    {
        QDateTime at;
        std::optional<QString> description;
        Decimal amount;
    };
    QList<BookEntry> book;
    QList<PaymentProofModel> proofs;
    QList<BookEventModel> events;
    QList<OrderModel> orders;

    // The book of an app client or of an offline customer.
    static QList<BookEntry> bookOf(const QList<DebtModel> &debts);
    static QList<BookEntry> bookOf(const QList<OfflineDebtModel> &debts);
};

// The lines of a customer's dealings with the shop, shared by the app client's history and the
// offline customer's page: order titles and second lines, book events, and the merged journal.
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
    // A customer's journal, newest first: book entries, order payments (a rejected proof paid
    // nothing, so it is left out), book and point-of-sale events, orders. The same for an app
    // client and an offline customer; each reads what it has.
    static QList<CustomerLogLine> journal(const CustomerDealings &dealings, const AppLocalizations &l10n);
    // The journal's entries without their orders, for the activity log.
    static QList<ActivityLogEntry> entriesOf(const QList<CustomerLogLine> &lines);
};

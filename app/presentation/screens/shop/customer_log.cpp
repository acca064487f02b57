/*
 * Turns a customer's orders, payments, book entries and events into one list of journal lines. The
 * bookOf() overloads first bring both kinds of debt to the same BookEntry, so journal() treats app
 * clients and offline customers alike. journal() then appends the four sources one after the
 * other, using the title helpers for the wording, and sorts the result by time. entriesOf() strips
 * the orders from the finished lines.
 */
#include "presentation/screens/shop/customer_log.h"

#include "core/utils/code_gen.h"
#include "core/utils/debt_entry_label.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "presentation/screens/shared/order_details_sections.h"

#include <algorithm>

bool CustomerLog::isCancelledKind(const OrderModel &order)
{
    return order.isCancelled() || order.isWithdrawn();
}

QString CustomerLog::orderTitle(const OrderModel &order, const AppLocalizations &l10n)
{
    // The reference with its sign as one left-to-right run, as on the order's own screen: in an
    // Arabic line a bare "#" would move to the far end.
    const QString plain = Texts::logOrder(l10n) + u' ' + CodeGen::shownRef(order.id());
    // Cancelled is tested before withdrawn, here and in orderSubtitle(), so an order that is both
    // reads as cancelled in both texts.
    if (order.isCancelled())
        return Texts::statusCancelled(l10n) + QStringLiteral(" – ") + plain;
    if (order.isWithdrawn())
        return Texts::statusWithdrawn(l10n) + QStringLiteral(" – ") + plain;
    return plain;
}

std::optional<QString> CustomerLog::orderSubtitle(const OrderModel &order, const AppLocalizations &l10n)
{
    const QString reason = order.cancelReason().value_or(QString());
    if (order.isCancelled()) {
        QStringList parts;
        // Empty parts are dropped before joining, so a reason without a note shows no stray
        // separator.
        for (const QString &part : {reason, order.cancelNote().value_or(QString())}) {
            if (!part.isEmpty())
                parts.append(part);
        }
        if (parts.isEmpty())
            return std::nullopt;
        return parts.join(QStringLiteral(" · "));
    }
    // Without a reason there is no second line at all, rather than an empty one.
    if (order.isWithdrawn())
        return reason.isEmpty() ? std::nullopt : std::optional<QString>(reason);
    const QString channel = order.isManual() ? Texts::inShopOutsideApp(l10n) : Texts::viaApp(l10n);
    return OrderDetailsSections::paymentMode(order, l10n) + QStringLiteral(" · ") + channel;
}

QString CustomerLog::bookEventTitle(const QString &type, const AppLocalizations &l10n)
{
    if (type == QLatin1String("credit_enabled"))
        return Texts::creditPurchaseEnabled(l10n);
    if (type == QLatin1String("credit_disabled"))
        return Texts::creditPurchaseDisabled(l10n);
    // journal() takes the empty title as the sign to skip the event.
    return {};
}

QList<CustomerDealings::BookEntry> CustomerDealings::bookOf(const QList<DebtModel> &debts)
{
    QList<BookEntry> book;
    book.reserve(debts.size());
    for (const DebtModel &debt : debts)
        book.append({debt.createdAt(), debt.description(), debt.amount()});
    return book;
}

QList<CustomerDealings::BookEntry> CustomerDealings::bookOf(const QList<OfflineDebtModel> &debts)
{
    QList<BookEntry> book;
    book.reserve(debts.size());
    // A debt without a date gets an invalid QDateTime, which Qt orders before valid ones; in a
    // newest-first journal it lands at the bottom.
    for (const OfflineDebtModel &debt : debts)
        book.append({debt.createdAt().value_or(QDateTime()), debt.description(), debt.amount()});
    return book;
}

QList<CustomerLogLine> CustomerLog::journal(const CustomerDealings &dealings, const AppLocalizations &l10n)
{
    QList<CustomerLogLine> lines;
    for (const CustomerDealings::BookEntry &debt : dealings.book) {
        const DebtEntryLabel label = debtEntryLabel(debt.description, debt.amount);
        // The sign picks the kind: 500 is a debt added, -200 a debt paid, and zero falls on the
        // paid side. The signed amount itself is kept in the entry.
        lines.append(
            {{debt.at, label.label, label.note,
              debt.amount > 0 ? ActivityKind::debtAdded : ActivityKind::debtPaid, debt.amount, std::nullopt},
             std::nullopt});
    }
    for (const PaymentProofModel &proof : dealings.proofs) {
        // Rejection is the one state tested, so an order's proof in any other state is listed.
        if (!proof.isOrder() || proof.isRejected())
            continue;
        // The amount is negated to follow the book's sign, where a payment lowers the debt: a
        // proof of 1000 is entered as -1000.
        lines.append({{proof.createdAt(), Texts::cashPayment(l10n),
                       OrderDetailsSections::bankLine(proof.bank(), proof.bankPhone(), QStringLiteral(" • ")),
                       ActivityKind::cashPayment, -proof.amount(), std::nullopt},
                      std::nullopt});
    }
    for (const BookEventModel &event : dealings.events) {
        const bool pos = event.type() == QLatin1String("pos_sale");
        const QString title = pos ? QStringLiteral("POS") : bookEventTitle(event.type(), l10n);
        const std::optional<QDateTime> &at = event.createdAt();
        // The date check must stay ahead of the append below, which dereferences `at`.
        if (title.isEmpty() || !at)
            continue;
        lines.append({{*at, title, event.description(), pos ? ActivityKind::posSale : ActivityKind::bookEvent,
                       std::nullopt, std::nullopt},
                      std::nullopt});
    }
    for (const OrderModel &order : dealings.orders) {
        // An order carries its total as formatted text and leaves the signed amount empty, while
        // debts and payments do the reverse.
        lines.append({{order.createdAt(), orderTitle(order, l10n), orderSubtitle(order, l10n),
                       isCancelledKind(order) ? ActivityKind::orderCancelled : ActivityKind::order,
                       std::nullopt, Fmt::wholeMoney(order.total())},
                      order});
    }
    // The stable sort keeps the order of appending for equal times: book, payments, events,
    // orders. The comparison must stay strict, as the sort requires.
    std::stable_sort(lines.begin(), lines.end(), [](const CustomerLogLine &a, const CustomerLogLine &b) {
        return a.entry.at > b.entry.at;
    });
    return lines;
}

// Order and length are kept, so an index into the entries also finds the matching line and its
// order.
QList<ActivityLogEntry> CustomerLog::entriesOf(const QList<CustomerLogLine> &lines)
{
    QList<ActivityLogEntry> entries;
    entries.reserve(lines.size());
    for (const CustomerLogLine &line : lines)
        entries.append(line.entry);
    return entries;
}

#include "presentation/screens/shop/customer_log.h"

#include "core/utils/code_gen.h"
#include "core/utils/debt_entry_label.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "presentation/screens/shared/order_details_sections.h"

#include <algorithm>
#include <cmath>

bool CustomerLog::isCancelledKind(const OrderModel &order)
{
    return order.isCancelled() || order.isWithdrawn();
}

QString CustomerLog::orderTitle(const OrderModel &order, const AppLocalizations &l10n)
{
    // The reference with its sign as one left-to-right run, as on the order's own screen: in an
    // Arabic line a bare "#" would move to the far end.
    const QString plain = Texts::logOrder(l10n) + u' ' + CodeGen::shownRef(order.id());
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
        for (const QString &part : {reason, order.cancelNote().value_or(QString())}) {
            if (!part.isEmpty())
                parts.append(part);
        }
        if (parts.isEmpty())
            return std::nullopt;
        return parts.join(QStringLiteral(" · "));
    }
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
    return {};
}

QList<ActivityLogEntry> CustomerLog::clientEntries(const QList<DebtModel> &debts,
                                                   const QList<PaymentProofModel> &proofs,
                                                   const QList<BookEventModel> &logs,
                                                   const QList<OrderModel> &orders,
                                                   const AppLocalizations &l10n)
{
    QList<ActivityLogEntry> entries;
    for (const DebtModel &debt : debts) {
        const DebtEntryLabel label = debtEntryLabel(debt.description(), debt.amount());
        entries.append({debt.createdAt(), label.label, label.note,
                        debt.amount() > 0 ? ActivityKind::debtAdded : ActivityKind::debtPaid, debt.amount(),
                        std::nullopt});
    }
    for (const PaymentProofModel &proof : proofs) {
        if (!proof.isOrder() || proof.isRejected())
            continue;
        entries.append(
            {proof.createdAt(), Texts::cashPayment(l10n),
             OrderDetailsSections::bankLine(proof.bank(), proof.bankPhone(), QStringLiteral(" • ")),
             ActivityKind::cashPayment, -proof.amount(), std::nullopt});
    }
    for (const BookEventModel &event : logs) {
        const bool pos = event.type() == QLatin1String("pos_sale");
        const QString title = pos ? QStringLiteral("POS") : bookEventTitle(event.type(), l10n);
        const std::optional<QDateTime> &at = event.createdAt();
        if (title.isEmpty() || !at)
            continue;
        entries.append({*at, title, event.description(),
                        pos ? ActivityKind::posSale : ActivityKind::bookEvent, std::nullopt, std::nullopt});
    }
    for (const OrderModel &order : orders) {
        entries.append({order.createdAt(), orderTitle(order, l10n), orderSubtitle(order, l10n),
                        isCancelledKind(order) ? ActivityKind::orderCancelled : ActivityKind::order,
                        std::nullopt, Fmt::wholeMoney(order.total())});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ActivityLogEntry &a, const ActivityLogEntry &b) { return a.at > b.at; });
    return entries;
}

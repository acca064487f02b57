/*
 * Chooses the title of a credit-book line, and a note when the description is free text. The
 * trimmed description is looked up among the system kinds; a text that is not one of them gets its
 * title from the amount's sign and becomes the note.
 */
#include "core/utils/debt_entry_label.h"

#include "l10n/texts_common.h"

#include <QHash>

namespace {

const QHash<QString, Text> &systemKinds()
{
    // Built on the first call and then shared. The manual_debt and manual_payment entries must
    // stay, because debtEntryLabel() also uses them as fallbacks and value() would return a
    // default Text without them.
    static const QHash<QString, Text> kinds = {
        {QStringLiteral("credit_purchase"), {Texts::debtKindCreditPurchase}},
        {QStringLiteral("pos_credit"), {Texts::debtKindPosCredit}},
        {QStringLiteral("pos_partial"), {Texts::debtKindPosPartial}},
        {QStringLiteral("order_partial"), {Texts::debtKindOrderPartial}},
        {QStringLiteral("manual_debt"), {Texts::debtKindManualDebt}},
        {QStringLiteral("repayment"), {Texts::debtKindRepayment}},
        {QStringLiteral("settled_outside"), {Texts::debtKindSettledOutside}},
        {QStringLiteral("order_withdrawn"), {Texts::debtKindOrderWithdrawn}},
        {QStringLiteral("order_cancelled"), {Texts::debtKindOrderCancelled}},
        {QStringLiteral("manual_payment"), {Texts::debtKindManualPayment}},
    };
    return kinds;
}

QString pickLabel(const Text &label)
{
    return label();
}

} // namespace

DebtEntryLabel debtEntryLabel(const std::optional<QString> &description, Decimal amount)
{
    const QString kind = description.value_or(QString()).trimmed();
    const auto &kinds = systemKinds();
    const auto found = kinds.constFind(kind);
    const bool isSystemKind = found != kinds.cend();

    DebtEntryLabel result;
    // A known kind keeps its own title whatever the sign. With free text, 500 is titled as a
    // manual debt and -500 as a manual payment; zero counts as a debt. The kind manual_payment
    // reaches the last branch and gets its own title there.
    if (isSystemKind && kind != u"manual_payment")
        result.label = pickLabel(*found);
    else if (kind != u"manual_payment" && !amount.isNegative())
        result.label = pickLabel(kinds.value(QStringLiteral("manual_debt")));
    else
        result.label = pickLabel(kinds.value(QStringLiteral("manual_payment")));
    if (!isSystemKind && !kind.isEmpty())
        result.note = kind;
    return result;
}

#include "core/utils/debt_entry_label.h"

#include "l10n/interface_language.h"

#include <QHash>

namespace {

struct KindLabel
{
    QString arabic;
    QString french;
};

const QHash<QString, KindLabel> &systemKinds()
{
    static const QHash<QString, KindLabel> kinds = {
        {QStringLiteral("credit_purchase"),
         {QStringLiteral("شراء بالدين (عبر التطبيق)"), QStringLiteral("Achat à crédit (via l’app)")}},
        {QStringLiteral("pos_credit"),
         {QStringLiteral("بيع بالدين (خارج التطبيق)"), QStringLiteral("Vente à crédit (hors app)")}},
        {QStringLiteral("pos_partial"),
         {QStringLiteral("بيع جزئي بالدين (خارج التطبيق)"), QStringLiteral("Vente partielle à crédit")}},
        {QStringLiteral("order_partial"),
         {QStringLiteral("شراء جزئي بالدين"), QStringLiteral("Achat partiel à crédit")}},
        {QStringLiteral("manual_debt"),
         {QStringLiteral("أضاف المحل ديناً"), QStringLiteral("Dette ajoutée par le magasin")}},
        {QStringLiteral("repayment"),
         {QStringLiteral("تسديد دين"), QStringLiteral("Remboursement de dette")}},
        {QStringLiteral("settled_outside"),
         {QStringLiteral("تسوية خارج التطبيق"), QStringLiteral("Réglé hors application")}},
        {QStringLiteral("order_withdrawn"),
         {QStringLiteral("استرداد دين — سحب طلب"), QStringLiteral("Remboursement — commande retirée")}},
        {QStringLiteral("order_cancelled"),
         {QStringLiteral("استرداد دين — إلغاء طلب"), QStringLiteral("Remboursement — commande annulée")}},
        {QStringLiteral("manual_payment"),
         {QStringLiteral("خصم المحل ديناً"), QStringLiteral("Déduit par le magasin")}},
    };
    return kinds;
}

QString pickLabel(const KindLabel &label)
{
    return InterfaceLanguage::pick(label.arabic, label.french);
}

} // namespace

DebtEntryLabel debtEntryLabel(const std::optional<QString> &description, double amount)
{
    const QString kind = description.value_or(QString()).trimmed();
    const auto &kinds = systemKinds();
    const auto found = kinds.constFind(kind);
    const bool isSystemKind = found != kinds.cend();

    DebtEntryLabel result;
    if (isSystemKind && kind != u"manual_payment")
        result.label = pickLabel(*found);
    else if (kind != u"manual_payment" && amount >= 0)
        result.label = pickLabel(kinds.value(QStringLiteral("manual_debt")));
    else
        result.label = pickLabel(kinds.value(QStringLiteral("manual_payment")));
    if (!isSystemKind && !kind.isEmpty())
        result.note = kind;
    return result;
}

#include "presentation/screens/shop/product_form_checks.h"

#include "l10n/app_localizations.h"

namespace ProductFormChecks {

double number(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0;
}

std::optional<QString> problem(const Input &in, const AppLocalizations &l)
{
    if (in.name.trimmed().isEmpty())
        return l.pick(QStringLiteral("أدخل اسم المنتج"), QStringLiteral("Nom du produit requis"));
    if (in.price <= 0)
        return l.pick(QStringLiteral("السعر يجب أن يكون أكبر من 0"), QStringLiteral("Le prix doit être > 0"));
    if (in.cost <= 0)
        return l.pick(QStringLiteral("التكلفة يجب أن تكون أكبر من 0"),
                      QStringLiteral("Le coût doit être > 0"));
    if (in.cost >= in.price)
        return l.pick(QStringLiteral("التكلفة يجب أن تكون أقل من السعر"),
                      QStringLiteral("Le coût doit être inférieur au prix"));
    if (!in.stockLocked && in.stock <= 0)
        return l.pick(QStringLiteral("المخزون يجب أن يكون أكبر من 0"),
                      QStringLiteral("Le stock doit être > 0"));
    if (in.discountActive && in.discount <= 0)
        return l.pick(QStringLiteral("قيمة الخصم يجب أن تكون أكبر من 0"),
                      QStringLiteral("La remise doit être > 0"));
    if (in.discountActive && in.discount >= in.price)
        return l.pick(QStringLiteral("قيمة الخصم يجب أن تكون أقل من سعر المنتج"),
                      QStringLiteral("La remise doit être inférieure au prix"));
    if (in.discountActive && in.price - in.discount <= in.cost)
        return l.pick(QStringLiteral("الخصم يجعل السعر أقل من التكلفة"),
                      QStringLiteral("La remise rend le prix inférieur au coût"));
    if (in.expiry && in.expiry != in.storedExpiry && *in.expiry < in.tomorrow)
        return l.pick(QStringLiteral("تاريخ انتهاء الصلاحية يجب أن يكون في المستقبل"),
                      QStringLiteral("La date d'expiration doit être dans le futur"));
    return std::nullopt;
}

} // namespace ProductFormChecks

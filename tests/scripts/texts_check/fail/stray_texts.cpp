// Every line marked "flagged" must be reported by scripts/texts-check, and no other.
#include "l10n/texts_common.h"

constexpr const char16_t *kFixtureTable[] = {u"مرحبا", u"Bonjour"};
constexpr const char16_t *kNotListed[] = {u"مرحبا", u"Bonjour"}; // flagged

QString strays(const AppLocalizations &l10n, bool arabic, bool french, const QString &name)
{
    QStringList out;
    out << QStringLiteral("تم الحفظ"); // flagged
    out << u"Créer un compte"_s; // flagged
    out << QStringLiteral("Ajouter un produit"); // flagged
    out << QStringLiteral("Code d'invitation"); // flagged
    out << uR"(نص خام)"_s; // flagged
    out << (arabic ? QStringLiteral("OK") : name); // flagged
    out << (french ? name : u"Total"_s); // flagged
    out << (l10n.isFrench() // flagged
                ? QStringLiteral("Stock")
                : name);
    out << l10n.pick(u"x"_s, u"y"_s); // flagged
    out << InterfaceLanguage::pick(name, QStringLiteral("Prix")); // flagged
    if (arabic) return QStringLiteral("KV"); // flagged
    return out.join(u", "_s);
}

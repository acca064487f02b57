// Nothing here may be reported: comments, codes and the catalogue's entries are no stray texts.
#include "l10n/texts_common.h"

/* "اليوم" / "Aujourd'hui" for today's date, "أمس" / "Hier" for the day before. */
constexpr const char16_t *kFixtureTable[] = {u"مرحبا", u"Bonjour", u"Créer"};

QString clean(const AppLocalizations &l10n, bool arabic, bool french, bool ok, QChar c)
{
    // "تم الحفظ" / "Enregistré"
    QStringList out;
    out << Texts::cancel(l10n) << Texts::cancel.pick(arabic) << Texts::cancel();
    out << (french ? u"fr"_s : u"ar"_s);
    out << (ok ? QStringLiteral("yes") : QStringLiteral("no"));
    out << QStringLiteral("failed to load the list: %1 (code %2)").arg(u"E-42"_s, u"la_table"_s);
    out << QStringLiteral("QLabel { color: %1; }") << QStringLiteral("%1 UM") << u"KV-XXXX-XXXX"_s;
    if (c == u'أ' || c == u'é')
        out << QStringLiteral("name_ar") << QStringLiteral("name_fr");
    if (arabic)
        out << Texts::close(l10n);
    return out.join(u", "_s);
}

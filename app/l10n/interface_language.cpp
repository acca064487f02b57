/*
 * Works out the interface language from a replaceable locale reader, or from the state kit when
 * none is installed. Nothing is cached: code() asks again on each call, and the direction, tests
 * and text choice build on it, so a language switch shows at the next call.
 */
#include "l10n/interface_language.h"

#include "kit/ui_locale.h"

#include <QHash>

#include <utility>

namespace InterfaceLanguage {
namespace {

LocaleSource &localeSource()
{
    static LocaleSource source;
    return source;
}

// The state kit's locale: none until a language is set, whatever the system's locale is.
std::optional<QString> kitLocale()
{
    const QString language = kit::Locale::instance().language();
    if (!language.isEmpty() && language != u"C")
        return language;
    return std::nullopt;
}

} // namespace

LocaleSource setLocaleSource(LocaleSource source)
{
    return std::exchange(localeSource(), std::move(source));
}

QString canonicalLanguageCode(const QString &localeName)
{
    static const QHash<QString, QString> deprecated = {
        {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")}, {QStringLiteral("tl"), QStringLiteral("fil")},
    };
    // Cuts at the first separator: "IW-IL" gives "iw", which the table turns into "he". Codes not
    // in the table pass unchanged.
    qsizetype end = 0;
    while (end < localeName.size() && localeName.at(end) != u'_' && localeName.at(end) != u'-')
        ++end;
    const QString language = localeName.left(end).trimmed().toLower();
    return deprecated.value(language, language);
}

QString code()
{
    // An installed reader that returns nothing means "ar"; the kit is not asked as well.
    const LocaleSource &source = localeSource();
    const std::optional<QString> name = source ? source() : kitLocale();
    if (!name)
        return QStringLiteral("ar");
    const QString language = canonicalLanguageCode(*name);
    return language.isEmpty() ? QStringLiteral("ar") : language;
}

Qt::LayoutDirection direction()
{
    return kit::Locale::directionOf(code());
}

bool isArabic()
{
    return code() == u"ar";
}

bool isFrench()
{
    return code() == u"fr";
}

QString pick(const QString &arabic, const QString &french)
{
    // Not the French test reversed: for "en" both tests are false and the French text is chosen.
    return isArabic() ? arabic : french;
}

} // namespace InterfaceLanguage

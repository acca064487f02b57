/*
 * Hands out one of two shared objects, Arabic or French. A view's lookup climbs its parents for a
 * locale set on purpose and otherwise falls back to the interface language; a lookup by name
 * reduces it to a language code first and throws for other languages. The delegate tests the same
 * reduced code.
 */
#include "l10n/app_localizations.h"

#include "l10n/interface_language.h"

#include <QWidget>

#include <stdexcept>

namespace {

// QLocale maps an unknown language to the "C" locale, which no rule admits.
QString languageOf(const QLocale &locale)
{
    return InterfaceLanguage::canonicalLanguageCode(QLocale::languageToCode(locale.language()));
}

} // namespace

bool AppLocalizations::isFrench() const
{
    // Decided by the object's type, not by its stored name.
    return dynamic_cast<const AppLocalizationsFr *>(this) != nullptr;
}

const AppLocalizations &AppLocalizations::of(const QWidget *view)
{
    // A widget's own locale is a snapshot taken when it was created, so only a locale set on
    // purpose (a nested scope) overrides the interface language, which follows every switch.
    for (const QWidget *w = view; w; w = w->parentWidget()) {
        if (!w->testAttribute(Qt::WA_SetLocale))
            continue;
        const QString language = languageOf(w->locale());
        if (AppLocalizationsDelegate::isSupported(language))
            return lookupAppLocalizations(language);
        // The nearest locale set on purpose ends the search even when unsupported: a German view
        // inside a French one gets the interface language, not French.
        break;
    }
    return current();
}

const AppLocalizations &AppLocalizations::current()
{
    // Anything but Arabic lands on French, so an interface language of "en" gives French here,
    // while looking up "en" by name throws.
    if (InterfaceLanguage::isArabic())
        return AppLocalizationsAr::instance();
    return AppLocalizationsFr::instance();
}

const AppLocalizationsAr &AppLocalizationsAr::instance()
{
    // Built on first use and kept until the process ends, so returned references stay valid.
    static const AppLocalizationsAr localizations;
    return localizations;
}

const AppLocalizationsFr &AppLocalizationsFr::instance()
{
    static const AppLocalizationsFr localizations;
    return localizations;
}

const AppLocalizations &lookupAppLocalizations(const QString &localeName)
{
    const QString language = InterfaceLanguage::canonicalLanguageCode(localeName);
    if (language == u"ar")
        return AppLocalizationsAr::instance();
    if (language == u"fr")
        return AppLocalizationsFr::instance();
    throw std::invalid_argument(
        QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\".")
            .arg(localeName)
            .toStdString());
}

const AppLocalizations &lookupAppLocalizations(const QLocale &locale)
{
    return lookupAppLocalizations(languageOf(locale));
}

bool AppLocalizationsDelegate::isSupported(const QString &localeName)
{
    // Must accept the same codes as lookupAppLocalizations(), or load() could throw for a locale
    // admitted here. Regions do not matter: "fr_MR" counts as "fr".
    const QString language = InterfaceLanguage::canonicalLanguageCode(localeName);
    return language == u"ar" || language == u"fr";
}

bool AppLocalizationsDelegate::isSupported(const QLocale &locale)
{
    return isSupported(languageOf(locale));
}

QList<QLocale> AppLocalizationsDelegate::supportedLocales()
{
    return {QLocale(QLocale::Arabic), QLocale(QLocale::French)};
}

QLocale AppLocalizationsDelegate::fallbackLocale()
{
    return QLocale(QLocale::Arabic);
}

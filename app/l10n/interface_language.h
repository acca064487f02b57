#pragma once

#include <QString>
#include <Qt>

#include <functional>
#include <optional>

// The interface language code ("ar" or "fr") and the rules that pick a text from an Arabic/French
// pair outside a view. The current locale is the state kit's; tests may install another reader.
namespace InterfaceLanguage {

// Returns the name of the current locale ("fr", "fr_MR", "ar"...), or nothing when none is set.
using LocaleSource = std::function<std::optional<QString>()>;

// Replaces the reader of the current locale and returns the one it replaced; an empty function
// restores the state kit's.
LocaleSource setLocaleSource(LocaleSource source);

// Canonical language code of a locale name: lower case, country and script dropped, deprecated
// ISO 639 codes replaced by their current ones ("iw" -> "he"). Empty for an empty name.
QString canonicalLanguageCode(const QString &localeName);

// The language code of the current locale, or "ar" when no locale is set.
QString code();

// The layout direction of the interface language: right to left for "ar", so also with no
// language chosen.
Qt::LayoutDirection direction();

// Arabic test: "ar" or no locale. Controllers, services and error messages use this.
bool isArabic();

// French test: only "fr" counts as French.
bool isFrench();

// The Arabic or the French text, by the Arabic test.
QString pick(const QString &arabic, const QString &french);

} // namespace InterfaceLanguage

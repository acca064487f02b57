#pragma once

#include "l10n/interface_language.h"

#include <optional>

// Sets the current locale for one scope (nothing: no locale) and restores the previous reader.
class LanguageGuard
{
public:
    explicit LanguageGuard(std::optional<QString> localeName)
        : m_previous(InterfaceLanguage::setLocaleSource([localeName] { return localeName; }))
    {}
    ~LanguageGuard() { InterfaceLanguage::setLocaleSource(std::move(m_previous)); }
    LanguageGuard(const LanguageGuard &) = delete;
    LanguageGuard &operator=(const LanguageGuard &) = delete;

private:
    InterfaceLanguage::LocaleSource m_previous;
};

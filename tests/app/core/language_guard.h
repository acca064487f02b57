#pragma once

#include "l10n/interface_language.h"

#include <optional>

// Sets the state kit's current locale for one test and restores "no locale" afterwards.
class LanguageGuard
{
public:
    explicit LanguageGuard(std::optional<QString> localeName)
    {
        InterfaceLanguage::setLocaleSource([localeName] { return localeName; });
    }
    ~LanguageGuard() { InterfaceLanguage::setLocaleSource({}); }
    LanguageGuard(const LanguageGuard &) = delete;
    LanguageGuard &operator=(const LanguageGuard &) = delete;
};

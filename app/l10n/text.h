#pragma once

#include "l10n/app_localizations.h"
#include "l10n/interface_language.h"

#include <QString>
#include <QStringView>

// One text of the interface in Arabic and French. The named entries live in namespace Texts
// (texts_*.h), one per meaning; views and services pick the rendering from them instead of
// spelling pairs inline.
struct Text
{
    QStringView arabic;
    QStringView french;

    // The rendering for a view's localisation.
    QString operator()(const AppLocalizations &l10n) const
    {
        return (l10n.isFrench() ? french : arabic).toString();
    }

    // The rendering for the interface language, outside a view.
    QString operator()() const { return (InterfaceLanguage::isArabic() ? arabic : french).toString(); }

    // The rendering for a language decided elsewhere (a receipt's, a dialog's).
    QString pick(bool inArabic) const { return (inArabic ? arabic : french).toString(); }
};

#pragma once

#include <QString>

// The bilingual text of one help topic. A body is plain text of short paragraphs separated by
// empty lines: a lead sentence, then "• " cases or numbered steps, sometimes a closing sentence.
struct HelpEntry
{
    QString titleAr;
    QString titleFr;
    QString bodyAr;
    QString bodyFr;

    // The French text for "fr", the Arabic one for any other language code.
    const QString &title(const QString &languageCode) const;
    const QString &body(const QString &languageCode) const;
};

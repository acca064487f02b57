#pragma once

#include "core/help/help_entry.h"

#include <QString>
#include <QStringList>

// The help topics behind the help marks, by topic id. The table is built once, on first use.
class HelpTexts
{
public:
    HelpTexts() = delete;

    // The topic's texts, or nullptr for an id that has no entry.
    static const HelpEntry *entry(const QString &id);

    // Every topic id, in the order the screens are grouped (account, shared, customer, shop,
    // dashboard sections).
    static QStringList ids();

    // The hint shown beside a mark that wants attention.
    static QString nudge(const QString &languageCode);
};

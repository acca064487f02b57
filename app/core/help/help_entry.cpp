/*
 * Picks by exact comparison, so "FR" or "fr-FR" gets Arabic; the returned references live only as
 * long as the entry.
 */
#include "core/help/help_entry.h"

const QString &HelpEntry::title(const QString &languageCode) const
{
    return languageCode == u"fr" ? titleFr : titleAr;
}

const QString &HelpEntry::body(const QString &languageCode) const
{
    return languageCode == u"fr" ? bodyFr : bodyAr;
}

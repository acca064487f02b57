/*
 * Merges the four topic groups into one table and serves every lookup from it.
 */
#include "core/help/help_texts.h"

#include "core/help/help_topics.h"
#include "l10n/texts_shared.h"

#include <QHash>

namespace {

struct HelpTable
{
    QHash<QString, HelpEntry> entries;
    QStringList ids;
};

const HelpTable &table()
{
    // Initialised once, even with several threads calling, and constant afterwards, so pointers
    // handed out by entry() stay valid until the program exits.
    static const HelpTable built = [] {
        HelpTable t;
        for (const auto &group :
             {accountHelpTopics(), customerHelpTopics(), shopHelpTopics(), dashboardHelpTopics()}) {
            for (const HelpTopicSource &topic : group) {
                const QString id = QString::fromUtf8(topic.id);
                // Kept beside the hash because QHash has no order. An id used twice would be
                // listed twice, while insert() keeps only the later texts.
                t.ids.append(id);
                t.entries.insert(id,
                                 HelpEntry{QString::fromUtf8(topic.titleAr), QString::fromUtf8(topic.titleFr),
                                           QString::fromUtf8(topic.bodyAr), QString::fromUtf8(topic.bodyFr)});
            }
        }
        return t;
    }();
    return built;
}

} // namespace

const HelpEntry *HelpTexts::entry(const QString &id)
{
    const auto &entries = table().entries;
    const auto it = entries.constFind(id);
    return it == entries.cend() ? nullptr : &it.value();
}

QStringList HelpTexts::ids()
{
    return table().ids;
}

QString HelpTexts::nudge(const QString &languageCode)
{
    // False only for "fr", the same split as in HelpEntry.
    return Texts::helpNudge.pick(languageCode != u"fr");
}

/*
 * Looks up the media library's entry function on the first call and keeps the answer, so a failed
 * load is not tried again.
 */
#include "extensions/media_players.h"

#include "extensions/extension_library.h"

MediaPlayers *MediaPlayers::instance()
{
    static MediaPlayers *const players = [] {
        using Entry = MediaPlayers *(*)();
        auto entry = reinterpret_cast<Entry>(extension_library::entry(libraryName(), entryName));
        return entry ? entry() : nullptr;
    }();
    return players;
}

QString MediaPlayers::libraryName()
{
    return QStringLiteral("korvani_media");
}

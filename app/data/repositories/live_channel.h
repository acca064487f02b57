#pragma once

#include "data/repositories/live_table.h"

#include <QJsonObject>
#include <QString>

#include <functional>

namespace supabase {
class Client;
class RealtimeChannel;
} // namespace supabase

// Opens a channel on `client` that follows `feed` in the public schema, runs `onChange` on each
// change (the payload is not read) and joins it. The caller owns the channel and closes it.
supabase::RealtimeChannel *openLiveChannel(supabase::Client &client, const LiveTable &feed,
                                           std::function<void()> onChange);

// One changed row of a feed: the event ("INSERT", "UPDATE", "DELETE") and the row as it is now
// (empty for a deletion) and as it was (what the server sends of it).
struct LiveRowChange
{
    QString event;
    QJsonObject row;
    QJsonObject oldRow;
};

// The same, handing each change's rows to `onChange`.
supabase::RealtimeChannel *openLiveRowChannel(supabase::Client &client, const LiveTable &feed,
                                              std::function<void(const LiveRowChange &)> onChange);

#pragma once

#include "data/repositories/live_table.h"

#include <functional>

namespace supabase {
class Client;
class RealtimeChannel;
struct PostgresChangePayload;
} // namespace supabase

// Opens a channel on `client` that follows `feed` in the public schema, runs `onChange` on each
// change (the payload is not read) and joins it. The caller owns the channel and closes it.
supabase::RealtimeChannel *openLiveChannel(supabase::Client &client, const LiveTable &feed,
                                           std::function<void()> onChange);

// The same, handing each change's payload to `onChange` (a list that merges the changed row).
supabase::RealtimeChannel *openLiveRowChannel(
    supabase::Client &client, const LiveTable &feed,
    std::function<void(const supabase::PostgresChangePayload &)> onChange);

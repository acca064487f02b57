#pragma once

#include "data/repositories/live_table.h"

#include <functional>
#include <optional>
#include <type_traits>

namespace supabase {
class Client;
class RealtimeChannel;
struct PostgresChangePayload;
} // namespace supabase

// Runs `resync` each time `channel` is joined again after its first join (the socket was lost
// and came back, the server dropped the channel): what changed meanwhile was never delivered, so
// whatever the channel feeds reads itself again.
void onRejoin(supabase::RealtimeChannel *channel, std::function<void()> resync);

// Opens a channel on `client` that follows `feed` in the public schema, runs `onChange` on each
// change (the payload is not read) and on each rejoin, and joins it. The caller owns the channel
// and closes it.
supabase::RealtimeChannel *openLiveChannel(supabase::Client &client, const LiveTable &feed,
                                           std::function<void()> onChange);

// The same, handing each change's payload to `onChange` (a list that merges the changed row) and
// running `resync` on each rejoin.
supabase::RealtimeChannel *
openLiveRowChannel(supabase::Client &client, const LiveTable &feed,
                   std::function<void(const supabase::PostgresChangePayload &)> onChange,
                   std::function<void()> resync);

// The same, handing each change as `decode` reads it to `onChange`: none when it does not read, or
// after a rejoin, for a list that then reads itself again.
template<typename Change>
supabase::RealtimeChannel *
openDecodedChannel(supabase::Client &client, const LiveTable &feed,
                   std::optional<Change> (*decode)(const supabase::PostgresChangePayload &),
                   std::type_identity_t<std::function<void(const std::optional<Change> &)>> onChange)
{
    return openLiveRowChannel(
        client, feed,
        [decode, onChange](const supabase::PostgresChangePayload &payload) { onChange(decode(payload)); },
        [onChange] { onChange(std::nullopt); });
}

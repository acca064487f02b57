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

// Opens a channel on `client` that follows `feed` in the public schema, runs `onChange` on each
// change (the payload is not read) and joins it. The caller owns the channel and closes it.
supabase::RealtimeChannel *openLiveChannel(supabase::Client &client, const LiveTable &feed,
                                           std::function<void()> onChange);

// The same, handing each change's payload to `onChange` (a list that merges the changed row).
supabase::RealtimeChannel *openLiveRowChannel(
    supabase::Client &client, const LiveTable &feed,
    std::function<void(const supabase::PostgresChangePayload &)> onChange);

// The same, handing each change as `decode` reads it to `onChange`: none when it does not read, for
// a list that then reads itself again.
template<typename Change>
supabase::RealtimeChannel *
openDecodedChannel(supabase::Client &client, const LiveTable &feed,
                   std::optional<Change> (*decode)(const supabase::PostgresChangePayload &),
                   std::type_identity_t<std::function<void(const std::optional<Change> &)>> onChange)
{
    return openLiveRowChannel(
        client, feed,
        [decode, onChange = std::move(onChange)](const supabase::PostgresChangePayload &payload) {
            onChange(decode(payload));
        });
}

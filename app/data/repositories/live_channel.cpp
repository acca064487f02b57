#include "data/repositories/live_channel.h"

#include "supabase/client.h"
#include "supabase/realtime.h"

using namespace Qt::StringLiterals;

supabase::RealtimeChannel *openLiveChannel(supabase::Client &client, const LiveTable &feed,
                                           std::function<void()> onChange)
{
    supabase::RealtimeChannel *channel = client.channel(feed.topic);
    channel->onPostgresChanges(
        feed.event, u"public"_s, feed.table, feed.filter,
        [onChange = std::move(onChange)](const supabase::PostgresChangePayload &) { onChange(); });
    channel->subscribe();
    return channel;
}

supabase::RealtimeChannel *openLiveRowChannel(
    supabase::Client &client, const LiveTable &feed,
    std::function<void(const supabase::PostgresChangePayload &)> onChange)
{
    supabase::RealtimeChannel *channel = client.channel(feed.topic);
    channel->onPostgresChanges(feed.event, u"public"_s, feed.table, feed.filter, std::move(onChange));
    channel->subscribe();
    return channel;
}

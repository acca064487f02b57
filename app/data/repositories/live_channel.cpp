/*
 * Opens realtime channels that follow one LiveTable and call back on its changes. Both open
 * functions attach the change handler and the rejoin watcher before they subscribe, so the first
 * join is already counted when it happens.
 */
#include "data/repositories/live_channel.h"

#include "supabase/client.h"
#include "supabase/realtime.h"

#include <memory>

using namespace Qt::StringLiterals;

void onRejoin(supabase::RealtimeChannel *channel, std::function<void()> resync)
{
    // The count is shared because the lambda's const call could not change an int captured by
    // value. Only Subscribed raises it: the first join finds 0 and stays quiet, the second finds 1
    // and resyncs.
    auto joins = std::make_shared<int>(0);
    QObject::connect(channel, &supabase::RealtimeChannel::statusChanged, channel,
                     [joins, resync = std::move(resync)](supabase::ChannelStatus status, const QString &) {
                         if (status == supabase::ChannelStatus::Subscribed && (*joins)++ > 0)
                             resync();
                     });
}

supabase::RealtimeChannel *openLiveChannel(supabase::Client &client, const LiveTable &feed,
                                           std::function<void()> onChange)
{
    supabase::RealtimeChannel *channel = client.channel(feed.topic);
    channel->onPostgresChanges(feed.event, u"public"_s, feed.table, feed.filter,
                               [onChange](const supabase::PostgresChangePayload &) { onChange(); });
    // Moved only here, since the handler above needs its own copy.
    onRejoin(channel, std::move(onChange));
    channel->subscribe();
    return channel;
}

supabase::RealtimeChannel *
openLiveRowChannel(supabase::Client &client, const LiveTable &feed,
                   std::function<void(const supabase::PostgresChangePayload &)> onChange,
                   std::function<void()> resync)
{
    supabase::RealtimeChannel *channel = client.channel(feed.topic);
    channel->onPostgresChanges(feed.event, u"public"_s, feed.table, feed.filter, std::move(onChange));
    onRejoin(channel, std::move(resync));
    channel->subscribe();
    return channel;
}

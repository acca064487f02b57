/*
 * Keeps an area's realtime channels matched to a list of bindings. Held channels are compared with
 * the bindings by position, so the same topics in another order count as a change. One mismatch
 * replaces the whole set.
 */
#include "presentation/controllers/shop/area_channels.h"

#include "presentation/controllers/common/role_controller_support.h"

#include "supabase/client.h"
#include "supabase/realtime.h"

#include <utility>

void AreaChannels::open(supabase::Client &client, const QList<Binding> &bindings)
{
    bool allLive = m_channels.size() == bindings.size();
    for (qsizetype i = 0; allLive && i < bindings.size(); ++i)
        allLive = roles::isLive(m_channels.at(i), bindings.at(i).topic);
    if (allLive)
        return;
    // Must run before m_client is reassigned, since the old channels are removed through the
    // client that opened them.
    roles::closeChannels(m_client, std::exchange(m_channels, {}), "replacing a shop channel");
    m_client = &client;
    for (const Binding &binding : bindings)
        m_channels.append(binding.open());
}

void AreaChannels::close(const char *what)
{
    roles::closeChannels(m_client, std::exchange(m_channels, {}), what);
}

int AreaChannels::count(bool joinedOnly) const
{
    int count = 0;
    for (const QPointer<supabase::RealtimeChannel> &channel : m_channels)
        count +=
            channel && (!joinedOnly || channel->state() == supabase::RealtimeChannel::State::Joined) ? 1 : 0;
    return count;
}
